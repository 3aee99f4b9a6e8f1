#pragma once

// Lists the files an archive of a workspace holds, in the order they are written.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/expected.h"

namespace fv::cloud {

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

struct ArchiveFile {
    std::string name;            // entry name
    std::filesystem::path path;  // where to read it
};

// Depth-first in listing order, entering each folder once under its own name: links to folders are
// not followed (every folder of the workspace is reached without them, and a link back into the
// workspace cannot make the walk endless), links to files inside the workspace are archived as the
// file. Leaves out the root's ".fvindex.db" and ".fvhistory.db" with their journals and damaged
// copies, the files `skip` (the archive being written and the one
// it replaces, when they lie inside the folder), our own temporary files, links that lead outside
// the root folder, and anything that is neither a folder nor a regular file (a FIFO would block the
// export forever).
Result<std::vector<ArchiveFile>> list_workspace_files(const std::filesystem::path& root,
                                                      const std::vector<FileIdentity>& skip);

}  // namespace fv::cloud
