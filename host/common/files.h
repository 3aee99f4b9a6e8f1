#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace fv::files {

// The operating system's text for an errno value, without a prefix.
std::string os_error(int error_number);
std::string os_error(const std::error_code& ec);

// The most a command reads into memory from one file.
inline constexpr uint64_t kMaxReadBytes = 1ull << 30;
inline constexpr std::string_view kTooLargeError = "file is larger than 1 GiB";
inline constexpr std::string_view kNotRegularError = "not a regular file";

// Opens a regular file for reading. Pipes, devices and sockets are refused before they are opened:
// reading one could block for ever or never end.
Result<int> open_regular(const std::filesystem::path& path);

// Reads a whole regular file, refusing anything larger than kMaxReadBytes.
Result<std::string> read_file(const std::filesystem::path& path);

// Reads a whole regular file as read_file does and refuses it when it is not UTF-8 text.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Writes all of `data` to an open descriptor, going on after short writes and interruptions.
Status write_all(int fd, std::string_view data);

// Creates or truncates `path` and writes `data` in place.
Status write_file(const std::filesystem::path& path, std::string_view data);

// Writes `data` to a fresh file beside `path`, flushes it to disk and renames it over `path`, so a
// crash or a full disk leaves either the old content or the new one, never a truncated file.
Status write_file_atomic(const std::filesystem::path& path, std::string_view data);

// Copies the regular file `src` over `dest` the same way as write_file_atomic.
Status copy_file_atomic(const std::filesystem::path& src, const std::filesystem::path& dest);

// A replacement for `target` being written: a fresh temporary file beside it, renamed over it by
// commit() and removed if never committed. An existing target keeps its permission bits; a link
// is replaced at the file it points to, not turned into a file.
class AtomicFile {
  public:
    static Result<AtomicFile> create(const std::filesystem::path& target);
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    ~AtomicFile();

    int fd() const { return m_fd; }
    const std::filesystem::path& temp_path() const { return m_temp; }
    // Flushes the data to disk and renames the temporary file over the target.
    Status commit();
    // Closes the written file without flushing it, for commit_together; commit() can't follow.
    Status close_unflushed();

  private:
    friend Status commit_together(std::vector<AtomicFile>& files);
    AtomicFile(std::filesystem::path target, std::filesystem::path temp, int fd, int mode)
        : m_target(std::move(target)), m_temp(std::move(temp)), m_fd(fd), m_mode(mode) {}
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    int m_fd = -1;
    int m_mode = -1;  // the old target's permission bits, -1 for a new file
};

// Commits files closed by close_unflushed in their order (a later one for the same target wins)
// with one flush per file system instead of one per file: a folder of a thousand files is written
// in a fraction of a second, and a crash still leaves each target old or new, never truncated.
Status commit_together(std::vector<AtomicFile>& files);

// The resolved form of an existing path (links followed), or the system's error text.
Result<std::filesystem::path> real_path(const std::filesystem::path& path);

// Whether the resolved path `inner` is `outer` itself or lies below it; both must be resolved.
bool is_within(const std::filesystem::path& outer, const std::filesystem::path& inner);

// Whether a file name is that of a temporary file of ours: ".fv-tmp-" + twenty lower-case hex
// digits. Nothing else is taken for one (a user's ".notes.tmp-draft1" is theirs): such files are
// never archived and may be cleared away once stale.
bool is_temp_name(std::string_view name);

// Removes our temporary files from `folder` (not its sub-folders) whose last change is older than
// `min_age_seconds`; a younger one may belong to a write still under way in another process.
void remove_stale_temp_files(const std::filesystem::path& folder, int64_t min_age_seconds);

// An exclusive advisory lock on a folder, held while the object lives, for a check-and-replace of a
// file in it that other processes do too. The lock is taken on the folder's own descriptor:
// - not on the file itself, since replacing it by a rename leaves the lock on the old inode while
//   the next writer opens and locks the new one, so both would hold "the" lock at once;
// - not on a lock file beside it, which would be one more file in the user's folder for archives,
//   sync tools and version control to carry, and for the user to wonder about;
// - with flock rather than fcntl locks, which belong to the whole process (two threads would not
//   exclude each other) and need a descriptor open for writing, which a folder can't have.
// The folder's inode stays the same however often the files in it are renamed over.
class FolderLock {
  public:
    // Waits up to `patience` for the lock, failing with kFolderBusyError after that. A file system
    // that cannot lock folders at all (some network shares) gives an unheld lock: held() is false.
    static Result<FolderLock> take(const std::filesystem::path& folder, std::chrono::milliseconds patience);
    FolderLock(FolderLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FolderLock& operator=(FolderLock&&) = delete;
    ~FolderLock();

    bool held() const { return m_fd >= 0; }

  private:
    explicit FolderLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

inline constexpr std::string_view kFolderBusyError = "folder is locked by another writer";

}  // namespace fv::files
