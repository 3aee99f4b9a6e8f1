/*
 * Reads a folder for import into a tree of MdEntry values. One FolderWalk is shared by the whole
 * recursion, so what it knows of folders already entered holds across all branches. A failed
 * listing at any depth ends the whole read with an error, while a document that cannot be read
 * stays in the result with empty content.
 */
#include "common/base64.h"
#include "common/files.h"
#include "common/folder_walk.h"
#include "common/paths.h"
#include "common/unicode.h"
#include "workspace/md_tree.h"

namespace fv::workspace {

namespace {

MdEntry read_file_entry(const std::filesystem::path& file, bool regular, std::string name, std::string kind) {
    MdEntry entry{std::move(name), false, std::move(kind), "", {}};
    // A pipe or a device named like a document would block the walk or never end: it counts as a
    // file that cannot be read.
    if (!regular) return entry;
    auto bytes = files::read_file(file);
    if (!bytes) return entry;
    if (entry.kind == "md") {
        // Text that is not valid UTF-8 keeps its entry but with empty content, so it looks the
        // same as an unreadable file.
        if (unicode::is_valid_utf8(*bytes)) entry.content = std::move(*bytes);
    } else {
        entry.content = base64::encode(*bytes);
    }
    return entry;
}

Result<std::vector<MdEntry>> read_folder(files::FolderWalk& walk, const std::filesystem::path& folder) {
    auto listed = TRY(walk.list(folder));
    std::vector<MdEntry> entries;
    for (const auto& found : listed) {
        std::string name = unicode::lossy_utf8(found.name);
        if (found.is_folder()) {
            if (!walk.enter(found)) continue;
            auto children = TRY(read_folder(walk, found.path));
            // A folder is kept even when no documents were found in it.
            entries.push_back({std::move(name), true, "md", "", std::move(children)});
            continue;
        }
        paths::Extension ext = paths::extension_of(found.name);
        if (!ext.present) continue;
        // Compared in lower case, so "Notes.MD" is read as Markdown too.
        std::string lower = unicode::to_lower(unicode::lossy_utf8(ext.text));
        if (lower == "md" || lower == "markdown") {
            entries.push_back(read_file_entry(found.path, found.is_regular(), std::move(name), "md"));
        } else if (lower == "docx" || lower == "pdf") {
            entries.push_back(read_file_entry(found.path, found.is_regular(), std::move(name), lower));
        }
    }
    return entries;
}

}  // namespace

Result<std::vector<MdEntry>> read_md_tree(const std::filesystem::path& dir) {
    files::FolderWalk walk(files::FolderWalk::Order::Bytes);
    return read_folder(walk, dir);
}

}  // namespace fv::workspace
