#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "cloud/archive/archive.h"
#include "cloud/archive/archive_names.h"
#include "cloud/archive/unpack_folder.h"
#include "cloud/archive/zip_directory.h"
#include "common/files.h"
#include "common/unicode.h"

namespace fv::cloud {

namespace {

constexpr size_t kCopyBuffer = 256 * 1024;
// Deflate itself cannot pass about 1032 to 1; an entry beyond 1000 to 1 is made to fill a disk,
// not to carry a workspace. Small entries may expand as they like.
constexpr uint64_t kMaxRatio = 1000;
constexpr uint64_t kRatioFloor = 1 << 20;
// Many entries each below those bounds still add up: 400 entries of a mebibyte of zeros make a
// 455 KB archive that writes 400 MiB. A whole workspace of text and images packs to a few times
// smaller at most; a hundred times over is an archive made to fill the disk.
constexpr uint64_t kMaxTotalRatio = 100;
constexpr uint64_t kTotalRatioFloor = 64ull << 20;

// The reader's codes sorted into the two families users see: a broken archive, or an archive
// using a feature this reader lacks. Operating-system failures keep their own text.
std::string zip_error_text(zip_error_t* error) {
    int code = zip_error_code_zip(error);
    switch (code) {
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_CLOSE:
        case ZIP_ER_WRITE:
            if (zip_error_code_system(error) != 0) return files::os_error(zip_error_code_system(error));
            break;
        default:
            break;
    }
    zip_error_t plain;
    zip_error_init_with_code(&plain, code);
    std::string text = zip_error_strerror(&plain);
    zip_error_fini(&plain);
    // A code without its detail prints as "Zlib error: "; give zlib's own words instead.
    if (text.ends_with(": ")) text.resize(text.size() - 2);
    if (code == ZIP_ER_ZLIB && zip_error_code_system(error) != 0) {
        text += std::string(": ") + zError(zip_error_code_system(error));
    }
    switch (code) {
        case ZIP_ER_COMPNOTSUPP:
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_MULTIDISK:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
        case ZIP_ER_OPNOTSUPP:
            return "unsupported Zip archive: " + text;
        case ZIP_ER_MEMORY:
            return text;
        default:
            return "invalid Zip archive: " + text;
    }
}

class Archive {
  public:
    static Result<Archive> open(const std::filesystem::path& path);
    Archive(Archive&& other) noexcept
        : m_zip(std::exchange(other.m_zip, nullptr)), m_raw(std::move(other.m_raw)), m_size(other.m_size) {}
    ~Archive() {
        if (m_zip != nullptr) zip_discard(m_zip);
    }
    zip_t* get() const { return m_zip; }
    // The central directory as stored, one record per entry of the reader.
    const std::vector<RawEntry>& raw() const { return m_raw; }
    // The archive file's size in bytes.
    uint64_t size() const { return m_size; }
    // Whether the stored name of entry `index` holds a NUL, which the reader's own name hides.
    bool name_has_nul(zip_uint64_t index, const char* raw) const;

  private:
    Archive(zip_t* zip, std::vector<RawEntry> raw, uint64_t size) : m_zip(zip), m_raw(std::move(raw)), m_size(size) {}
    zip_t* m_zip;
    std::vector<RawEntry> m_raw;
    uint64_t m_size = 0;
};

Result<Archive> Archive::open(const std::filesystem::path& path) {
    // A pipe or a device given as the archive would block the import or never end.
    int fd = TRY(files::open_regular(path));
    struct stat st {};
    uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    auto raw = read_raw_entries(fd);
    int code = 0;
    zip_t* zip = zip_fdopen(fd, 0, &code);
    if (zip == nullptr) {
        ::close(fd);
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = zip_error_text(&error);
        zip_error_fini(&error);
        return fail(text);
    }
    // Without the stored directory, entries that share their data could not be told apart.
    if (!raw || raw->size() != static_cast<size_t>(zip_get_num_entries(zip, 0))) {
        zip_discard(zip);
        return fail("invalid Zip archive: the central directory cannot be read");
    }
    if (entries_overlap(*raw)) {
        zip_discard(zip);
        return fail("invalid Zip archive: entries share their data");
    }
    return Archive(zip, std::move(*raw), size);
}

bool Archive::name_has_nul(zip_uint64_t index, const char* raw) const {
    if (index >= m_raw.size()) return false;
    const std::string& stored = m_raw[index].name;
    if (stored.find('\0') == std::string::npos) return false;
    // Only trust the scan when it saw the same entry the reader did (NULs read as spaces there).
    std::string shown = stored;
    for (char& c : shown) {
        if (c == '\0') c = ' ';
    }
    return shown == raw;
}

// Creates `path` and its missing parents; an existing folder on the way is fine.
Status make_dirs(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        std::string prefix = path.substr(0, pos);
        if (prefix.empty() || prefix.back() == '/') continue;
        if (::mkdir(prefix.c_str(), 0777) == 0) continue;
        int error = errno;
        if (error == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return fail(files::os_error(error));
    }
    return {};
}

// Copies at most `limit` bytes, the size the directory declared and the space check counted.
Status copy_entry(zip_file_t* entry, const std::string& out_path, uint64_t limit, std::vector<char>& buffer) {
    int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(files::os_error(errno));
    Status result;
    uint64_t written = 0;
    for (;;) {
        zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0) {
            result = fail(zip_error_text(zip_file_get_error(entry)));
            break;
        }
        if (n == 0) break;
        written += static_cast<uint64_t>(n);
        if (written > limit) {
            result = fail("invalid Zip archive: an entry is larger than its declared size");
            break;
        }
        if (auto ok = files::write_all(fd, std::string_view(buffer.data(), static_cast<size_t>(n))); !ok) {
            result = ok;
            break;
        }
    }
    if (::close(fd) != 0 && result) result = fail(files::os_error(errno));
    return result;
}

std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// What an import writes: each entry that passes the name checks, in archive order.
struct Planned {
    zip_uint64_t index;
    std::string name;
    uint64_t size;
};

std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// Names every entry to write and refuses the archive when one of them, or all together, expand
// beyond reason.
Result<std::vector<Planned>> plan_entries(const Archive& archive) {
    std::vector<Planned> plan;
    uint64_t total = 0;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        const char* shown = zip_get_name(archive.get(), index, 0);
        const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        if (shown == nullptr || raw == nullptr) return fail(zip_error_text(zip_get_error(archive.get())));
        std::string_view name = shown;
        if (archive.name_has_nul(index, raw) || !is_enclosed_name(name)) continue;
        bool directory = is_directory_entry(name);
        if (!directory && !names_a_file(name)) continue;
        const RawEntry& stored = archive.raw()[index];
        uint64_t size = directory ? 0 : stored.size;
        if (size > kRatioFloor && size / kMaxRatio > stored.compressed_size) {
            return fail("archive entry " + std::string(name) + " expands more than " + std::to_string(kMaxRatio) +
                        " times");
        }
        plan.push_back({index, std::string(name), size});
        total += size;
    }
    if (total > kTotalRatioFloor && total / kMaxTotalRatio > archive.size()) {
        return fail("archive expands more than " + std::to_string(kMaxTotalRatio) + " times its size");
    }
    return plan;
}

// Every file takes whole blocks, and a folder or an empty file at least one.
Status check_free_space(const std::filesystem::path& parent, const std::vector<Planned>& plan) {
    struct statvfs fs {};
    if (::statvfs(parent.c_str(), &fs) != 0) return fail(files::os_error(errno));
    uint64_t block = fs.f_frsize > 0 ? fs.f_frsize : 4096;
    uint64_t needed = 0;
    for (const auto& entry : plan) needed += std::max<uint64_t>(1, (entry.size + block - 1) / block) * block;
    uint64_t free = static_cast<uint64_t>(fs.f_bavail) * block;
    if (needed > free) {
        return fail("not enough free space for the archive: it needs " + megabytes(needed) + ", " + megabytes(free) +
                    " are free");
    }
    return {};
}

Status unpack(const Archive& archive, const std::vector<Planned>& plan, const std::string& root) {
    std::vector<char> buffer(kCopyBuffer);
    std::string last_parent;  // entries come grouped by folder; skip re-creating the same one
    for (const auto& planned : plan) {
        std::string out_path = root + "/" + planned.name;
        if (is_directory_entry(planned.name)) {
            TRY(make_dirs(out_path));
            continue;
        }
        zip_file_t* entry = zip_fopen_index(archive.get(), planned.index, 0);
        if (entry == nullptr) return fail(zip_error_text(zip_get_error(archive.get())));
        struct Closer {
            zip_file_t* file;
            ~Closer() { zip_fclose(file); }
        } closer{entry};
        std::string folder = parent_of(out_path);
        if (folder != last_parent) {
            TRY(make_dirs(folder));
            last_parent = folder;
        }
        TRY(copy_entry(entry, out_path, planned.size, buffer));
    }
    return {};
}

}  // namespace

Result<std::string> import_workspace(const std::filesystem::path& zip_path, const std::filesystem::path& parent) {
    auto archive = TRY(Archive::open(zip_path));
    auto plan = TRY(plan_entries(archive));

    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return fail(files::os_error(ec));
    // What killed imports left behind counts against the free space, so it goes first.
    remove_stale_unpack_folders(parent);
    TRY(check_free_space(parent, plan));

    // Unpacked out of sight and renamed when complete: a failure, or a kill, never leaves a partial
    // workspace under the name the user looks for. The folder goes again if this does not finish.
    auto folder = TRY(UnpackFolder::create(parent, archive_base_name(zip_path)));
    TRY(unpack(archive, plan, folder.path().string()));
    auto target = TRY(folder.publish());
    return unicode::lossy_utf8(target.string());
}

}  // namespace fv::cloud
