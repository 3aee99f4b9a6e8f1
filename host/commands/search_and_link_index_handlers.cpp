/*
 * Answers search and index commands by calling the workspace code and encoding what it gives back
 * as JSON; a failure leaves the handler at once through TRY.
 */
#include "commands/handlers.h"
#include "workspace/index_repair.h"
#include "workspace/search_index.h"

namespace fv::commands::handlers {

Outcome search_pages(std::string path, std::string query) {
    // Passed as a callback so that the question can be asked again while the search runs, not just
    // once before it.
    auto hits = TRY(workspace::search_pages(path, query, [] { return superseded(); }));
    return Reply::json(records::search_hits_json(hits));
}

Outcome backlinks(std::string path, std::string id) {
    auto hits = TRY(workspace::backlinks(path, id));
    return Reply::json(records::search_hits_json(hits));
}

Outcome check_index(std::string path, bool thorough) {
    auto check = TRY(workspace::check_index(
        path, thorough ? workspace::IndexCheckDepth::Thorough : workspace::IndexCheckDepth::Stamps));
    return Reply::json(records::index_check_json(check));
}

Outcome index_page(std::string path, std::string id, std::string content, std::string title, std::string text,
                   std::vector<std::string> links) {
    auto indexed = TRY(workspace::reindex_page(path, {id, content, title, text, links}));
    // A false result is still a success, so the caller can tell it from an error.
    return Reply::json(indexed ? "true" : "false");
}

}  // namespace fv::commands::handlers
