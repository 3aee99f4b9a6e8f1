#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>

namespace fv::files {

std::string os_error(int error_number) { return std::system_category().message(error_number); }

std::string os_error(const std::error_code& ec) { return ec.message(); }

namespace {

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


std::string random_suffix() {
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char* digits = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t v = rng() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    std::string out;
    for (int i = 0; i < 10; ++i) {
        out.push_back(digits[v % 36]);
        v /= 36;
    }
    return out;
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
        p += n;
        left -= static_cast<size_t>(n);
    }
    return {};
}

Result<std::string> read_file(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return fail(os_error(errno));
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) return fail(os_error(errno));
    if (S_ISDIR(st.st_mode)) return fail(os_error(EISDIR));
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error(errno));
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

Status write_file(const std::filesystem::path& path, std::string_view data) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return fail(os_error(errno));
    if (auto ok = write_all(fd.get(), data); !ok) return ok;
    if (::close(fd.release()) != 0) return fail(os_error(errno));
    return {};
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view data) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    // A file that exists keeps its permission bits; a new one gets the usual 0666 less the umask.
    struct stat old{};
    bool had_file = ::stat(path.c_str(), &old) == 0;
    if (had_file && S_ISDIR(old.st_mode)) return fail(os_error(EISDIR));

    std::filesystem::path tmp;
    int raw = -1;
    for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
        tmp = dir / ("." + path.filename().string() + ".tmp-" + random_suffix());
        raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return fail(os_error(errno));
    }
    if (raw < 0) return fail(os_error(EEXIST));
    Fd fd(raw);
    auto discard = [&](int err) {
        ::unlink(tmp.c_str());
        return fail(os_error(err));
    };
    if (auto ok = write_all(fd.get(), data); !ok) {
        ::unlink(tmp.c_str());
        return ok;
    }
    if (had_file) ::fchmod(fd.get(), old.st_mode & 07777);
    if (::fsync(fd.get()) != 0) return discard(errno);
    if (::close(fd.release()) != 0) return discard(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return discard(errno);
    return {};
}

}  // namespace fv::files
