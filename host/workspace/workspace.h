#pragma once

#include <filesystem>

#include "common/expected.h"
#include "workspace/manifest.h"

namespace fv::workspace {

inline constexpr const char* kManifestFileName = "manifest.json";
inline constexpr const char* kPagesFolder = "pages";

// Makes `path` a workspace when it is not one yet and returns its manifest.
Result<Manifest> open_workspace(const std::filesystem::path& path);

// Replaces "manifest.json"; the workspace folder itself is never created here.
Status save_manifest(const std::filesystem::path& path, const Manifest& manifest);

}  // namespace fv::workspace
