#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace fv::workspace {

// What the index check found: why the index was rebuilt (once), and the pages whose file is newer
// than their rows, or that have no rows at all.
struct IndexCheck {
    std::optional<std::string> repaired;
    std::vector<std::string> stale;
};

enum class IndexCheckDepth {
    // One pass of stat over "pages" and one query: cheap enough to run after saves.
    Stamps,
    // Also reads every page of the index file (the library's quick check) to find damage that
    // opening does not show; it costs about as much again, so it runs when a workspace opens.
    Thorough,
};

// Compares every page file with the stamp its rows were written with. Rows of pages whose file is
// gone are removed here; stale pages are left for the interface, which alone can derive a page's
// title, text and links. A damaged index is moved aside and rebuilt first, which makes every page
// stale.
Result<IndexCheck> check_index(const std::filesystem::path& workspace, IndexCheckDepth depth);

// Compact JSON {"repaired": string or null, "stale": [ids]}.
std::string index_check_to_json(const IndexCheck& check);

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
