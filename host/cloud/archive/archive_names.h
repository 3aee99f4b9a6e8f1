#pragma once

// How workspace files become archive entry names and back, and how an imported archive picks the
// name of its new folder. Pure functions, so the rules can be tested without touching the disk.

#include <filesystem>
#include <string>
#include <string_view>

namespace fv::cloud {

// The entry name of a file at `relative` (bytes of the path below the workspace folder, "/" between
// components): lossy UTF-8 with every backslash turned into "/".
std::string entry_name(std::string_view relative);

// Whether an entry name may be unpacked below the target folder: no NUL, not absolute, and no ".."
// that climbs above the top at any point while reading from left to right.
bool is_enclosed_name(std::string_view name);

// Whether a file entry's name ends in a name a file can have: not empty, "." or ".." (such as "",
// "." or "a/..", which name the folder itself).
bool names_a_file(std::string_view name);

// A directory entry ends in "/" or a backslash.
bool is_directory_entry(std::string_view name);

// The folder name an archive unpacks into: the file's stem, or "workspace" when there is none.
std::string archive_base_name(const std::filesystem::path& archive);

}  // namespace fv::cloud
