#pragma once

// The workspace archive: a whole workspace folder packed into one .zip file, and such a file
// unpacked into a new folder. The export and import commands call these, and so will the backup
// client (a backup is this archive, a restore this import).

#include <filesystem>
#include <string>

#include "common/expected.h"

namespace fv::cloud {

struct ArchiveOptions {
    // Adds the page history as ".fvhistory.db": a copy the library makes from one snapshot (the
    // live file may be mid-write), beside `dest` while the archive is written and removed after.
    // A workspace without a history gets none; a history that cannot be copied fails the archive.
    bool include_history = false;
};

// Writes the archive of the folder `root` to `dest`, replacing it only once the archive is
// complete: a failure leaves an existing `dest` untouched. The index and the history are left out
// (see `list_workspace_files`) unless `options` ask for the history.
Status zip_workspace(const std::filesystem::path& root, const std::filesystem::path& dest,
                     const ArchiveOptions& options = {});

// Unpacks the archive at `zip_path` into a new folder under `parent`, named after the archive, and
// returns that folder's path. Archives whose entries share data, expand beyond reason (one entry,
// or all together) or do not fit the free space are refused before anything is written. Entries
// are unpacked into a hidden sibling folder that takes the final name only once complete, so a
// failure or a kill leaves no partial workspace under that name; folders left by killed imports
// are cleared away by the next import into the same folder.
Result<std::string> import_workspace(const std::filesystem::path& zip_path, const std::filesystem::path& parent);

}  // namespace fv::cloud
