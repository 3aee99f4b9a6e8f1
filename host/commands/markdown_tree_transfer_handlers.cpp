#include "commands/handlers.h"
#include "workspace/md_tree.h"

namespace fv::commands::handlers {

Outcome export_tree(std::string dir, std::vector<workspace::ExportFile> files) {
    TRY(workspace::export_tree(dir, files));
    return Reply::null();
}

Outcome read_md_tree(std::string dir) {
    auto entries = TRY(workspace::read_md_tree(dir));
    return Reply::json(workspace::md_entries_to_json(std::move(entries)));
}

}  // namespace fv::commands::handlers
