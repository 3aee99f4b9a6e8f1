#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "commands/platform.h"

namespace fv::server {

// Dialogs can't open in a browser session: tests queue the answers, and each dialog command takes
// the oldest one (none queued means the user cancelled).
class DialogQueue : public commands::Platform {
public:
    void push(std::optional<std::string> answer);
    // Every dialog asked for so far, as JSON lines ({"kind":"open"|"save","options":{...}}).
    std::string log_json();

    void open_dialog(commands::DialogOptions options, commands::PathCallback done) override;
    void save_dialog(commands::DialogOptions options, commands::PathCallback done) override;
    void is_fullscreen(std::function<void(bool)> done) override { done(false); }

private:
    std::optional<std::string> take(const char* kind, const commands::DialogOptions& options);

    std::mutex m_mutex;
    std::deque<std::optional<std::string>> m_answers;
    std::string m_log;
};

}  // namespace fv::server
