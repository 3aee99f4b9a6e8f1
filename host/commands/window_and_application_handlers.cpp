#include <cerrno>
#include <filesystem>

#include "commands/handlers.h"
#include "common/files.h"
#include "version.h"

namespace fv::commands::handlers {

namespace {

// Window-level commands answer through the front end, which may need its own thread.
void answer_path(Platform& platform, DialogOptions options, Done done, bool save) {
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

void show_in_folder(Platform& platform, std::string path, Done done) {
    auto checked = shown_path(path);
    if (!checked) return done(std::unexpected(checked.error()));
    platform.show_in_folder(std::move(*checked), [done](Status shown) {
        if (!shown) return done(std::unexpected(shown.error()));
        done(Reply::null());
    });
}

// The interface sends its spell-check setting and its own language at start and on every change;
// the answer says which languages found a dictionary, so the setting can tell when none did.
void spell_check(Platform& platform, std::string setting, std::string language, Done done) {
    platform.spell_check(std::move(setting), std::move(language), [done](Result<std::optional<SpellCheckState>> state) {
        if (!state) return done(std::unexpected(state.error()));
        done(*state ? Reply::json(records::spell_check_state_json(**state)) : Reply::null());
    });
}

}  // namespace fv::commands::handlers

namespace fv::commands {

Result<std::string> shown_path(const std::string& path) {
    TRY(check_location_path(path));
    std::filesystem::path p(path);
    std::error_code ec;
    auto status = std::filesystem::status(p, ec);
    if (ec) return fail(files::os_error(ec));
    if (!std::filesystem::exists(status)) return fail(files::os_error(ENOENT));
    p = p.lexically_normal();
    // "/a/b/" names the folder b: shown as b inside a, not as the inside of b.
    if (p.has_parent_path() && !p.has_filename()) p = p.parent_path();
    return p.string();
}

}  // namespace fv::commands
