#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/expected.h"

namespace fv::workspace {

// Page ids are non-empty runs of ASCII letters, digits and "-"; they become file names, so
// nothing else may pass.
bool is_valid_page_id(std::string_view id);
Status check_page_id(std::string_view id);

// "pages/<id>.json" inside the workspace; the id must have been checked.
std::filesystem::path page_file(const std::filesystem::path& workspace, std::string_view id);

// "pages/<id>.json" relative to the workspace folder, for inside_workspace and its messages.
std::string page_rel(std::string_view id);

// Where `rel`, one of the workspace's own names ("manifest.json", "pages/<id>.json"), leads once
// every link on the way is followed. A workspace from a clone, a shared folder or an unpacked
// archive can carry links: one that stays inside the workspace works as usual, one that leads out
// is refused with "<rel> leads outside the workspace" before anything is read or written there.
// A name that does not exist yet is checked by the folders above it. Fails with the system's text
// when the workspace folder itself cannot be resolved (for example it does not exist).
Result<std::filesystem::path> inside_workspace(const std::filesystem::path& workspace, std::string_view rel);

// The index file as inside_workspace resolves it, with its side files (journal, write-ahead log,
// shared memory) checked the same way, since the database library writes them where they lead.
Result<std::filesystem::path> index_file_inside(const std::filesystem::path& workspace);

// Joins a workspace-relative path below `base` after checking that it cannot leave it (see
// paths::RelativeForm::Workspace); the empty path means `base` itself.
Result<std::filesystem::path> join_relative(const std::filesystem::path& base, std::string_view rel);

}  // namespace fv::workspace
