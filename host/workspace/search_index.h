#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "common/wire_limits.generated.h"
#include "workspace/index_db.h"

namespace fv::workspace {

// One answer of search or backlinks; `snippet` is empty for backlinks.
struct SearchHit {
    std::string id;
    std::string title;
    std::string snippet;

    bool operator==(const SearchHit&) const = default;
};

// The most hits of one search, declared with the commands (the interface counts "50+" from it).
using wire::kMaxSearchHits;

// Words of a query beyond this many are dropped: nobody types that many, and each one costs the
// full-text table a prefix scan, so a pasted page of text would hold up every command behind it.
inline constexpr size_t kMaxSearchTerms = 32;

// A search runs for at most this long (waiting for writers aside): a query of many one-letter
// prefixes costs the snippet of each hit a pass over every word of a page per term, which on a
// large workspace adds up to many seconds of nothing the user would wait for.
inline constexpr std::chrono::milliseconds kSearchTimeLimit{5000};
inline constexpr std::string_view kSearchTooLongError = "search stopped after 5 seconds: type more of each word";
inline constexpr std::string_view kSearchSupersededError = "superseded by a newer request";

// Asked while a search runs: true once its answer is no longer wanted.
using SearchSuperseded = std::function<bool()>;

// Turns typed words into prefix terms for the full-text table: letters and numbers only, lower-cased,
// the query keywords dropped, at most kMaxSearchTerms terms. Empty when nothing searchable is left.
std::string build_fts_query(std::string_view typed);

// Which version of a page file the page's rows were made from.
struct PageStamp {
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;

    bool operator==(const PageStamp&) const = default;
};

// The stamp of the file at `file`, or none when it is not a regular file that can be examined.
std::optional<PageStamp> stamp_of(const std::filesystem::path& file);

// Replaces the page's text and its outgoing links, and records `stamp` as the file version they
// describe (no stamp marks the page as needing to be indexed again). Runs as one transaction (a
// savepoint when the caller already has one open), so a failure leaves the page's previous rows
// and stamp as they were.
Status index_page(IndexDb& db, std::string_view id, std::string_view title, std::string_view text,
                  const std::vector<std::string>& links, std::optional<PageStamp> stamp = std::nullopt);

// Removes the page's text and every link from or to it, as one transaction.
Status remove_page(IndexDb& db, std::string_view id);

// At most kMaxSearchHits hits for a query built by `build_fts_query`, in the order the table yields them.
Result<std::vector<SearchHit>> query_pages(IndexDb& db, const std::string& fts_query);

// Pages that have a row in the index and link to `id` (other than `id` itself), by title in byte order.
Result<std::vector<SearchHit>> query_backlinks(IndexDb& db, std::string_view id);

// The command forms: each opens the workspace's index for the one call.
Status index_saved_page(const std::filesystem::path& workspace, std::string_view id, std::string_view title,
                        std::string_view text, const std::vector<std::string>& links,
                        std::optional<PageStamp> stamp = std::nullopt);
Status remove_page_from_index(const std::filesystem::path& workspace, std::string_view id);
// Runs beside the writers of the index without holding them up: it steps aside whenever one of
// them opens the index and starts again once they are done. A full-text table found damaged here is
// moved aside and rebuilt, and the search fails with the library's text.
Result<std::vector<SearchHit>> search_pages(const std::filesystem::path& workspace, std::string_view typed,
                                            const SearchSuperseded& superseded = {});
Result<std::vector<SearchHit>> backlinks(const std::filesystem::path& workspace, std::string_view id);

}  // namespace fv::workspace
