/*
 * Opens and saves a workspace's manifest through the workspace code, passing its error message on
 * unchanged; opening answers compact JSON, saving answers null.
 */
#include "commands/handlers.h"
#include "workspace/workspace.h"

namespace fv::commands::handlers {

Outcome open_workspace(std::string path) {
    auto manifest = workspace::open_workspace(path);
    if (!manifest) return std::unexpected(manifest.error());
    return Reply::json(workspace::manifest_to_compact_json(*manifest));
}

Outcome save_manifest(std::string path, workspace::Manifest manifest) {
    if (auto ok = workspace::save_manifest(path, manifest); !ok) return std::unexpected(ok.error());
    return Reply::null();
}

}  // namespace fv::commands::handlers
