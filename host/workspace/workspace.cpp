#include "workspace/workspace.h"

#include <sys/stat.h>

#include <cerrno>
#include <iostream>

#include "common/files.h"
#include "workspace/index_db.h"

namespace fv::workspace {

namespace {

// A temporary file lives for the few moments of one write, or for the length of an archive export
// that keeps writing to it; one untouched for this long was left by a write that died. Younger ones
// stay, since another instance working on the same folder may be about to rename it into place.
constexpr int64_t kStaleTempSeconds = 60;

// Interrupted writes leave their temporary files where the file was being replaced.
void remove_stale_temp_files(const std::filesystem::path& path) {
    for (const char* folder : {"", kPagesFolder, "assets"}) {
        files::remove_stale_temp_files(path / folder, kStaleTempSeconds);
    }
}

}  // namespace

Result<Manifest> open_workspace(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path / kPagesFolder, ec);
    if (ec) return fail(files::os_error(ec));
    remove_stale_temp_files(path);

    // A damaged index is derived data: it is replaced rather than keeping every page out of reach.
    // One that cannot be opened at all (something else in its place, a lock held past the wait)
    // does not keep the pages out of reach either: the workspace opens without it, and the index
    // check tells the interface.
    if (auto index = IndexDb::open_repairing(path); !index) {
        std::cerr << "index: " << index.error() << ": the workspace opens without its index\n";
    }

    std::filesystem::path manifest_file = path / kManifestFileName;
    struct stat st{};
    if (::stat(manifest_file.c_str(), &st) != 0) {
        Manifest fresh;
        TRY(save_manifest(path, fresh));
        return fresh;
    }
    auto text = TRY(files::read_text_file(manifest_file));
    return parse_manifest(text);
}

Status save_manifest(const std::filesystem::path& path, const Manifest& manifest) {
    return files::write_file_atomic(path / kManifestFileName, manifest_to_pretty_json(manifest));
}

Result<std::string> manifest_stamp(const std::filesystem::path& path) {
    struct stat st{};
    if (::stat((path / kManifestFileName).c_str(), &st) != 0) {
        if (errno == ENOENT) return std::string();
        return fail(files::os_error(errno));
    }
    // The inode changes with every replacement through a rename; size and times catch a rewrite
    // in place, and the change time cannot be set back by hand.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

Result<ManifestSave> save_manifest_if_unchanged(const std::filesystem::path& path, const Manifest& manifest,
                                                std::string_view expected) {
    auto current = TRY(manifest_stamp(path));
    if (current != expected) return ManifestSave{false, std::move(current)};
    TRY(save_manifest(path, manifest));
    auto written = TRY(manifest_stamp(path));
    return ManifestSave{true, std::move(written)};
}

}  // namespace fv::workspace
