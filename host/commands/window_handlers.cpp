/*
 * Answers window-level commands through the Platform interface, except for the version, which is
 * returned directly. The other handlers give the platform a callback that converts its result and
 * calls done, so the reply may come after the handler has returned.
 */
#include "commands/handlers.h"
#include "version.h"

namespace fv::commands::handlers {

namespace {

// Window-level commands answer through the front end, which may need its own thread.
void answer_path(Platform& platform, DialogOptions options, Done done, bool save) {
    // Holds its own copy of done, since it may run later on another thread. A dialog that yields
    // no path is a success answered with null.
    auto answer = [done](Result<std::optional<std::string>> picked) {
        if (!picked) return done(std::unexpected(picked.error()));
        done(*picked ? Reply::string(**picked) : Reply::null());
    };
    if (save) {
        platform.save_dialog(std::move(options), answer);
    } else {
        platform.open_dialog(std::move(options), answer);
    }
}

}  // namespace

Outcome app_version() {
    return Reply::string(FV_VERSION);
}

void dialog_open(Platform& platform, DialogOptions options, Done done) {
    answer_path(platform, std::move(options), std::move(done), false);
}

void dialog_save(Platform& platform, DialogOptions options, Done done) {
    answer_path(platform, std::move(options), std::move(done), true);
}

void window_is_fullscreen(Platform& platform, Done done) {
    platform.is_fullscreen([done](bool full) { done(Reply::json(full ? "true" : "false")); });
}

}  // namespace fv::commands::handlers
