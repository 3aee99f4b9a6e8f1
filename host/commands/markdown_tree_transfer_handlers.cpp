#include "commands/handlers.h"
#include "workspace/md_tree.h"

// These two keep a reader and a writer of their own (a tree reply is written while it is freed, to
// hold memory down on very large folders); their structs still hold the members declared for them.
static_assert(fv::commands::records::export_file_members<fv::workspace::ExportFile>);
static_assert(fv::commands::records::md_entry_members<fv::workspace::MdEntry>);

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
