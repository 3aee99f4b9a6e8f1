#include "workspace/assets.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/base64.h"
#include "common/files.h"
#include "common/mime.h"
#include "workspace/paths.h"

namespace fv::workspace {

Result<std::string> read_asset(const std::filesystem::path& workspace, std::string_view rel) {
    auto file = TRY(join_relative(workspace, rel));
    // The name is checked as text; a link inside the workspace must not lead the read elsewhere.
    auto real_workspace = TRY(files::real_path(workspace));
    auto real_file = TRY(files::real_path(file));
    if (!files::is_within(real_workspace, real_file)) return fail("path leads outside the workspace");
    auto bytes = TRY(files::read_file(real_file));
    return "data:" + std::string(mime::image_type(rel)) + ";base64," + base64::encode(bytes);
}

Status create_parent_folder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(files::os_error(ec));
    return {};
}

namespace {

constexpr std::string_view kCoverPlace = "cover must be inside assets/";

// Creates the folders from the workspace down to the target's folder one at a time, so that no
// link on the way can lead the copy out of "assets/".
Status make_cover_folder(const std::filesystem::path& workspace, const std::filesystem::path& rel) {
    std::error_code ec;
    std::filesystem::create_directories(workspace, ec);
    if (ec) return fail(files::os_error(ec));
    auto real_workspace = TRY(files::real_path(workspace));
    std::filesystem::path assets = real_workspace / "assets";
    std::filesystem::path folder = workspace;
    for (const auto& part : rel.parent_path()) {
        folder /= part;
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return fail(files::os_error(errno));
        auto real = TRY(files::real_path(folder));
        if (!files::is_within(assets, real)) return fail(std::string(kCoverPlace));
    }
    struct stat st {};
    std::filesystem::path target = workspace / rel;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        auto real = files::real_path(target);
        if (!real || !files::is_within(assets, *real)) return fail(std::string(kCoverPlace));
    }
    return {};
}

}  // namespace

Result<std::string> import_cover(const std::filesystem::path& workspace, std::string_view dest,
                                 const std::filesystem::path& src) {
    auto target = TRY(join_relative(workspace, dest));
    // Covers live in "assets/"; anywhere else the copy could replace the manifest, a page or the index.
    std::filesystem::path rel = target.lexically_relative(workspace);
    if (rel.empty() || *rel.begin() != "assets" || !rel.has_parent_path()) return fail(std::string(kCoverPlace));
    TRY(make_cover_folder(workspace, rel));
    TRY(files::copy_file_atomic(src, target));
    return std::string(dest);
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
    return files::read_text_file(path);
}

Result<std::string> read_binary_file(const std::filesystem::path& path) {
    return files::read_file(path);
}

Status write_text_file(const std::filesystem::path& dest, std::string_view content) {
    TRY(create_parent_folder(dest));
    return files::write_file_atomic(dest, content);
}

}  // namespace fv::workspace
