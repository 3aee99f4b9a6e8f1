/*
 * Checks page ids and builds paths inside a workspace from ids and relative paths.
 */
#include "workspace/paths.h"

#include "common/paths.h"

namespace fv::workspace {

// Dots, slashes and non-ASCII bytes fail the test, so an id like "../x" cannot become a path out
// of `pages`. The spelled-out ranges do not depend on the locale.
bool is_valid_page_id(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

Status check_page_id(std::string_view id) {
    if (!is_valid_page_id(id)) return fail("invalid page id");
    return {};
}

std::filesystem::path page_file(const std::filesystem::path& workspace, std::string_view id) {
    return workspace / "pages" / (std::string(id) + ".json");
}

Result<std::filesystem::path> join_relative(const std::filesystem::path& base, std::string_view rel) {
    auto parts = TRY(paths::relative_parts(rel, paths::RelativeForm::Workspace));
    std::filesystem::path joined = base;
    for (auto part : parts) joined /= std::filesystem::path(std::string(part));
    return joined;
}

}  // namespace fv::workspace
