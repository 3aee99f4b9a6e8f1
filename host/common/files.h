#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/expected.h"

namespace fv::files {

// The operating system's text for an errno value, without a prefix.
std::string os_error(int error_number);
std::string os_error(const std::error_code& ec);

Result<std::string> read_file(const std::filesystem::path& path);

// Writes all of `data` to an open descriptor, going on after short writes and interruptions.
Status write_all(int fd, std::string_view data);

// Creates or truncates `path` and writes `data` in place.
Status write_file(const std::filesystem::path& path, std::string_view data);

// Writes `data` to a fresh file beside `path`, flushes it to disk and renames it over `path`, so a
// crash or a full disk leaves either the old content or the new one, never a truncated file.
Status write_file_atomic(const std::filesystem::path& path, std::string_view data);

}  // namespace fv::files
