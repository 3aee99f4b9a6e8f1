/*
 * Adapts the workspace's tree export and tree read to replies: null for a finished export, JSON
 * for the entries read, the workspace's own error when either fails.
 */
#include "commands/handlers.h"
#include "workspace/md_tree.h"

namespace fv::commands::handlers {

Outcome export_tree(std::string dir, std::vector<workspace::ExportFile> files) {
    if (auto ok = workspace::export_tree(dir, files); !ok) return std::unexpected(ok.error());
    return Reply::null();
}

Outcome read_md_tree(std::string dir) {
    auto entries = workspace::read_md_tree(dir);
    if (!entries) return std::unexpected(entries.error());
    return Reply::json(workspace::md_entries_to_json(*entries));
}

}  // namespace fv::commands::handlers
