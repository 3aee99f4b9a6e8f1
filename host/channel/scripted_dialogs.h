#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "commands/platform.h"

namespace fv::channel {

// Dialog answers given in advance, for runs where nobody can click a native dialog (a browser
// session against the host server, the desktop app under automation). Each dialog takes the oldest
// answer, and none left means the user cancelled. Answers come from a file named at start, one a
// line with an empty line for cancel, that a test appends to while the program runs; the host
// server's test endpoint can also push them.
class ScriptedDialogs : public commands::Platform {
  public:
    explicit ScriptedDialogs(std::optional<std::filesystem::path> answer_file = std::nullopt)
        : m_answer_file(std::move(answer_file)) {}

    void push(std::optional<std::string> answer);
    // Every dialog asked for so far, as a JSON array of {"kind": "open" | "save", options...}.
    std::string log_json();

    void open_dialog(commands::DialogOptions options, commands::PathCallback done) override;
    void save_dialog(commands::DialogOptions options, commands::PathCallback done) override;
    void is_fullscreen(std::function<void(bool)> done) override { done(false); }
    // With an answer file the item is only noted (in the log and, one path a line, in the file
    // named like the answer file plus ".shown"), so a test can see what would have been shown.
    // Without one, a person is using the host server on this same machine: the file manager opens.
    void show_in_folder(std::string path, commands::StatusCallback done) override;
    static std::filesystem::path shown_file(const std::filesystem::path& answer_file);

  private:
    std::optional<std::string> take(const char* kind, const commands::DialogOptions& options);
    // Queues the lines added to the answer file since it was last read.
    void read_answer_file();

    std::optional<std::filesystem::path> m_answer_file;
    std::mutex m_mutex;
    uint64_t m_file_read = 0;  // bytes of the answer file already queued
    std::deque<std::optional<std::string>> m_answers;
    std::string m_log;
};

}  // namespace fv::channel
