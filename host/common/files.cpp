/*
 * Reads, replaces and locks files with POSIX calls, turning errno values into messages for the
 * caller. Reads go through open_regular, which refuses folders, pipes and devices. Atomic writes
 * fill a temporary file beside the target and rename it into place, so a reader sees either the
 * old content or the new. Several files can instead be closed unflushed and then committed
 * together with fewer flushes. Temporary files left behind are recognised by their name and age,
 * and a folder lock lets cooperating writers take turns.
 */
#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>
#include <system_error>
#include <thread>

#include "common/unicode.h"

namespace fv::files {

std::string os_error(int error_number) {
    return std::system_category().message(error_number);
}

std::string os_error(const std::error_code& ec) {
    return ec.message();
}

namespace {

// Sole owner of a descriptor, closed on every way out of a scope. A negative value means there is
// nothing to close, which is also the state after release.
class Fd {
  public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

  private:
    int m_fd;
};

constexpr std::string_view kTempPrefix = ".fv-tmp-";
constexpr size_t kTempHexDigits = 20;

std::string temp_name() {
    static std::atomic<uint64_t> counter{0};
    // One generator per thread, so no lock is needed; the shared atomic counter also varies the
    // names.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char* digits = "0123456789abcdef";
    uint64_t high = rng() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    uint64_t low = rng();
    std::string out(kTempPrefix);
    for (size_t i = 0; i < kTempHexDigits; ++i) {
        // A 64-bit value holds 16 hex digits, so the first 16 come from high and the last 4 from
        // low.
        uint64_t& source = i < 16 ? high : low;
        out.push_back(digits[source & 0xf]);
        source >>= 4;
    }
    return out;
}

// Reads `fd` to its end, handing each chunk to `take`; stops at the first failure of either.
template <typename Take>
Status read_chunks(int fd, Take take) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error(errno));
        }
        if (n == 0) return {};
        // The view points into buffer, which the next read overwrites, so take must use or copy
        // the bytes before it returns.
        TRY(take(std::string_view(buffer, static_cast<size_t>(n))));
    }
}

}  // namespace

Status write_all(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error(errno));
        }
        // write may accept only part of the data; the loop goes on with the rest.
        p += n;
        left -= static_cast<size_t>(n);
    }
    return {};
}

Result<int> open_regular(const std::filesystem::path& path) {
    struct stat st {};
    // Checked before opening as well, because merely opening a device can have side effects.
    if (::stat(path.c_str(), &st) != 0) return fail(os_error(errno));
    if (S_ISDIR(st.st_mode)) return fail(os_error(EISDIR));
    if (!S_ISREG(st.st_mode)) return fail(std::string(kNotRegularError));
    // Non-blocking, in case a pipe took the file's place since the check; fstat tells.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(os_error(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Saved before close can change it. It is reported when fstat itself failed and st still
        // shows the regular file found earlier; otherwise the new type picks the message.
        int err = errno;
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return fail(os_error(EISDIR));
        return fail(S_ISREG(st.st_mode) ? os_error(err) : std::string(kNotRegularError));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Result<std::string> read_file(const std::filesystem::path& path) {
    auto opened = TRY(open_regular(path));
    Fd fd(opened);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(os_error(errno));
    if (static_cast<uint64_t>(st.st_size) > kMaxReadBytes) return fail(std::string(kTooLargeError));
    std::string out;
    // The size is only a hint for reserving memory: some files, such as those in /proc, report
    // zero and still have content.
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    TRY(read_chunks(fd.get(), [&out](std::string_view chunk) -> Status {
        // The file may grow while it is read.
        if (out.size() + chunk.size() > kMaxReadBytes) return fail(std::string(kTooLargeError));
        out.append(chunk);
        return {};
    }));
    return out;
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
    auto text = TRY(read_file(path));
    if (!unicode::is_valid_utf8(text)) return fail(std::string(unicode::kInvalidUtf8Error));
    return text;
}

// Overwrites in place, so a failure midway leaves the file incomplete. Use write_file_atomic where
// the old content must survive.
Status write_file(const std::filesystem::path& path, std::string_view data) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return fail(os_error(errno));
    TRY(write_all(fd.get(), data));
    // Closed by hand because close can report a delayed write error, which the destructor would
    // drop; release prevents a second close.
    if (::close(fd.release()) != 0) return fail(os_error(errno));
    return {};
}

Result<AtomicFile> AtomicFile::create(const std::filesystem::path& target) {
    std::filesystem::path path = target;
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) {
        // Renaming over a link would replace the link itself; write where it leads instead.
        char* real = ::realpath(path.c_str(), nullptr);
        if (real != nullptr) {
            path = real;
            std::free(real);
        }
    }
    // Looked up again, since path may now be the file a link led to.
    bool had_file = ::stat(path.c_str(), &old) == 0;
    if (had_file && S_ISDIR(old.st_mode)) return fail(os_error(EISDIR));
    // The rename would put a plain file in the place of a pipe or a device node.
    if (had_file && !S_ISREG(old.st_mode)) return fail(std::string(kNotRegularError));
    // The temporary file goes in the target's own folder because rename cannot cross file systems.
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::filesystem::path tmp;
    int raw = -1;
    for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
        tmp = dir / temp_name();
        // O_EXCL guarantees a new file. Only a name already taken is worth another attempt; other
        // errors end the loop at once.
        raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return fail(os_error(errno));
    }
    if (raw < 0) return fail(os_error(EEXIST));
    // A mode of -1 marks a target that did not exist, whose permissions then stay as open made
    // them.
    return AtomicFile(std::move(path), std::move(tmp), raw, had_file ? static_cast<int>(old.st_mode & 07777) : -1);
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : m_target(std::move(other.m_target)), m_temp(std::move(other.m_temp)), m_fd(other.m_fd), m_mode(other.m_mode) {
    // Emptied so that the moved-from object neither closes the descriptor nor deletes the file.
    other.m_fd = -1;
    other.m_temp.clear();
}

// Without a successful commit the temporary file is removed here, leaving the target as it was.
AtomicFile::~AtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
}

Status AtomicFile::commit() {
    if (m_mode >= 0) ::fchmod(m_fd, static_cast<mode_t>(m_mode));
    // Flushed before the rename, or a crash could leave the target's name on incomplete data.
    if (::fsync(m_fd) != 0) return fail(os_error(errno));
    int fd = m_fd;
    // Cleared before close, so that the destructor does not close the same number again if close
    // fails.
    m_fd = -1;
    if (::close(fd) != 0) return fail(os_error(errno));
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return fail(os_error(errno));
    m_temp.clear();
    return {};
}

// Leaves the flush and the rename to commit_together; m_temp stays set, so an abandoned file is
// still deleted.
Status AtomicFile::close_unflushed() {
    if (m_mode >= 0) ::fchmod(m_fd, static_cast<mode_t>(m_mode));
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) return fail(os_error(errno));
    return {};
}

// Flushes everything before the first rename, with one syncfs per file system in place of one
// fsync per file. The renames are not one atomic step: if one fails, earlier files are already
// replaced and the rest keep their old content.
Status commit_together(std::vector<AtomicFile>& files) {
    std::vector<dev_t> flushed;
    for (const AtomicFile& file : files) {
        struct stat st {};
        if (::stat(file.m_temp.c_str(), &st) != 0) return fail(os_error(errno));
        if (std::find(flushed.begin(), flushed.end(), st.st_dev) != flushed.end()) continue;
        int fd = ::open(file.m_temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(os_error(errno));
        int rc = ::syncfs(fd);
        // Kept because the close that follows may change errno.
        int error_number = errno;
        ::close(fd);
        if (rc != 0) return fail(os_error(error_number));
        flushed.push_back(st.st_dev);
    }
    for (AtomicFile& file : files) {
        if (::rename(file.m_temp.c_str(), file.m_target.c_str()) != 0) return fail(os_error(errno));
        file.m_temp.clear();
    }
    return {};
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view data) {
    auto file = TRY(AtomicFile::create(path));
    TRY(write_all(file.fd(), data));
    return file.commit();
}

Status copy_file_atomic(const std::filesystem::path& src, const std::filesystem::path& dest) {
    auto opened = TRY(open_regular(src));
    Fd in(opened);
    auto file = TRY(AtomicFile::create(dest));
    TRY(read_chunks(in.get(), [&file](std::string_view chunk) { return write_all(file.fd(), chunk); }));
    return file.commit();
}

Result<std::filesystem::path> real_path(const std::filesystem::path& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return fail(os_error(errno));
    std::filesystem::path out = real;
    std::free(real);
    return out;
}

// Compares text only, so both paths should be resolved first, as real_path does. The separator
// check keeps "/a/bc" out of "/a/b" while "/a/b/c" and "/a/b" itself are inside.
bool is_within(const std::filesystem::path& outer, const std::filesystem::path& inner) {
    const std::string& a = outer.native();
    const std::string& b = inner.native();
    if (b.size() < a.size() || b.compare(0, a.size(), a) != 0) return false;
    return b.size() == a.size() || a.back() == '/' || b[a.size()] == '/';
}

// Must match what temp_name builds, 8 prefix characters and 20 lowercase hex digits, because files
// with such names may be deleted.
bool is_temp_name(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempHexDigits || !name.starts_with(kTempPrefix)) return false;
    for (char c : name.substr(kTempPrefix.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

void remove_stale_temp_files(const std::filesystem::path& folder, int64_t min_age_seconds) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    time_t now = ::time(nullptr);
    while (dirent* entry = ::readdir(dir)) {
        if (!is_temp_name(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // A young file may belong to a write still in progress, so it is left alone.
        if (now - st.st_mtime < min_age_seconds) continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Tries at least once, even with zero patience. The lock is advisory and holds back only those who
// also take it.
Result<FolderLock> FolderLock::take(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return fail(os_error(errno));
    auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return FolderLock(fd.release());
        if (errno == EINTR) continue;
        // An error other than "busy", such as a file system without locks, counts as success with
        // no lock held.
        if (errno != EWOULDBLOCK) return FolderLock(-1);
        if (std::chrono::steady_clock::now() >= deadline) return fail(std::string(kFolderBusyError));
        // Waits run 200, 400, 800 microseconds and so on, up to 20 milliseconds.
        std::this_thread::sleep_for(pause);
        // The lock is held for one write; waiting longer each round keeps many waiters from spinning.
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

FolderLock::~FolderLock() {
    // Closing the descriptor is what releases the lock.
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace fv::files
