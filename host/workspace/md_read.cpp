#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>

#include "common/base64.h"
#include "common/files.h"
#include "common/json.h"
#include "common/unicode.h"
#include "workspace/md_tree.h"
#include "workspace/paths.h"

namespace fv::workspace {

namespace {

struct FolderIdentity {
    dev_t device;
    ino_t inode;
    auto operator<=>(const FolderIdentity&) const = default;
};

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The names in the folder, without "." and "..". An entry the listing cannot produce is dropped;
// whatever came before it is kept.
Result<std::vector<std::string>> list_names(const std::filesystem::path& folder, FolderIdentity& identity) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return fail(files::os_error(errno));
    struct stat st {};
    if (::fstat(::dirfd(dir.get()), &st) != 0) return fail(files::os_error(errno));
    identity = {st.st_dev, st.st_ino};
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) break;
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    // Byte order: the same on every machine, whatever the user's locale.
    std::sort(names.begin(), names.end());
    return names;
}

MdEntry read_file_entry(const std::filesystem::path& file, bool regular, std::string name, std::string kind) {
    MdEntry entry{std::move(name), false, std::move(kind), "", {}};
    // A pipe or a device named like a document would block the walk or never end: it counts as a
    // file that cannot be read.
    if (!regular) return entry;
    auto bytes = files::read_file(file);
    if (!bytes) return entry;
    if (entry.kind == "md") {
        if (json::is_valid_utf8(*bytes)) entry.content = std::move(*bytes);
    } else {
        entry.content = base64::encode(*bytes);
    }
    return entry;
}

// `seen` holds every folder this walk has entered. A link back into one of them would make the walk
// endless, and links from many places to one folder would read it once per path (2^n for n levels
// of two links each), so a folder is read at its first place only and left out everywhere else.
Result<std::vector<MdEntry>> read_folder(const std::filesystem::path& folder, std::set<FolderIdentity>& seen) {
    FolderIdentity self{};
    auto names = list_names(folder, self);
    if (!names) return std::unexpected(names.error());
    seen.insert(self);
    std::vector<MdEntry> entries;
    for (const auto& raw_name : *names) {
        std::filesystem::path path = folder / raw_name;
        std::string name = unicode::lossy_utf8(raw_name);
        struct stat st {};
        bool found = ::stat(path.c_str(), &st) == 0;
        if (found && S_ISDIR(st.st_mode)) {
            FolderIdentity target{st.st_dev, st.st_ino};
            if (seen.contains(target)) continue;
            auto children = read_folder(path, seen);
            if (!children) return std::unexpected(children.error());
            entries.push_back({std::move(name), true, "md", "", std::move(*children)});
            continue;
        }
        Extension ext = extension_of(raw_name);
        if (!ext.present) continue;
        std::string lower = unicode::to_lower(unicode::lossy_utf8(ext.text));
        if (lower == "md" || lower == "markdown") {
            entries.push_back(read_file_entry(path, found && S_ISREG(st.st_mode), std::move(name), "md"));
        } else if (lower == "docx" || lower == "pdf") {
            entries.push_back(read_file_entry(path, found && S_ISREG(st.st_mode), std::move(name), lower));
        }
    }
    return entries;
}

}  // namespace

Result<std::vector<MdEntry>> read_md_tree(const std::filesystem::path& dir) {
    std::set<FolderIdentity> seen;
    return read_folder(dir, seen);
}

}  // namespace fv::workspace
