/*
 * Screens path text before use, failing with a fixed message on a NUL byte anywhere and, for a
 * location, also on an empty or relative path.
 */
#include <filesystem>

#include "commands/command.h"

namespace fv::commands {

Status check_location_path(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return fail(std::string(kInvalidPath));
    if (path.empty()) return fail(std::string(kEmptyPath));
    if (!std::filesystem::path(path).is_absolute()) return fail(std::string(kRelativePath));
    return {};
}

Status check_relative_path(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return fail(std::string(kInvalidPath));
    return {};
}

}  // namespace fv::commands
