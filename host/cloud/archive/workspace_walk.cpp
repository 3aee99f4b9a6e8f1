#include "cloud/archive/workspace_walk.h"

#include <algorithm>

#include "cloud/archive/archive_names.h"
#include "common/files.h"
#include "common/folder_walk.h"
#include "workspace/history_store.h"
#include "workspace/index_db.h"

namespace fv::cloud {

namespace {

// The databases at the root and every file that goes with them: their journals, the side files of
// a write-ahead log and the copies moved aside when damaged. The index is rebuilt from the pages;
// the history is this device's, left out unless asked for and then added as a consistent copy; a
// journal restored without its database rolls into whatever file later takes that name, and a
// damaged copy restores nothing but the deleted text it may hold.
bool is_database_file(std::string_view name) {
    for (std::string_view database : {workspace::kIndexFileName, workspace::kHistoryFileName}) {
        if (!name.starts_with(database)) continue;
        std::string_view rest = name.substr(database.size());
        if (rest.starts_with(".damaged")) rest.remove_prefix(std::string_view(".damaged").size());
        if (rest.empty() || rest == "-journal" || rest == "-wal" || rest == "-shm") return true;
    }
    return false;
}

struct Walk {
    files::FolderWalk folders{files::FolderWalk::Order::Listing};
    std::filesystem::path real_root;
    std::vector<FileIdentity> skip;
    std::vector<ArchiveFile> files;
};

// `relative` is the folder's path below the root in bytes, empty for the root itself.
Status add_dir(Walk& walk, const std::filesystem::path& folder, const std::string& relative) {
    auto listed = TRY(walk.folders.list(folder));
    for (const auto& entry : listed) {
        // Half-written files of an interrupted save are no part of the workspace.
        if (files::is_temp_name(entry.name)) continue;
        std::string rel = relative.empty() ? entry.name : relative + "/" + entry.name;
        if (entry.is_link) {
            // A link to a folder is never followed. One leading out would carry files from elsewhere
            // on the disk into a backup; one leading to a folder of the workspace adds nothing, since
            // the walk reaches that folder under its own name anyway, and met through the link first
            // the folder would be archived under the link's name only: a restore would rename it.
            if (entry.is_folder()) continue;
            // A link to a file is archived as the file, but only when that lies inside the workspace.
            // A dangling link fails below, like any file that cannot be read.
            auto target = files::real_path(entry.path);
            if (target && !files::is_within(walk.real_root, *target)) continue;
        }
        if (!entry.found()) return fail(files::os_error(entry.error));
        if (entry.is_folder()) {
            if (!walk.folders.enter(entry)) continue;
            TRY(add_dir(walk, entry.path, rel));
            continue;
        }
        if (!entry.is_regular()) continue;
        if (relative.empty() && is_database_file(entry.name)) continue;
        FileIdentity identity{entry.target.st_dev, entry.target.st_ino};
        if (std::find(walk.skip.begin(), walk.skip.end(), identity) != walk.skip.end()) continue;
        walk.files.push_back({entry_name(rel), entry.path});
    }
    return {};
}

}  // namespace

Result<std::vector<ArchiveFile>> list_workspace_files(const std::filesystem::path& root,
                                                      const std::vector<FileIdentity>& skip) {
    Walk walk;
    walk.skip = skip;
    std::filesystem::path folder = root.empty() ? std::filesystem::path(".") : root;
    walk.real_root = TRY(files::real_path(folder));
    TRY(add_dir(walk, folder, ""));
    return std::move(walk.files);
}

}  // namespace fv::cloud
