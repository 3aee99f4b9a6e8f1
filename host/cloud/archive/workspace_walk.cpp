#include "cloud/archive/workspace_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "cloud/archive/archive_names.h"
#include "common/files.h"

namespace fv::cloud {

namespace {

constexpr std::string_view kIndexFile = ".fvindex.db";

struct Walk {
    std::filesystem::path real_root;
    std::vector<FileIdentity> skip;
    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<ArchiveFile> files;
};

class DirHandle {
  public:
    explicit DirHandle(DIR* dir) : m_dir(dir) {}
    ~DirHandle() {
        if (m_dir != nullptr) ::closedir(m_dir);
    }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    DIR* get() const { return m_dir; }

  private:
    DIR* m_dir;
};

// `relative` is the folder's path below the root in bytes, empty for the root itself.
Status add_dir(Walk& walk, const std::string& folder, const std::string& relative) {
    DirHandle dir(::opendir(folder.c_str()));
    if (dir.get() == nullptr) return fail(files::os_error(errno));
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) return fail(files::os_error(errno));
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Half-written files of an interrupted save are no part of the workspace.
        if (files::is_temp_name(name)) continue;
        std::string path = folder;
        if (path.back() != '/') path += '/';
        path += name;
        std::string rel = relative.empty() ? std::string(name) : relative + "/" + std::string(name);

        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return fail(files::os_error(errno));
        if (S_ISLNK(st.st_mode)) {
            // A link is archived as what it leads to, but only when that lies inside the workspace:
            // a backup must not carry files from elsewhere on the disk.
            // A dangling link fails in the stat below, like any file that cannot be read.
            auto target = files::real_path(path);
            if (target && !files::is_within(walk.real_root, *target)) continue;
            if (::stat(path.c_str(), &st) != 0) return fail(files::os_error(errno));
        }
        if (S_ISDIR(st.st_mode)) {
            if (!walk.entered.emplace(st.st_dev, st.st_ino).second) continue;
            if (auto ok = add_dir(walk, path, rel); !ok) return ok;
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        if (relative.empty() && name == kIndexFile) continue;
        if (std::find(walk.skip.begin(), walk.skip.end(), FileIdentity{st.st_dev, st.st_ino}) != walk.skip.end())
            continue;
        walk.files.push_back({entry_name(rel), std::move(path)});
    }
    return {};
}

}  // namespace

Result<std::vector<ArchiveFile>> list_workspace_files(const std::filesystem::path& root,
                                                      const std::vector<FileIdentity>& skip) {
    Walk walk;
    walk.skip = skip;
    std::string folder = root.string();
    if (folder.empty()) folder = ".";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return fail(files::os_error(errno));
    walk.entered.emplace(st.st_dev, st.st_ino);
    auto real_root = files::real_path(folder);
    if (!real_root) return std::unexpected(real_root.error());
    walk.real_root = std::move(*real_root);
    if (auto ok = add_dir(walk, folder, ""); !ok) return std::unexpected(ok.error());
    return std::move(walk.files);
}

}  // namespace fv::cloud
