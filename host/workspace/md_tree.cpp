#include "workspace/md_tree.h"

#include <algorithm>

#include "common/base64.h"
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
        std::optional<std::string> encoding;
        if (auto given = item.find("encoding")) {
            encoding = TRY(json::as_string(*given));
            if (*encoding != "base64") return fail("unknown file encoding: " + *encoding);
            auto bytes = base64::decode(content_text);
            if (!bytes) return fail("content is not base64: " + rel_text);
            content_text = std::move(*bytes);
        }
        files.push_back({std::move(rel_text), std::move(content_text), std::move(encoding)});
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

uint64_t escaped_size(std::string_view text) {
    uint64_t size = text.size();
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
            size += 1;
        } else if (c < 0x20) {
            size += 5;
        }
    }
    return size;
}

std::string md_entries_to_json(std::vector<MdEntry> entries) {
    // The reply may run to hundreds of megabytes: its size is worked out first so that the text is
    // allocated once (grown step by step, it would briefly be held twice), and each content is let
    // go as soon as it is written, so the tree and its text are not both held whole.
    auto size = [](const std::vector<MdEntry>& list, auto& self) -> size_t {
        size_t total = 2;
        for (const auto& entry : list) {
            total += 64 + escaped_size(entry.name) + escaped_size(entry.kind) + escaped_size(entry.content) +
                     self(entry.children, self);
        }
        return total;
    };
    std::string out;
    out.reserve(size(entries, size));
    auto write = [&out](std::vector<MdEntry>& list, auto& self) -> void {
        out += '[';
        for (size_t i = 0; i < list.size(); ++i) {
            MdEntry& entry = list[i];
            out += i == 0 ? "{\"name\":" : ",{\"name\":";
            json::write_string(out, entry.name);
            out += entry.is_dir ? ",\"is_dir\":true,\"kind\":" : ",\"is_dir\":false,\"kind\":";
            json::write_string(out, entry.kind);
            out += ",\"content\":";
            json::write_string(out, entry.content);
            entry.content = {};
            out += ",\"children\":";
            self(entry.children, self);
            out += '}';
        }
        out += ']';
    };
    write(entries, write);
    return out;
}

}  // namespace fv::workspace
