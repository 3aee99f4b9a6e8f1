#include "workspace/paths.h"

#include "common/files.h"
#include "common/paths.h"
#include "workspace/index_file.h"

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

std::string page_rel(std::string_view id) {
    return "pages/" + std::string(id) + ".json";
}

namespace {

Result<std::filesystem::path> resolve_below(const std::filesystem::path& root, std::string_view rel) {
    std::error_code ec;
    // Follows the links of the part that exists; the rest is only joined, since nothing is there yet.
    // A file that goes between the library's look for it and its resolution (a journal another
    // instance's transaction just removed) is looked for again: it is then simply not there.
    std::filesystem::path resolved;
    for (int attempt = 0; attempt < 3; ++attempt) {
        resolved = std::filesystem::weakly_canonical(root / std::string(rel), ec);
        if (ec != std::errc::no_such_file_or_directory) break;
    }
    if (ec) return fail(files::os_error(ec));
    if (!files::is_within(root, resolved)) return fail(std::string(rel) + " leads outside the workspace");
    return resolved;
}

}  // namespace

Result<std::filesystem::path> inside_workspace(const std::filesystem::path& workspace, std::string_view rel) {
    auto root = TRY(files::real_path(workspace));
    return resolve_below(root, rel);
}

Result<std::filesystem::path> index_file_inside(const std::filesystem::path& workspace) {
    auto root = TRY(files::real_path(workspace));
    auto file = TRY(resolve_below(root, kIndexFileName));
    // The library names the side files after the file it opened, so they are looked for there.
    std::string rel = file.lexically_relative(root).string();
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        TRY(resolve_below(root, rel + side));
    }
    return file;
}

Result<std::filesystem::path> join_relative(const std::filesystem::path& base, std::string_view rel) {
    auto parts = TRY(paths::relative_parts(rel, paths::RelativeForm::Workspace));
    std::filesystem::path joined = base;
    for (auto part : parts) joined /= std::filesystem::path(std::string(part));
    return joined;
}

}  // namespace fv::workspace
