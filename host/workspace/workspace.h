#pragma once

#include <filesystem>
#include <string>

#include "common/expected.h"
#include "workspace/manifest.h"

namespace fv::workspace {

inline constexpr const char* kManifestFileName = "manifest.json";
inline constexpr const char* kPagesFolder = "pages";

// Makes `path` a workspace when it is not one yet and returns its manifest.
Result<Manifest> open_workspace(const std::filesystem::path& path);

// Replaces "manifest.json"; the workspace folder itself is never created here.
Status save_manifest(const std::filesystem::path& path, const Manifest& manifest);

// Identifies the content of "manifest.json" on disk (a SHA-256 of its bytes, in hex), so that a
// writer can tell whether someone else changed it since it was read; "" when there is no manifest.
// Taken from the content rather than the file's inode and times: two writes within one tick of the
// clock, or a new file that gets the inode of the one it replaced, still get different stamps.
Result<std::string> manifest_stamp(const std::filesystem::path& path);

struct ManifestSave {
    bool saved = false;
    // The stamp of the manifest now on disk: the one written, or the one that stopped the write.
    std::string stamp;
};

// Writes the manifest only while the file on disk still has `expected` as its stamp. The check, the
// write and the rename are one step for every process: all manifest writes hold a lock on the
// workspace folder (files::FolderLock), so two writers based on one stamp never both succeed.
Result<ManifestSave> save_manifest_if_unchanged(const std::filesystem::path& path, const Manifest& manifest,
                                                std::string_view expected);

}  // namespace fv::workspace
