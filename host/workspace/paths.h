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

// Joins a relative path below `base` after checking that it cannot leave it: absolute paths and
// any component other than an ordinary name ("..", a leading ".") are refused. Empty components
// and "." after the first component are skipped; the empty path means `base` itself.
Result<std::filesystem::path> join_relative(const std::filesystem::path& base, std::string_view rel);

// The part of the last component after its last ".", where a name that starts with its only "."
// has none. "a." has the empty extension, "a" has none.
struct Extension {
    bool present = false;
    std::string text;
};
Extension extension_of(std::string_view path);

}  // namespace fv::workspace
