#include "workspace/manifest.h"

#include <array>

namespace fv::workspace {

namespace {

using json::Value;

// Walks an object's members once, checking for duplicates among the names a reader knows;
// unknown members are skipped, as the format promises.
template <size_t N>
Result<std::array<const Value*, N>> collect(const Value& object, const std::array<std::string_view, N>& names,
                                            std::string_view expected) {
    if (!object.is_object()) return fail(json::invalid_type(object, expected));
    std::array<const Value*, N> found{};
    for (const auto& [key, value] : object.members) {
        for (size_t i = 0; i < N; ++i) {
            if (key != names[i]) continue;
            if (found[i] != nullptr) {
                return fail("duplicate field `" + key + "`" + json::at(value.begin));
            }
            found[i] = &value;
        }
    }
    return found;
}

std::unexpected<std::string> missing(std::string_view name, const Value& object) {
    return fail("missing field `" + std::string(name) + "`" + json::at(object.end));
}

Result<std::optional<std::string>> optional_string(const Value* value) {
    if (value == nullptr || value->is_null()) return std::optional<std::string>{};
    auto s = json::as_string(*value);
    if (!s) return std::unexpected(s.error());
    return std::optional<std::string>(std::move(*s));
}

Result<PageNode> read_node(const Value& object, int depth);

Result<std::vector<PageNode>> read_nodes(const Value& array, int depth) {
    if (!array.is_array()) return fail(json::invalid_type(array, "a sequence"));
    std::vector<PageNode> nodes;
    nodes.reserve(array.items.size());
    for (const auto& item : array.items) {
        auto node = read_node(item, depth + 1);
        if (!node) return std::unexpected(node.error());
        nodes.push_back(std::move(*node));
    }
    return nodes;
}

Result<PageNode> read_node(const Value& object, int depth) {
    static constexpr std::array<std::string_view, 7> names{"id", "title", "kind", "icon", "cover", "tags", "children"};
    auto found = collect(object, names, "struct PageNode");
    if (!found) return std::unexpected(found.error());
    auto [id, title, kind, icon, cover, tags, children] = *found;
    PageNode node;
    if (id == nullptr) return missing("id", object);
    if (title == nullptr) return missing("title", object);
    auto id_text = json::as_string(*id);
    if (!id_text) return std::unexpected(id_text.error());
    node.id = std::move(*id_text);
    auto title_text = json::as_string(*title);
    if (!title_text) return std::unexpected(title_text.error());
    node.title = std::move(*title_text);
    if (kind != nullptr) {
        auto k = json::as_string(*kind);
        if (!k) return std::unexpected(k.error());
        node.kind = std::move(*k);
    }
    auto icon_text = optional_string(icon);
    if (!icon_text) return std::unexpected(icon_text.error());
    node.icon = std::move(*icon_text);
    auto cover_text = optional_string(cover);
    if (!cover_text) return std::unexpected(cover_text.error());
    node.cover = std::move(*cover_text);
    if (tags != nullptr) {
        auto t = json::as_string_array(*tags);
        if (!t) return std::unexpected(t.error());
        node.tags = std::move(*t);
    }
    if (children != nullptr) {
        auto c = read_nodes(*children, depth);
        if (!c) return std::unexpected(c.error());
        node.children = std::move(*c);
    }
    return node;
}

Result<TrashEntry> read_trash_entry(const Value& object) {
    static constexpr std::array<std::string_view, 4> names{"node", "parentId", "index", "deletedAt"};
    auto found = collect(object, names, "struct TrashEntry");
    if (!found) return std::unexpected(found.error());
    auto [node, parent_id, index, deleted_at] = *found;
    if (node == nullptr) return missing("node", object);
    if (index == nullptr) return missing("index", object);
    if (deleted_at == nullptr) return missing("deletedAt", object);
    TrashEntry entry;
    auto n = read_node(*node, 0);
    if (!n) return std::unexpected(n.error());
    entry.node = std::move(*n);
    auto parent = optional_string(parent_id);
    if (!parent) return std::unexpected(parent.error());
    entry.parent_id = std::move(*parent);
    auto i = json::as_u64(*index);
    if (!i) return std::unexpected(i.error());
    entry.index = *i;
    auto d = json::as_u64(*deleted_at);
    if (!d) return std::unexpected(d.error());
    entry.deleted_at = *d;
    return entry;
}

void write_node(json::Writer& w, const PageNode& node) {
    w.begin_object();
    w.key("id");
    w.string(node.id);
    w.key("title");
    w.string(node.title);
    w.key("kind");
    w.string(node.kind);
    if (node.icon) {
        w.key("icon");
        w.string(*node.icon);
    }
    if (node.cover) {
        w.key("cover");
        w.string(*node.cover);
    }
    if (!node.tags.empty()) {
        w.key("tags");
        w.begin_array();
        for (const auto& tag : node.tags) w.string(tag);
        w.end_array();
    }
    w.key("children");
    w.begin_array();
    for (const auto& child : node.children) write_node(w, child);
    w.end_array();
    w.end_object();
}

std::string write_manifest(const Manifest& manifest, json::Writer::Style style) {
    json::Writer w(style);
    w.begin_object();
    w.key("version");
    w.number(manifest.version);
    w.key("pages");
    w.begin_array();
    for (const auto& node : manifest.pages) write_node(w, node);
    w.end_array();
    if (!manifest.trash.empty()) {
        w.key("trash");
        w.begin_array();
        for (const auto& entry : manifest.trash) {
            w.begin_object();
            w.key("node");
            write_node(w, entry.node);
            w.key("parentId");
            if (entry.parent_id) {
                w.string(*entry.parent_id);
            } else {
                w.null();
            }
            w.key("index");
            w.number(entry.index);
            w.key("deletedAt");
            w.number(entry.deleted_at);
            w.end_object();
        }
        w.end_array();
    }
    if (manifest.min_app_version) {
        w.key("minAppVersion");
        w.string(*manifest.min_app_version);
    }
    w.end_object();
    return w.take();
}

}  // namespace

Result<Manifest> manifest_from_value(const Value& value) {
    static constexpr std::array<std::string_view, 4> names{"version", "pages", "trash", "minAppVersion"};
    auto found = collect(value, names, "struct Manifest");
    if (!found) return std::unexpected(found.error());
    auto [version, pages, trash, min_app_version] = *found;
    if (version == nullptr) return missing("version", value);
    if (pages == nullptr) return missing("pages", value);
    Manifest manifest;
    auto v = json::as_u32(*version);
    if (!v) return std::unexpected(v.error());
    manifest.version = *v;
    auto p = read_nodes(*pages, 0);
    if (!p) return std::unexpected(p.error());
    manifest.pages = std::move(*p);
    if (trash != nullptr) {
        if (!trash->is_array()) return fail(json::invalid_type(*trash, "a sequence"));
        manifest.trash.reserve(trash->items.size());
        for (const auto& item : trash->items) {
            auto entry = read_trash_entry(item);
            if (!entry) return std::unexpected(entry.error());
            manifest.trash.push_back(std::move(*entry));
        }
    }
    auto min = optional_string(min_app_version);
    if (!min) return std::unexpected(min.error());
    manifest.min_app_version = std::move(*min);
    return manifest;
}

Result<Manifest> parse_manifest(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return std::unexpected(value.error());
    return manifest_from_value(*value);
}

std::string manifest_to_pretty_json(const Manifest& manifest) {
    return write_manifest(manifest, json::Writer::Style::Pretty);
}

std::string manifest_to_compact_json(const Manifest& manifest) {
    return write_manifest(manifest, json::Writer::Style::Compact);
}

}  // namespace fv::workspace
