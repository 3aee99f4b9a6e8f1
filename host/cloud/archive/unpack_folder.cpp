/*
 * Gives an import a hidden folder to fill and a way to turn it into the final one. create makes
 * the folder under a random name, publish renames it to the first free name, and the destructor
 * deletes what was not published; an empty m_path tells it that nothing is left to delete.
 * remove_stale_unpack_folders finds leftovers by name, age and lock, so the name built in create
 * and the pattern in is_unpacking_name must change together.
 */
#include "cloud/archive/unpack_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>
#include <system_error>
#include <utility>

#include "common/files.h"

namespace fv::cloud {

namespace {

constexpr std::string_view kMarker = ".unpacking-";
constexpr size_t kSuffixLength = 10;
// Keeps "." + base + marker + suffix within the usual 255-byte limit for a name.
constexpr size_t kBaseKept = 200;
constexpr time_t kStaleAfterSeconds = 60;

std::string random_suffix() {
    static const char* digits = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string out;
    for (size_t i = 0; i < kSuffixLength; ++i) out.push_back(digits[random() % 36]);
    return out;
}

// Locks the folder for this process; where the file system has no such locks the folder is simply
// never taken for stale.
int open_locked(const char* path, int at = AT_FDCWD) {
    // O_DIRECTORY and O_NOFOLLOW turn away plain files and links. The lock lasts as long as the
    // descriptor is open, and O_CLOEXEC keeps a program started meanwhile from holding it on.
    int fd = ::openat(at, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool is_unpacking_name(std::string_view name) {
    // The shortest match has 23 bytes: the dot, one byte of base, 11 of marker and 10 of suffix.
    if (name.size() < 1 + 1 + kMarker.size() + kSuffixLength || name.front() != '.') return false;
    std::string_view suffix = name.substr(name.size() - kSuffixLength);
    for (char c : suffix) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return name.substr(name.size() - kSuffixLength - kMarker.size(), kMarker.size()) == kMarker;
}

Result<UnpackFolder> UnpackFolder::create(const std::filesystem::path& parent, const std::string& base) {
    // Only the hidden name is cut, to at most 1 + 200 + 11 + 10 = 222 bytes; publish uses the
    // whole base.
    std::string kept = base.substr(0, kBaseKept);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path path = parent / ("." + kept + std::string(kMarker) + random_suffix());
        if (::mkdir(path.c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;
            return fail(files::os_error(errno));
        }
        return UnpackFolder(parent, base, std::move(path), open_locked(path.c_str()));
    }
    return fail(files::os_error(EEXIST));
}

UnpackFolder::UnpackFolder(UnpackFolder&& other) noexcept
    : m_parent(std::move(other.m_parent)),
      m_base(std::move(other.m_base)),
      m_path(std::exchange(other.m_path, {})),
      m_lock(std::exchange(other.m_lock, -1)) {}

UnpackFolder::~UnpackFolder() {
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // Closed after the removal, so that a lock held here covers the folder until it is gone.
    if (m_lock >= 0) ::close(m_lock);
}

Result<std::filesystem::path> UnpackFolder::publish() {
    std::filesystem::path candidate = m_parent / m_base;
    for (uint64_t n = 1;; ++n) {
        if (::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) break;
        int error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // A file system without that rename: claim the name with an empty folder, which a rename
            // may replace, and move in over it.
            if (::mkdir(candidate.c_str(), 0777) == 0) {
                if (::rename(m_path.c_str(), candidate.c_str()) == 0) break;
                // Saved before rmdir, which may overwrite errno.
                error = errno;
                ::rmdir(candidate.c_str());
                return fail(files::os_error(error));
            }
            error = errno;
        }
        // A taken name leads on to the next: "notes", "notes-1", "notes-2". After any other error
        // m_path stays set, so the destructor still removes the folder.
        if (error != EEXIST) return fail(files::os_error(error));
        candidate = m_parent / (m_base + "-" + std::to_string(n));
    }
    m_path.clear();
    return candidate;
}

void remove_stale_unpack_folders(const std::filesystem::path& parent) {
    DIR* dir = ::opendir(parent.c_str());
    if (dir == nullptr) return;
    time_t now = ::time(nullptr);
    while (dirent* entry = ::readdir(dir)) {
        if (!is_unpacking_name(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
        // A folder changed 59 seconds ago stays, one changed 60 seconds ago may go. A time in the
        // future gives a negative age and stays too.
        if (now - st.st_mtime < kStaleAfterSeconds) continue;
        int lock = open_locked(entry->d_name, ::dirfd(dir));
        if (lock < 0) continue;
        std::error_code ec;
        std::filesystem::remove_all(parent / entry->d_name, ec);
        ::close(lock);
    }
    ::closedir(dir);
}

}  // namespace fv::cloud
