/*
 * Writes a Markdown export to disk and turns import entries into JSON. The export list is read
 * from JSON in one go, so one malformed item yields no list at all. `export_tree` then works in
 * two steps: each file's content goes to a replacement file, and the finished replacements are
 * committed together at the end.
 */
#include "workspace/md_tree.h"

#include <algorithm>

#include "common/files.h"
#include "workspace/assets.h"
#include "workspace/paths.h"

namespace fv::workspace {

Result<std::vector<ExportFile>> export_files_from_value(const json::Value& value) {
    if (!value.is_array()) return fail(json::invalid_type(value, "a sequence"));
    std::vector<ExportFile> files;
    files.reserve(value.size());
    for (const auto& item : value.items()) {
        if (!item.is_object()) return fail(json::invalid_type(item, "struct ExportFile"));
        auto rel = item.find("rel_path");
        auto content = item.find("content");
        if (!rel) return fail("missing field `rel_path`" + json::at(item.end()));
        if (!content) return fail("missing field `content`" + json::at(item.end()));
        auto rel_text = TRY(json::as_string(*rel));
        auto content_text = TRY(json::as_string(*content));
        files.push_back({std::move(rel_text), std::move(content_text)});
    }
    return files;
}

Status export_tree(const std::filesystem::path& dir, const std::vector<ExportFile>& files) {
    // One flush for the whole folder rather than one per file: flushing each of a thousand pages on
    // its own took seconds.
    std::vector<files::AtomicFile> written;
    written.reserve(files.size());
    auto write = [&](const ExportFile& file) -> Status {
        std::string rel = file.rel_path;
        // Done before the path is checked, so that "notes\a.md" is checked and split as
        // "notes/a.md".
        std::replace(rel.begin(), rel.end(), '\\', '/');
        auto target = TRY(join_relative(dir, rel));
        TRY(create_parent_folder(target));
        auto replacement = TRY(files::AtomicFile::create(target));
        TRY(files::write_all(replacement.fd(), file.content));
        TRY(replacement.close_unflushed());
        // Only a file that was written and closed without error gets here, so a partial one is not
        // committed.
        written.push_back(std::move(replacement));
        return {};
    };
    Status status;
    for (const auto& file : files) {
        status = write(file);
        if (!status) break;
    }
    // The files before a refused one are still written, as they were when each was committed alone.
    TRY(files::commit_together(written));
    // An error from the commit has already been returned above; otherwise this is the error of the
    // refused file, or success.
    return status;
}

std::string md_entries_to_json(const std::vector<MdEntry>& entries) {
    json::Writer out(json::Writer::Style::Compact);
    // A lambda cannot call itself by name, so it is handed itself as `self`; the recursion goes as
    // deep as the entries nest.
    auto write = [&out](const std::vector<MdEntry>& list, auto& self) -> void {
        out.begin_array();
        for (const auto& entry : list) {
            out.begin_object();
            out.key("name");
            out.string(entry.name);
            out.key("is_dir");
            out.boolean(entry.is_dir);
            out.key("kind");
            out.string(entry.kind);
            out.key("content");
            out.string(entry.content);
            out.key("children");
            self(entry.children, self);
            out.end_object();
        }
        out.end_array();
    };
    write(entries, write);
    return out.take();
}

}  // namespace fv::workspace
