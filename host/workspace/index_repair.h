#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace fv::workspace {

// What the index check found: why the index was rebuilt (once), and the pages whose file is newer
// than their rows, or that have no rows at all. When the index cannot be opened at all (something
// else in its place, a lock another instance holds past the wait), `unavailable` says why: the
// workspace still opens, and only search and backlinks go without.
struct IndexCheck {
    std::optional<std::string> repaired;
    std::vector<std::string> stale;
    std::optional<std::string> unavailable;
};

enum class IndexCheckDepth {
    // One pass of stat over "pages" and one query: cheap enough to run after saves.
    Stamps,
    // Also reads every page of the index file (the library's quick check) and compares the tables
    // with each other to find damage that opening does not show; it runs when a workspace opens.
    Thorough,
};

// The full-text table's own check tokenizes every page again, about a third of a second per
// 10,000 pages; beyond this many pages the thorough check leaves it out, and damage inside the
// table is found by the first search that meets it instead.
inline constexpr std::int64_t kFullTextCheckMaxPages = 10000;

// Compares every page file with the stamp its rows were written with. Rows of pages whose file is
// gone are removed here; stale pages are left for the interface, which alone can derive a page's
// title, text and links. A damaged index is moved aside and rebuilt first, which makes every page
// stale.
Result<IndexCheck> check_index(const std::filesystem::path& workspace, IndexCheckDepth depth);

struct PageIndexing {
    std::string_view id;
    // The page text the title, text and links were derived from.
    std::string_view content;
    std::string_view title;
    std::string_view text;
    const std::vector<std::string>& links;
};

// Indexes a page without writing its file, but only while the file still holds `content`: a page
// saved since it was read is not overwritten with older words. True when indexed.
Result<bool> reindex_page(const std::filesystem::path& workspace, const PageIndexing& page);

}  // namespace fv::workspace
