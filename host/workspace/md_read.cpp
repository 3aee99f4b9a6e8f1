#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/base64.h"
#include "common/files.h"
#include "common/folder_walk.h"
#include "common/paths.h"
#include "common/unicode.h"
#include "workspace/md_tree.h"

namespace fv::workspace {

namespace {

// The whole tree travels as one reply, which the host and then the web view hold several times
// over (file bytes, Base64, JSON text, the reply buffer, the parsed result). Folders of real
// documents stay far below these; a folder holding a huge file, or a link to half the disk, would
// otherwise cost gigabytes and minutes before anything could be shown.
constexpr uint64_t kMaxDocumentBytes = 128ull << 20;  // one file's content as sent
constexpr uint64_t kMaxTreeBytes = 256ull << 20;      // the whole reply
constexpr std::string_view kTreeTooLarge = "too much to import at once: over 256 MiB of documents";
// What an entry costs in the reply besides its name and content: the member names and punctuation.
constexpr uint64_t kEntryOverhead = 64;
// Images come along for the Markdown that links them, and a folder of documents may hold many that
// none does: they have bounds of their own, and an image over them comes without content (its link
// stays a link) instead of failing the import of the documents.
constexpr uint64_t kMaxImageBytes = 16ull << 20;    // one image, as read
constexpr uint64_t kMaxImagesBase64 = 64ull << 20;  // all images, as sent

bool is_image_extension(const std::string& lower) {
    for (const char* ext : {"png", "jpg", "jpeg", "gif", "webp", "svg", "avif", "bmp"})
        if (lower == ext) return true;
    return false;
}

uint64_t base64_size(uint64_t bytes) {
    return (bytes + 2) / 3 * 4;
}

struct Reading {
    files::FolderWalk walk{files::FolderWalk::Order::Bytes};
    std::filesystem::path root;  // the chosen folder, resolved: links may lead only below it
    uint64_t reply = 0;          // the reply's size so far
    uint64_t images = 0;         // the Base64 of the images so far, apart from `reply`

    Status count(uint64_t bytes) {
        reply += bytes;
        if (reply > kMaxTreeBytes) return fail(std::string(kTreeTooLarge));
        return {};
    }
};

std::string too_large(const std::string& rel) {
    return "too large to import: " + rel;
}

struct Bytes {
    bool read = false;
    bool too_large = false;
    std::string data;
};

// The file's bytes, read only when there are at most `max` of them: a file is never read whole
// just to be refused.
Bytes read_at_most(const std::filesystem::path& file, uint64_t max) {
    Bytes out;
    auto opened = files::open_regular(file);
    if (!opened) return out;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{*opened};
    struct stat st {};
    if (::fstat(closer.fd, &st) != 0) return out;
    if (static_cast<uint64_t>(st.st_size) > max) {
        out.too_large = true;
        return out;
    }
    out.data.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(closer.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.data.clear();
            return out;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (out.data.size() + static_cast<size_t>(n) > max) {
            out.data = {};
            out.too_large = true;
            return out;
        }
        out.data.append(buffer, static_cast<size_t>(n));
    }
    out.read = true;
    return out;
}

MdEntry read_image_entry(Reading& reading, const files::FolderEntry& found, std::string name) {
    MdEntry entry{std::move(name), false, "image", "", {}};
    if (!found.is_regular()) return entry;
    auto size = static_cast<uint64_t>(found.target.st_size);
    if (size > kMaxImageBytes || reading.images + base64_size(size) > kMaxImagesBase64) return entry;
    auto bytes = read_at_most(found.path, kMaxImageBytes);
    if (!bytes.read || reading.images + base64_size(bytes.data.size()) > kMaxImagesBase64) return entry;
    reading.images += base64_size(bytes.data.size());
    entry.content = base64::encode(bytes.data);
    return entry;
}

Result<MdEntry> read_file_entry(Reading& reading, const files::FolderEntry& found, const std::string& rel,
                                std::string name, std::string kind) {
    MdEntry entry{std::move(name), false, std::move(kind), "", {}};
    // A pipe or a device named like a document would block the walk or never end: it counts as a
    // file that cannot be read.
    if (!found.is_regular()) return entry;
    bool text = entry.kind == "md";
    auto size = static_cast<uint64_t>(found.target.st_size);
    uint64_t expected = text ? size : base64_size(size);
    if (expected > kMaxDocumentBytes) return fail(too_large(rel));
    if (reading.reply + expected > kMaxTreeBytes) return fail(std::string(kTreeTooLarge));

    auto bytes = read_at_most(found.path, text ? kMaxDocumentBytes : kMaxDocumentBytes / 4 * 3);
    if (bytes.too_large) return fail(too_large(rel));
    if (!bytes.read) return entry;
    if (text) {
        if (!unicode::is_valid_utf8(bytes.data)) return entry;
        if (escaped_size(bytes.data) > kMaxDocumentBytes) return fail(too_large(rel));
        entry.content = std::move(bytes.data);
        TRY(reading.count(escaped_size(entry.content)));
    } else {
        TRY(reading.count(base64_size(bytes.data.size())));
        entry.content = base64::encode(bytes.data);
    }
    return entry;
}

// Whether the walk takes `found` at all. A link to a folder is never followed: one leading out of
// the chosen folder would pull in whatever it leads to (a link to /usr, thousands of documents),
// and one leading to a folder inside is read under that folder's own name anyway. A link to a file
// is read as the file while it stays inside the chosen folder.
bool taken(const Reading& reading, const files::FolderEntry& found) {
    if (!found.is_link) return true;
    if (found.is_folder()) return false;
    auto target = files::real_path(found.path);
    // A dangling link is listed like a file that cannot be read.
    return !target || files::is_within(reading.root, *target);
}

Result<std::vector<MdEntry>> read_folder(Reading& reading, const std::filesystem::path& folder,
                                         const std::string& relative) {
    auto listed = TRY(reading.walk.list(folder));
    std::vector<MdEntry> entries;
    for (const auto& found : listed) {
        if (!taken(reading, found)) continue;
        std::string name = unicode::lossy_utf8(found.name);
        std::string rel = relative.empty() ? name : relative + "/" + name;
        if (found.is_folder()) {
            if (!reading.walk.enter(found)) continue;
            TRY(reading.count(kEntryOverhead + escaped_size(name)));
            auto children = TRY(read_folder(reading, found.path, rel));
            entries.push_back({std::move(name), true, "md", "", std::move(children)});
            continue;
        }
        paths::Extension ext = paths::extension_of(found.name);
        if (!ext.present) continue;
        std::string lower = unicode::to_lower(unicode::lossy_utf8(ext.text));
        if (lower == "markdown") lower = "md";
        bool image = is_image_extension(lower);
        if (!image && lower != "md" && lower != "docx" && lower != "pdf") continue;
        TRY(reading.count(kEntryOverhead + escaped_size(name)));
        if (image) {
            entries.push_back(read_image_entry(reading, found, std::move(name)));
            continue;
        }
        entries.push_back(TRY(read_file_entry(reading, found, rel, std::move(name), lower)));
    }
    return entries;
}

}  // namespace

Result<std::vector<MdEntry>> read_md_tree(const std::filesystem::path& dir) {
    Reading reading;
    reading.root = TRY(files::real_path(dir));
    return read_folder(reading, dir, "");
}

}  // namespace fv::workspace
