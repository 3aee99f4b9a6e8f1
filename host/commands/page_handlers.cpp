/*
 * Answers each of these commands with one and the same failure, leaving the parameters unnamed
 * because nothing reads them. Their types still have to match the declarations from commands.ipc,
 * or the command table would not link.
 */
#include "commands/handlers.h"

namespace fv::commands::handlers {

namespace {
// Arguments are read before a body runs, so a malformed request gets the argument error instead of
// this one.
Outcome not_yet() { return fail("not available yet"); }
}  // namespace

Outcome read_page(std::string, std::string) { return not_yet(); }
Outcome save_page(std::string, std::string, std::string, std::string, std::string, std::vector<std::string>) {
    return not_yet();
}
Outcome delete_page(std::string, std::string) { return not_yet(); }
Outcome import_cover(std::string, std::string, std::string) { return not_yet(); }
Outcome read_asset(std::string, std::string) { return not_yet(); }
Outcome read_text_file(std::string) { return not_yet(); }
Outcome write_text_file(std::string, std::string) { return not_yet(); }
Outcome read_binary_file(std::string) { return not_yet(); }
Outcome search_pages(std::string, std::string) { return not_yet(); }
Outcome backlinks(std::string, std::string) { return not_yet(); }
Outcome export_tree(std::string, std::vector<workspace::ExportFile>) { return not_yet(); }
Outcome read_md_tree(std::string) { return not_yet(); }

}  // namespace fv::commands::handlers
