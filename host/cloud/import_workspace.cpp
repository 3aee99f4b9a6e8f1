/*
 * Unpacks a zip archive into a new folder under a given parent and returns that folder's path.
 * import_workspace picks a free name, opens the archive through Archive and walks the entries in
 * stored order, creating folders as needed and streaming file contents through one shared buffer.
 * Entries whose names hold a NUL or are refused by is_enclosed_name are skipped, while any other
 * failure ends the import. libzip's error codes become user-facing text in zip_error_text.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "cloud/archive.h"
#include "cloud/archive_names.h"
#include "cloud/zip_raw_names.h"
#include "common/files.h"

namespace fv::cloud {

namespace {

constexpr size_t kCopyBuffer = 256 * 1024;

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
            // With a system error at hand its text is returned alone, without the "invalid Zip
            // archive" prefix, since the archive may be fine. Without one, the library's own text
            // is used below.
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
    // For zlib's code -3 the pieces join up as "invalid Zip archive: Zlib error: data error".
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

// Owns an open libzip handle, plus the entry names as read straight from the file when that scan
// succeeded and agrees with libzip on the number of entries.
class Archive {
  public:
    static Result<Archive> open(const std::filesystem::path& path);
    // The source is left with a null handle, so its destructor does not discard the archive a
    // second time.
    Archive(Archive&& other) noexcept
        : m_zip(std::exchange(other.m_zip, nullptr)), m_raw_names(std::move(other.m_raw_names)) {}
    ~Archive() {
        // Closes the archive without writing anything back; the import just reads.
        if (m_zip != nullptr) zip_discard(m_zip);
    }
    zip_t* get() const { return m_zip; }
    // Whether the stored name of entry `index` holds a NUL, which the reader's own name hides.
    bool name_has_nul(zip_uint64_t index, const char* raw) const;

  private:
    Archive(zip_t* zip, std::optional<std::vector<std::string>> raw) : m_zip(zip), m_raw_names(std::move(raw)) {}
    zip_t* m_zip;
    std::optional<std::vector<std::string>> m_raw_names;
};

// The raw names are read before zip_fdopen, because on success libzip takes over `fd` and it must
// not be used or closed here any more. On failure it still belongs to this function, which closes
// it.
Result<Archive> Archive::open(const std::filesystem::path& path) {
    // A pipe or a device given as the archive would block the import or never end.
    auto opened = files::open_regular(path);
    if (!opened) return std::unexpected(opened.error());
    int fd = *opened;
    auto raw = read_raw_entry_names(fd);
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
    // Names are matched to entries by index, so a scan with a different count is dropped as a
    // whole.
    if (raw && raw->size() != static_cast<size_t>(zip_get_num_entries(zip, 0))) raw.reset();
    return Archive(zip, std::move(raw));
}

// A stored name of "a", NUL, "b" is compared as "a b" with what libzip reports; if they match, the
// answer is true. Without a usable scan, or when the names differ, it is false.
bool Archive::name_has_nul(zip_uint64_t index, const char* raw) const {
    if (!m_raw_names || index >= m_raw_names->size()) return false;
    const std::string& stored = (*m_raw_names)[index];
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
    // The usual case, a folder that is already there, costs one call. stat follows links, so a
    // link to a folder counts as a folder.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        std::string prefix = path.substr(0, pos);
        if (prefix.empty() || prefix.back() == '/') continue;
        if (::mkdir(prefix.c_str(), 0777) == 0) continue;
        // Saved at once, since the stat call on the next line can overwrite errno.
        int error = errno;
        if (error == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return fail(files::os_error(error));
    }
    return {};
}

// write may take fewer bytes than offered, so the loop carries on from where it stopped; a call
// interrupted by a signal is repeated.
Status write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(files::os_error(errno));
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return {};
}

// Copies in pieces of at most the buffer's size, so a large entry is not held in memory. O_TRUNC
// means that when two entries share a name, the later one's content replaces the earlier one's.
Status copy_entry(zip_file_t* entry, const std::string& out_path, std::vector<char>& buffer) {
    int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(files::os_error(errno));
    Status result;
    for (;;) {
        zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        // Damaged data also shows up here: libzip checks the CRC as it reaches the end of the
        // entry and reports a mismatch as a failed read.
        if (n < 0) {
            result = fail(zip_error_text(zip_file_get_error(entry)));
            break;
        }
        if (n == 0) break;
        if (auto ok = write_all(fd, buffer.data(), static_cast<size_t>(n)); !ok) {
            result = ok;
            break;
        }
    }
    // Some write errors surface at close, so its result counts, but it does not replace an earlier
    // error.
    if (::close(fd) != 0 && result) result = fail(files::os_error(errno));
    return result;
}

std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// parent/base, else parent/base-1, base-2, ...: the first name nothing exists at (a dangling link
// counts as something).
std::filesystem::path pick_target(const std::filesystem::path& parent, const std::string& base) {
    std::filesystem::path candidate = parent / base;
    struct stat st {};
    // With "site" and "site-1" taken, the result is "site-2". lstat failing for any reason ends
    // the search, so a missing parent gives the plain name, and create_directories then makes
    // both.
    for (uint64_t n = 1; ::lstat(candidate.c_str(), &st) == 0; ++n) {
        candidate = parent / (base + "-" + std::to_string(n));
    }
    return candidate;
}

}  // namespace

Result<std::string> import_workspace(const std::filesystem::path& zip_path, const std::filesystem::path& parent) {
    std::filesystem::path target = pick_target(parent, archive_base_name(zip_path));
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    if (ec) return fail(files::os_error(ec));

    auto archive = Archive::open(zip_path);
    if (!archive) return std::unexpected(archive.error());

    const std::string root = target.string();
    std::vector<char> buffer(kCopyBuffer);
    std::string last_parent;  // entries come grouped by folder; skip re-creating the same one
    zip_int64_t count = zip_get_num_entries(archive->get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        // Opened before the name is looked at, so an entry libzip cannot open, such as an
        // encrypted one, ends the import even if its name would have been skipped.
        zip_file_t* entry = zip_fopen_index(archive->get(), index, 0);
        if (entry == nullptr) return fail(zip_error_text(zip_get_error(archive->get())));
        // Closes the entry on each way out of the loop body, including `continue` and the error
        // returns, and before the archive itself is discarded.
        struct Closer {
            zip_file_t* file;
            ~Closer() { zip_fclose(file); }
        } closer{entry};

        const char* shown = zip_get_name(archive->get(), index, 0);
        // The raw form is there for name_has_nul, which compares it with the stored bytes; `shown`
        // is what the output path is built from.
        const char* raw = zip_get_name(archive->get(), index, ZIP_FL_ENC_RAW);
        if (shown == nullptr || raw == nullptr) return fail(zip_error_text(zip_get_error(archive->get())));
        std::string_view name = shown;
        // Must come before the path is built, because the name is appended to the root as it
        // stands. Such an entry is passed over and the rest of the archive is still imported.
        if (archive->name_has_nul(index, raw) || !is_enclosed_name(name)) continue;

        std::string out_path = root + "/" + std::string(name);
        if (is_directory_entry(name)) {
            if (auto ok = make_dirs(out_path); !ok) return std::unexpected(ok.error());
            continue;
        }
        std::string folder = parent_of(out_path);
        // For "src/a.c" followed by "src/b.c", the folder is made once. Entries in another order
        // still work, at the cost of repeated checks.
        if (folder != last_parent) {
            if (auto ok = make_dirs(folder); !ok) return std::unexpected(ok.error());
            last_parent = folder;
        }
        if (auto ok = copy_entry(entry, out_path, buffer); !ok) return std::unexpected(ok.error());
    }
    // The folder on disk keeps its exact bytes; the returned text is a UTF-8 rendering and may
    // differ when the path is not valid UTF-8.
    return utf8_lossy(root);
}

}  // namespace fv::cloud
