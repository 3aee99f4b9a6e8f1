/*
 * Turns manifest JSON into a Manifest and back. Reading goes from the parsed value through
 * `collect`, which picks the known members out of an object, to the reader for each type; writing
 * emits the members in a fixed order that both output styles share. Page trees are walked in both
 * directions with explicit stacks instead of recursion, so deep nesting uses heap memory and not
 * the call stack. The first error met ends the read and goes back to the caller, so no half-filled
 * Manifest is returned.
 */
#include "workspace/manifest.h"

#include <array>

namespace fv::workspace {

namespace {

using json::Value;
using Found = std::optional<Value>;

// Walks an object's members once, checking for duplicates among the names a reader knows;
// unknown members are skipped, as the format promises.
template <size_t N>
Result<std::array<Found, N>> collect(const Value& object, const std::array<std::string_view, N>& names,
                                     std::string_view expected) {
    if (!object.is_object()) return fail(json::invalid_type(object, expected));
    // Slots follow the order of `names`, so a caller's structured binding must list its variables
    // in that same order; swapping two names in one place alone would exchange their values
    // without an error here.
    std::array<Found, N> found{};
    for (const auto& [key, value] : object.members()) {
        for (size_t i = 0; i < N; ++i) {
            if (key != names[i]) continue;
            // A null value also fills its slot, so a null followed by a second value for the same
            // name is still a duplicate.
            if (found[i]) return fail("duplicate field `" + std::string(key) + "`" + json::at(value.begin()));
            found[i] = value;
        }
    }
    return found;
}

std::unexpected<std::string> missing(std::string_view name, const Value& object) {
    return fail("missing field `" + std::string(name) + "`" + json::at(object.end()));
}

// An absent member and an explicit null both come back as an empty optional, so the two cannot be
// told apart after reading.
Result<std::optional<std::string>> optional_string(const Found& value) {
    if (!value || value->is_null()) return std::optional<std::string>{};
    auto s = TRY(json::as_string(*value));
    return std::optional<std::string>(std::move(s));
}

// Reads a node's own members into `node` and returns its `children` array, still unread.
Result<Found> read_fields(const Value& object, PageNode& node) {
    static constexpr std::array<std::string_view, 7> names{"id", "title", "kind", "icon", "cover", "tags", "children"};
    auto [id, title, kind, icon, cover, tags, children] = TRY(collect(object, names, "struct PageNode"));
    if (!id) return missing("id", object);
    if (!title) return missing("title", object);
    node.id = TRY(json::as_string(*id));
    node.title = TRY(json::as_string(*title));
    if (kind) {
        node.kind = TRY(json::as_string(*kind));
    }
    node.icon = TRY(optional_string(icon));
    node.cover = TRY(optional_string(cover));
    if (tags) {
        node.tags = TRY(json::as_string_array(*tags));
    }
    // Checked here because the loop in `read_nodes` asks for the size and items without checking
    // again. A null `children` is refused too, while an absent one passes as no children.
    if (children && !children->is_array()) return fail(json::invalid_type(*children, "a sequence"));
    return children;
}

// Reads a list of nodes `levels_above` levels below the top, depth first, with a stack of our own:
// each list is reserved at its full length first, so the nodes being filled never move.
Result<std::vector<PageNode>> read_nodes(const Value& array, size_t levels_above) {
    if (!array.is_array()) return fail(json::invalid_type(array, "a sequence"));
    struct Open {
        json::Range<Value>::iterator next;
        std::vector<PageNode>* out;
    };
    std::vector<PageNode> top;
    top.reserve(array.size());
    std::vector<Open> open{{array.items().begin(), &top}};
    while (!open.empty()) {
        if (open.back().next == json::Range<Value>::iterator()) {
            open.pop_back();
            continue;
        }
        // Stepping forward before descending lets the walk resume at the next sibling once the
        // children are done.
        Value item = *open.back().next++;
        // The stack holds one entry per level being read, so its size plus `levels_above` is the
        // level of this item. A top-level page has 1 + 0 = 1; level 1000 still passes, and level
        // 1001 fails before a node is made for it.
        if (open.size() + levels_above > kMaxTreeDepth) {
            return fail("page tree deeper than " + std::to_string(kMaxTreeDepth) + " levels" + json::at(item.begin()));
        }
        PageNode& node = open.back().out->emplace_back();
        auto children = TRY(read_fields(item, node));
        if (children && children->size() > 0) {
            node.children.reserve(children->size());
            open.push_back({children->items().begin(), &node.children});
        }
    }
    return top;
}

// The root stands alone rather than in a list, so it takes level 1 itself and its children have
// one level above them: the first check sees 1 + 1 = 2. A trashed tree thus gets the same limit as
// one in `pages`.
Result<PageNode> read_tree(const Value& object) {
    PageNode node;
    auto children = TRY(read_fields(object, node));
    if (children) {
        node.children = TRY(read_nodes(*children, 1));
    }
    return node;
}

Result<TrashEntry> read_trash_entry(const Value& object) {
    static constexpr std::array<std::string_view, 4> names{"node", "parentId", "index", "deletedAt"};
    auto [node, parent_id, index, deleted_at] = TRY(collect(object, names, "struct TrashEntry"));
    if (!node) return missing("node", object);
    if (!index) return missing("index", object);
    if (!deleted_at) return missing("deletedAt", object);
    TrashEntry entry;
    entry.node = TRY(read_tree(*node));
    entry.parent_id = TRY(optional_string(parent_id));
    entry.index = TRY(json::as_u64(*index));
    entry.deleted_at = TRY(json::as_u64(*deleted_at));
    return entry;
}

// Everything of a node up to the key of its `children` array.
void begin_node(json::Writer& w, const PageNode& node) {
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
}

// Writes the array of `nodes` with all their descendants, depth first, with a stack of our own.
void write_nodes(json::Writer& w, const std::vector<PageNode>& nodes) {
    struct Open {
        const std::vector<PageNode>* list;
        size_t next;
    };
    w.begin_array();
    std::vector<Open> open{{&nodes, 0}};
    while (!open.empty()) {
        // This reference must not be used after the push_back below, which may move the stack's
        // entries; `node` refers into the page list and stays valid.
        Open& top = open.back();
        // For one page A with one child B the stack grows to three lists: the outer one, A's
        // children and B's empty children. Ending B's list closes B, ending A's list closes A, and
        // ending the outer list closes the array alone, as any object around it belongs to the
        // caller.
        if (top.next == top.list->size()) {
            open.pop_back();
            w.end_array();
            if (!open.empty()) w.end_object();  // the node whose children these were
            continue;
        }
        const PageNode& node = (*top.list)[top.next++];
        begin_node(w, node);
        w.begin_array();
        open.push_back({&node.children, 0});
    }
}

void write_tree(json::Writer& w, const PageNode& node) {
    begin_node(w, node);
    write_nodes(w, node.children);
    w.end_object();
}

std::string write_manifest(const Manifest& manifest, json::Writer::Style style) {
    json::Writer w(style);
    w.begin_object();
    w.key("version");
    w.number(manifest.version);
    w.key("pages");
    write_nodes(w, manifest.pages);
    if (!manifest.trash.empty()) {
        w.key("trash");
        w.begin_array();
        for (const auto& entry : manifest.trash) {
            w.begin_object();
            w.key("node");
            write_tree(w, entry.node);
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
    auto [version, pages, trash, min_app_version] = TRY(collect(value, names, "struct Manifest"));
    if (!version) return missing("version", value);
    if (!pages) return missing("pages", value);
    Manifest manifest;
    manifest.version = TRY(json::as_u32(*version));
    manifest.pages = TRY(read_nodes(*pages, 0));
    // Absent trash means an empty list, which is also why the writer can leave an empty one out.
    if (trash) {
        if (!trash->is_array()) return fail(json::invalid_type(*trash, "a sequence"));
        manifest.trash.reserve(trash->size());
        for (const auto& item : trash->items()) {
            auto entry = TRY(read_trash_entry(item));
            manifest.trash.push_back(std::move(entry));
        }
    }
    manifest.min_app_version = TRY(optional_string(min_app_version));
    return manifest;
}

Result<Manifest> parse_manifest(std::string_view text) {
    auto document = TRY(json::parse(text));
    return manifest_from_value(document.root());
}

std::string manifest_to_pretty_json(const Manifest& manifest) {
    return write_manifest(manifest, json::Writer::Style::Pretty);
}

std::string manifest_to_compact_json(const Manifest& manifest) {
    return write_manifest(manifest, json::Writer::Style::Compact);
}

}  // namespace fv::workspace
