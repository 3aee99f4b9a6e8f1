#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/reply.h"

namespace fv::commands {

struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct DialogOptions {
    std::string title;
    bool directory = false;
    bool multiple = false;
    std::vector<DialogFilter> filters;
    std::string default_path;
};

using PathCallback = std::function<void(Result<std::optional<std::string>>)>;

// What a front end supplies for the window-level commands. Each call may answer from any thread;
// implementations that need their UI thread marshal there themselves.
class Platform {
public:
    virtual ~Platform() = default;
    virtual void open_dialog(DialogOptions options, PathCallback done) = 0;
    virtual void save_dialog(DialogOptions options, PathCallback done) = 0;
    virtual void is_fullscreen(std::function<void(bool)> done) = 0;
};

}  // namespace fv::commands
