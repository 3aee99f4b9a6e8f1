/*
 * Lists folders one at a time and remembers the device and inode pair of each one it has opened,
 * so that a caller that recurses can tell when a link leads back to one. A listing reads the names
 * first, closes the folder, then examines each name. Ask enter() about a subfolder before listing
 * it, because list() records the folder as well and enter() would then return false.
 */
#include "common/folder_walk.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/files.h"

namespace fv::files {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

Result<std::vector<FolderEntry>> FolderWalk::list(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    {
        // Closed before the caller goes deeper, so a deep tree does not hold a descriptor per level.
        std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
        if (!dir) return fail(os_error(errno));
        struct stat self {};
        if (::fstat(::dirfd(dir.get()), &self) != 0) return fail(os_error(errno));
        m_entered.emplace(self.st_dev, self.st_ino);
        for (;;) {
            // readdir returns null both at the end and on failure, and errno tells them apart, so
            // it is cleared before each call.
            errno = 0;
            dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                if (errno != 0) return fail(os_error(errno));
                break;
            }
            std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
    }
    if (m_order == Order::Bytes) std::sort(names.begin(), names.end());

    std::vector<FolderEntry> entries;
    entries.reserve(names.size());
    for (auto& name : names) {
        FolderEntry& entry = entries.emplace_back();
        entry.path = folder / name;
        entry.name = std::move(name);
        struct stat own {};
        entry.is_link = ::lstat(entry.path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
        if (::stat(entry.path.c_str(), &entry.target) != 0) entry.error = errno;
    }
    return entries;
}

bool FolderWalk::enter(const FolderEntry& entry) {
    return m_entered.emplace(entry.target.st_dev, entry.target.st_ino).second;
}

}  // namespace fv::files
