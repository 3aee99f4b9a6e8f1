#pragma once

// The workspace archive: a whole workspace folder packed into one .zip file, and such a file
// unpacked into a new folder. The export and import commands call these, and so will the backup
// client (a backup is this archive, a restore this import).

#include <filesystem>
#include <string>

#include "common/expected.h"

namespace fv::cloud {

// Writes the archive of the folder `root` to `dest`, replacing it only once the archive is
// complete: a failure leaves an existing `dest` untouched.
Status zip_workspace(const std::filesystem::path& root, const std::filesystem::path& dest);

// Unpacks the archive at `zip_path` into a new folder under `parent`, named after the archive, and
// returns that folder's path. Archives whose entries share data, expand beyond reason (one entry,
// or all together) or do not fit the free space are refused before anything is written. Entries
// are unpacked into a hidden sibling folder that takes the final name only once complete, so a
// failure or a kill leaves no partial workspace under that name; folders left by killed imports
// are cleared away by the next import into the same folder.
Result<std::string> import_workspace(const std::filesystem::path& zip_path, const std::filesystem::path& parent);

}  // namespace fv::cloud
