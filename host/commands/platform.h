#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/reply.h"
#include "commands/spell_check.h"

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

// The folder a file chooser opens in: the folder of the suggested path (or that folder itself),
// else the last folder a dialog was answered in, else `home`. A chooser given no folder opens on
// its recent files, where a typed path is not taken.
std::string dialog_start_folder(const DialogOptions& options, const std::string& last_folder, const std::string& home);

using PathCallback = std::function<void(Result<std::optional<std::string>>)>;
using StatusCallback = std::function<void(Status)>;
// The checker's new state, or nothing when the front end has no checker of its own.
using SpellCheckCallback = std::function<void(Result<std::optional<SpellCheckState>>)>;

// The file or folder `show_in_folder` may show: an absolute path of something that exists, made
// plain (no "." or ".." left), so that the file manager is never handed a relative or made-up name.
Result<std::string> shown_path(const std::string& path);

// What a front end supplies for the window-level commands. Each call may answer from any thread;
// implementations that need their UI thread marshal there themselves.
class Platform {
  public:
    virtual ~Platform() = default;
    virtual void open_dialog(DialogOptions options, PathCallback done) = 0;
    virtual void save_dialog(DialogOptions options, PathCallback done) = 0;
    virtual void is_fullscreen(std::function<void(bool)> done) = 0;
    // Shows the item selected in the user's file manager; `path` has passed shown_path.
    virtual void show_in_folder(std::string path, StatusCallback done) = 0;
    // Points the web engine's spell checker at the languages of the setting (see
    // spell_check_languages). A front end whose page runs in someone else's browser has no
    // checker to set: the browser checks with its own dictionaries, by the page's lang attribute.
    virtual void spell_check(std::string setting, std::string language, SpellCheckCallback done) {
        auto wanted = spell_check_languages(setting, language, {});
        if (!wanted) return done(std::unexpected(wanted.error()));
        done(std::optional<SpellCheckState>{});
    }
};

}  // namespace fv::commands
