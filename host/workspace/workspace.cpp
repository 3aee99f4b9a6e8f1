#include "workspace/workspace.h"

#include <openssl/sha.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <iostream>

#include "common/files.h"
#include "common/unicode.h"
#include "workspace/index_db.h"
#include "workspace/paths.h"

namespace fv::workspace {

namespace {

// A temporary file lives for the few moments of one write, or for the length of an archive export
// that keeps writing to it; one untouched for this long was left by a write that died. Younger ones
// stay, since another instance working on the same folder may be about to rename it into place.
constexpr int64_t kStaleTempSeconds = 60;

// How long a manifest write waits for another process's write of the same manifest to finish. The
// lock is held for one check, one write and one rename, so a writer that holds it this long is stuck.
constexpr std::chrono::milliseconds kManifestLockPatience{5000};

// Interrupted writes leave their temporary files where the file was being replaced. A folder that
// leads out of the workspace is not ours to clear.
void remove_stale_temp_files(const std::filesystem::path& path) {
    for (const char* folder : {"", kPagesFolder, "assets"}) {
        auto inside = inside_workspace(path, folder);
        if (inside) files::remove_stale_temp_files(*inside, kStaleTempSeconds);
    }
}

std::string stamp_of_text(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : digest) {
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0xf]);
    }
    return out;
}

// The manifest's text, or nothing when there is no file (a link to nothing counts as none).
Result<std::optional<std::string>> read_manifest_text(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return fail(files::os_error(errno));
    }
    auto text = TRY(files::read_file(file));
    return std::optional<std::string>(std::move(text));
}

// Every write of the manifest holds the workspace folder's lock, so that a check of the stamp and
// the replacement it allows are one step for every process that writes this workspace.
Result<files::FolderLock> lock_manifest(const std::filesystem::path& path) {
    auto folder = TRY(files::real_path(path));
    auto lock = files::FolderLock::take(folder, kManifestLockPatience);
    if (!lock) {
        if (lock.error() == files::kFolderBusyError) return fail("manifest is locked by another writer");
        return std::unexpected(lock.error());
    }
    if (!lock->held()) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true)) {
            std::cerr << "manifest: " << folder.string()
                      << ": the file system cannot lock folders; saves are not guarded against other processes\n";
        }
    }
    return std::move(*lock);
}

// Writes the manifest's file form; the lock must be held.
Result<std::string> write_manifest_locked(const std::filesystem::path& path, const Manifest& manifest) {
    auto file = TRY(inside_workspace(path, kManifestFileName));
    std::string text = manifest_to_pretty_json(manifest);
    TRY(files::write_file_atomic(file, text));
    return stamp_of_text(text);
}

}  // namespace

Result<Manifest> open_workspace(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path / kPagesFolder, ec);
    if (ec) return fail(files::os_error(ec));
    TRY(inside_workspace(path, kPagesFolder));
    remove_stale_temp_files(path);

    // A damaged index is derived data: it is replaced rather than keeping every page out of reach.
    // One that cannot be opened at all (something else in its place, a lock held past the wait)
    // does not keep the pages out of reach either: the workspace opens without it, and the index
    // check tells the interface.
    if (auto index = IndexDb::open_repairing(path); !index) {
        std::cerr << "index: " << index.error() << ": the workspace opens without its index\n";
    }

    auto file = TRY(inside_workspace(path, kManifestFileName));
    auto text = TRY(read_manifest_text(file));
    if (!text) {
        // Looked at again under the lock: another instance opening the same new folder may have
        // written a manifest, and saved nodes into it, since.
        auto lock = TRY(lock_manifest(path));
        text = TRY(read_manifest_text(file));
        if (!text) {
            Manifest fresh;
            TRY(write_manifest_locked(path, fresh));
            return fresh;
        }
    }
    if (!unicode::is_valid_utf8(*text)) return fail(std::string(unicode::kInvalidUtf8Error));
    return parse_manifest(*text);
}

Status save_manifest(const std::filesystem::path& path, const Manifest& manifest) {
    auto lock = TRY(lock_manifest(path));
    TRY(write_manifest_locked(path, manifest));
    return {};
}

Result<std::string> manifest_stamp(const std::filesystem::path& path) {
    // No manifest (or no workspace folder yet) has the empty stamp, whatever a link would say.
    struct stat st {};
    if (::stat((path / kManifestFileName).c_str(), &st) != 0) {
        if (errno == ENOENT) return std::string();
        return fail(files::os_error(errno));
    }
    auto file = TRY(inside_workspace(path, kManifestFileName));
    auto text = TRY(read_manifest_text(file));
    return text ? stamp_of_text(*text) : std::string();
}

Result<ManifestSave> save_manifest_if_unchanged(const std::filesystem::path& path, const Manifest& manifest,
                                                std::string_view expected) {
    auto lock = TRY(lock_manifest(path));
    auto file = TRY(inside_workspace(path, kManifestFileName));
    auto text = TRY(read_manifest_text(file));
    std::string current = text ? stamp_of_text(*text) : std::string();
    if (current != expected) return ManifestSave{false, std::move(current)};
    auto written = TRY(write_manifest_locked(path, manifest));
    return ManifestSave{true, std::move(written)};
}

}  // namespace fv::workspace
