/*
 * Builds the list of commands, tying each name and its argument keys to a handler and an execution
 * mode. Most rows go through make_command, which reads the arguments and passes the handler's
 * return value to done. The dialog and fullscreen rows are assembled by hand, because their answer
 * arrives through a callback from Platform. These rows hold a reference to platform, and copies of
 * done travel with the callbacks until the answer comes.
 */
#include "commands/command_table.h"

#include "commands/arg_readers.h"
#include "commands/handlers.h"
#include "version.h"

namespace fv::commands {

namespace {

using workspace::ExportFile;
using workspace::Manifest;
using Str = std::string;
using Strs = std::vector<std::string>;
constexpr auto Sync = Execution::Sync;
constexpr auto Async = Execution::Async;

// Window-level commands answer through the front end, which may need its own thread.
Command platform_path_command(std::string name, Platform& platform, bool save) {
    Command command;
    command.name = name;
    command.keys = {"options"};
    command.execution = Execution::Platform;
    // The name and the save flag are captured by value because this function's parameters are gone
    // when the command runs; platform is captured by reference and has to stay alive.
    command.run = [name, &platform, save](const json::Value& args, Done done) {
        // The options key itself must be present, or the command answers with the missing key
        // error. Its value may be null, which the DialogOptions reader turns into default options.
        auto options = extract_argument<DialogOptions>(args, name, "options");
        if (!options) return done(std::unexpected(options.error()));
        // Holds its own copy of done, since the dialog may finish after run has returned. A
        // failure is passed on as an error, a picked path becomes a string, and an empty result
        // becomes null.
        auto answer = [done](Result<std::optional<std::string>> picked) {
            if (!picked) return done(std::unexpected(picked.error()));
            done(*picked ? Reply::string(**picked) : Reply::null());
        };
        if (save) {
            platform.save_dialog(std::move(*options), answer);
        } else {
            platform.open_dialog(std::move(*options), answer);
        }
    };
    return command;
}

Command fullscreen_command(Platform& platform) {
    Command command;
    command.name = "window_is_fullscreen";
    command.execution = Execution::Platform;
    // The command takes no arguments, so keys stays empty and whatever args holds is ignored.
    command.run = [&platform](const json::Value&, Done done) {
        // Reply::json takes finished JSON text, so the literals true and false reach the caller as
        // booleans and not as strings.
        platform.is_fullscreen([done](bool full) { done(Reply::json(full ? "true" : "false")); });
    };
    return command;
}

}  // namespace

std::vector<Command> command_table(Platform& platform) {
    namespace h = handlers;
    // In each row the types, the keys and the handler's parameters correspond by position: in
    // check_index, path is read as a string and thorough as a boolean. Surplus keys don't compile,
    // but a forgotten one does and leaves an empty key name, so count them when editing. The
    // workspace rows are Sync and so run one after another, which keeps a save and a later read in
    // order. The cloud rows that may wait on the browser or network are Async, so that they don't
    // hold up the serial worker.
    std::vector<Command> table = {
        make_command<Str>("open_workspace", {"path"}, Sync, h::open_workspace),
        make_command<Str, Manifest>("save_manifest", {"path", "manifest"}, Sync, h::save_manifest),
        make_command<Str>("manifest_stamp", {"path"}, Sync, h::manifest_stamp),
        make_command<Str, Manifest, Str>("save_manifest_if_unchanged", {"path", "manifest", "stamp"}, Sync,
                                         h::save_manifest_if_unchanged),
        make_command<Str, Str>("read_page", {"path", "id"}, Sync, h::read_page),
        make_command<Str, Str, Str, Str, Str, Strs>("save_page", {"path", "id", "content", "title", "text", "links"},
                                                    Sync, h::save_page),
        make_command<Str, Str>("delete_page", {"path", "id"}, Sync, h::delete_page),
        make_command<Str, Str>("search_pages", {"path", "query"}, Sync, h::search_pages),
        make_command<Str, Str>("backlinks", {"path", "id"}, Sync, h::backlinks),
        make_command<Str, bool>("check_index", {"path", "thorough"}, Sync, h::check_index),
        make_command<Str, Str, Str, Str, Str, Strs>("index_page", {"path", "id", "content", "title", "text", "links"},
                                                    Sync, h::index_page),
        make_command<Str, Str, Str>("import_cover", {"path", "dest", "src"}, Sync, h::import_cover),
        make_command<Str, Str>("read_asset", {"path", "rel"}, Sync, h::read_asset),
        make_command<Str>("read_text_file", {"path"}, Sync, h::read_text_file),
        make_command<Str, Str>("write_text_file", {"dest", "content"}, Sync, h::write_text_file),
        make_command<Str>("read_binary_file", {"path"}, Sync, h::read_binary_file),
        make_command<Str, std::vector<ExportFile>>("export_tree", {"dir", "files"}, Sync, h::export_tree),
        make_command<Str>("read_md_tree", {"dir"}, Sync, h::read_md_tree),
        make_command<Str, Str>("export_workspace", {"path", "dest"}, Sync, h::export_workspace),
        make_command<Str, Str>("import_workspace", {"zipPath", "parent"}, Sync, h::import_workspace),

        make_command<>("cloud_login", {}, Async, h::cloud_login),
        make_command<>("cloud_logout", {}, Sync, h::cloud_logout),
        make_command<>("cloud_account", {}, Async, h::cloud_account),
        make_command<>("cloud_list_backups", {}, Async, h::cloud_list_backups),
        make_command<Str>("cloud_backup", {"path"}, Async, h::cloud_backup),
        make_command<Str, Str>("cloud_restore", {"blobName", "parent"}, Async, h::cloud_restore),
        make_command<Str>("cloud_delete_backup", {"blobName"}, Async, h::cloud_delete_backup),

        make_command<>("app_version", {}, Async, [] { return Outcome(Reply::string(FV_VERSION)); }),
        platform_path_command("dialog_open", platform, false),
        platform_path_command("dialog_save", platform, true),
        fullscreen_command(platform),
    };
    return table;
}

}  // namespace fv::commands
