#pragma once

// The entry names of a ZIP archive exactly as stored, read straight from its central directory.
// The ZIP reader turns a NUL inside a name into a space, which would let a name that must be
// refused through as another one; this raw view lets the importer see the NUL.

#include <optional>
#include <string>
#include <vector>

namespace fv::cloud {

// The names in central-directory order, or nothing when the directory cannot be found or parsed
// (the ZIP reader then reports the archive's fault itself).
std::optional<std::vector<std::string>> read_raw_entry_names(int fd);

}  // namespace fv::cloud
