#include "workspace/md_tree.h"

namespace fv::workspace {

Result<std::vector<ExportFile>> export_files_from_value(const json::Value& value) {
    if (!value.is_array()) return fail(json::invalid_type(value, "a sequence"));
    std::vector<ExportFile> files;
    files.reserve(value.items.size());
    for (const auto& item : value.items) {
        if (!item.is_object()) return fail(json::invalid_type(item, "struct ExportFile"));
        const json::Value* rel = item.find("rel_path");
        const json::Value* content = item.find("content");
        if (rel == nullptr) return fail("missing field `rel_path`" + json::at(item.end));
        if (content == nullptr) return fail("missing field `content`" + json::at(item.end));
        auto rel_text = json::as_string(*rel);
        if (!rel_text) return std::unexpected(rel_text.error());
        auto content_text = json::as_string(*content);
        if (!content_text) return std::unexpected(content_text.error());
        files.push_back({std::move(*rel_text), std::move(*content_text)});
    }
    return files;
}

}  // namespace fv::workspace
