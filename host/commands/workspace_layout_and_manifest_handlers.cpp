/*
 * Turns manifest calls on a workspace into command replies, with TRY passing failures on. A stamp
 * goes out as a string and comes back as an argument of the conditional save.
 */
#include "commands/handlers.h"
#include "common/json.h"
#include "workspace/workspace.h"

namespace fv::commands::handlers {

Outcome open_workspace(std::string path) {
    auto manifest = TRY(workspace::open_workspace(path));
    return Reply::json(workspace::manifest_to_compact_json(manifest));
}

Outcome save_manifest(std::string path, workspace::Manifest manifest) {
    TRY(workspace::save_manifest(path, manifest));
    return Reply::null();
}

Outcome manifest_stamp(std::string path) {
    auto stamp = TRY(workspace::manifest_stamp(path));
    return Reply::string(stamp);
}

Outcome save_manifest_if_unchanged(std::string path, workspace::Manifest manifest, std::string stamp) {
    auto answer = TRY(workspace::save_manifest_if_unchanged(path, manifest, stamp));
    // The save's answer is sent as JSON instead of null, so the caller learns how it ended.
    return Reply::json(records::manifest_save_answer_json(answer));
}

}  // namespace fv::commands::handlers
