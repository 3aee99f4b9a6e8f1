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

// Joins a workspace-relative path below `base` after checking that it cannot leave it (see
// paths::RelativeForm::Workspace); the empty path means `base` itself.
Result<std::filesystem::path> join_relative(const std::filesystem::path& base, std::string_view rel);

}  // namespace fv::workspace
