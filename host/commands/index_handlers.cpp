/*
 * Both lookups put their hits through the same JSON writer, so the two replies share one shape,
 * and a failed lookup answers with its own error unchanged.
 */
#include "commands/handlers.h"
#include "workspace/search_index.h"

namespace fv::commands::handlers {

Outcome search_pages(std::string path, std::string query) {
    auto hits = workspace::search_pages(path, query);
    if (!hits) return std::unexpected(hits.error());
    return Reply::json(workspace::hits_to_json(*hits));
}

Outcome backlinks(std::string path, std::string id) {
    auto hits = workspace::backlinks(path, id);
    if (!hits) return std::unexpected(hits.error());
    return Reply::json(workspace::hits_to_json(*hits));
}

}  // namespace fv::commands::handlers
