/*
 * Finds interface files by URL path, in a blob linked into the executable or in a folder on disk.
 * Both lookups go through normalise first, so they accept the same paths and share the index.html
 * default. embedded then searches an index that table builds on first use and inflates a fresh
 * copy for each request, while from_folder reads the file anew each time.
 */
#include "assets/embedded_assets.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "common/mime.h"
#include "common/paths.h"

extern "C" const unsigned char fv_ui_blob[];
extern "C" const unsigned char fv_ui_blob_end[];

namespace fv::assets {

namespace {

struct Entry {
    const unsigned char* data;
    uint32_t size;
    uint32_t packed_size;
};

// Reads a little-endian number and moves p past it: bytes 16, 2, 0, 0 give 16 + 512 = 528. The
// cast keeps a top byte of 128 or more out of an int's sign bit.
uint32_t get_u32(const unsigned char*& p) {
    uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    p += 4;
    return v;
}

// The blob is constant, so its table of contents is read once.
const std::unordered_map<std::string, Entry>& table() {
    static const std::unordered_map<std::string, Entry> entries = [] {
        std::unordered_map<std::string, Entry> out;
        const unsigned char* p = fv_ui_blob;
        const unsigned char* end = fv_ui_blob_end;
        if (end - p < 8 || std::string_view(reinterpret_cast<const char*>(p), 4) != "FVUI") return out;
        p += 4;
        uint32_t count = get_u32(p);
        // A record is name length, name, unpacked size, packed size, then the packed bytes, which
        // the entry points to inside the blob without copying.
        for (uint32_t i = 0; i < count && p < end; ++i) {
            uint32_t name_len = get_u32(p);
            std::string name(reinterpret_cast<const char*>(p), name_len);
            p += name_len;
            Entry entry{};
            entry.size = get_u32(p);
            entry.packed_size = get_u32(p);
            entry.data = p;
            p += entry.packed_size;
            out.emplace(std::move(name), entry);
        }
        return out;
    }();
    return entries;
}

// "/a/b.js?x" -> "a/b.js"; nullopt for anything that tries to leave the root.
std::optional<std::string> normalise(std::string_view url_path) {
    // The query is cut before the slashes, so "/?v=2" becomes "/", then empty, then index.html.
    auto cut = url_path.find_first_of("?#");
    if (cut != std::string_view::npos) url_path = url_path.substr(0, cut);
    while (!url_path.empty() && url_path.front() == '/') url_path.remove_prefix(1);
    if (url_path.empty()) return std::string("index.html");
    if (!paths::relative_parts(url_path, paths::RelativeForm::Url)) return std::nullopt;
    return std::string(url_path);
}

}  // namespace

std::optional<Asset> embedded(std::string_view url_path) {
    auto path = normalise(url_path);
    if (!path) return std::nullopt;
    const auto& entries = table();
    auto it = entries.find(*path);
    if (it == entries.end()) return std::nullopt;
    Asset asset;
    asset.mime = std::string(mime::served_type(*path));
    if (it->second.size == 0) return asset;
    asset.data.resize(it->second.size);
    // Passed in as the room available and set to the bytes written; data needing more room fails.
    uLongf size = it->second.size;
    if (uncompress(reinterpret_cast<Bytef*>(asset.data.data()), &size, it->second.data, it->second.packed_size) !=
        Z_OK) {
        return std::nullopt;
    }
    return asset;
}

std::optional<Asset> from_folder(const std::filesystem::path& root, std::string_view url_path) {
    auto path = normalise(url_path);
    if (!path) return std::nullopt;
    // The path has no leading slash by now; an absolute one would replace root in this join.
    std::ifstream in(root / *path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return Asset{buffer.str(), std::string(mime::served_type(*path))};
}

size_t embedded_count() {
    return table().size();
}

}  // namespace fv::assets
