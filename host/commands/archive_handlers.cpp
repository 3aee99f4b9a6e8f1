/*
 * Passes both directions of a workspace archive on to the cloud code, answering null after an
 * export, the resulting string after an import, and the callee's error unchanged.
 */
#include "cloud/archive/archive.h"
#include "commands/handlers.h"

namespace fv::commands::handlers {

Outcome export_workspace(std::string path, std::string dest) {
    if (auto ok = cloud::zip_workspace(path, dest); !ok) return std::unexpected(ok.error());
    return Reply::null();
}

Outcome import_workspace(std::string zip_path, std::string parent) {
    auto folder = cloud::import_workspace(zip_path, parent);
    if (!folder) return std::unexpected(folder.error());
    return Reply::string(*folder);
}

}  // namespace fv::commands::handlers
