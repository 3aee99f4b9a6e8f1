#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/expected.h"

namespace fv::workspace {

// "data:<mime>;base64,<bytes>" of a file below the workspace folder.
Result<std::string> read_asset(const std::filesystem::path& workspace, std::string_view rel);

// Copies `src` to `dest` below the workspace folder, creating its folder; returns `dest`.
Result<std::string> import_cover(const std::filesystem::path& workspace, std::string_view dest,
                                 const std::filesystem::path& src);

// The plain file commands: any path the user picked, not limited to a workspace.
Result<std::string> read_text_file(const std::filesystem::path& path);
Result<std::string> read_binary_file(const std::filesystem::path& path);
Status write_text_file(const std::filesystem::path& dest, std::string_view content);

// Creates the folder that will hold `file`, with any missing parents.
Status create_parent_folder(const std::filesystem::path& file);

}  // namespace fv::workspace
