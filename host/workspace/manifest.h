#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "common/json.h"

namespace fv::workspace {

// How deep the page tree may nest: far beyond what anyone builds by hand, and the same for reading
// and writing, so that every manifest that opens can also be saved.
inline constexpr size_t kMaxTreeDepth = 1000;

struct PageNode {
    std::string id;
    std::string title;
    std::string kind = "page";
    std::optional<std::string> icon;
    std::optional<std::string> cover;
    std::vector<std::string> tags;
    std::vector<PageNode> children;

    bool operator==(const PageNode&) const = default;
};

struct TrashEntry {
    PageNode node;
    std::optional<std::string> parent_id;
    uint64_t index = 0;
    uint64_t deleted_at = 0;

    bool operator==(const TrashEntry&) const = default;
};

struct Manifest {
    uint32_t version = 1;
    std::vector<PageNode> pages;
    std::vector<TrashEntry> trash;
    std::optional<std::string> min_app_version;

    bool operator==(const Manifest&) const = default;
};

// Reads a manifest from a parsed JSON value: members in any order, unknown ones ignored, a
// member given twice or a required one missing is an error naming it, and so is a tree deeper
// than kMaxTreeDepth.
Result<Manifest> manifest_from_value(const json::Value& value);

// Parses the text of "manifest.json"; errors carry line and column.
Result<Manifest> parse_manifest(std::string_view text);

// The file form: two-space pretty print, no trailing newline.
std::string manifest_to_pretty_json(const Manifest& manifest);

// The command-result form: the same members, compact.
std::string manifest_to_compact_json(const Manifest& manifest);

}  // namespace fv::workspace
