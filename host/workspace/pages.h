#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace fv::workspace {

// The page file's text, or "" when the page has never been saved.
Result<std::string> read_page(const std::filesystem::path& workspace, std::string_view id);

struct PageSave {
    std::string_view id;
    std::string_view content;
    std::string_view title;
    std::string_view text;
    const std::vector<std::string>& links;
};

// Writes the page file first, then the index. Succeeds once the file is written: a failed index
// update is logged and left for the index check to find (the page's stamp no longer matches).
Status save_page(const std::filesystem::path& workspace, const PageSave& page);

// Removes the page file (if any), then the page's rows and every link from or to it; a failed index
// update is logged and left for the index check, which drops rows whose file is gone.
Status delete_page(const std::filesystem::path& workspace, std::string_view id);

}  // namespace fv::workspace
