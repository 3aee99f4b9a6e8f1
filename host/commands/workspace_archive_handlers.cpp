/*
 * Hands zip export and import to the archive code, passing failures on through TRY; export answers
 * null, import the string it gets back.
 */
#include "cloud/archive/archive.h"
#include "commands/handlers.h"

namespace fv::commands::handlers {

Outcome export_workspace(std::string path, std::string dest, bool include_history) {
    TRY(cloud::zip_workspace(path, dest, {include_history}));
    return Reply::null();
}

Outcome import_workspace(std::string zip_path, std::string parent) {
    auto folder = TRY(cloud::import_workspace(zip_path, parent));
    return Reply::string(folder);
}

}  // namespace fv::commands::handlers
