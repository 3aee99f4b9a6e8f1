#include "common/mime.h"

#include <array>

#include "common/paths.h"

namespace fv::mime {

namespace {

struct Type {
    std::string_view extension;
    std::string_view type;
    bool image;  // also a data URL's type for a workspace image
};

constexpr std::array kTypes{
    Type{"png", "image/png", true},
    Type{"jpg", "image/jpeg", true},
    Type{"jpeg", "image/jpeg", true},
    Type{"gif", "image/gif", true},
    Type{"webp", "image/webp", true},
    Type{"svg", "image/svg+xml", true},
    Type{"html", "text/html; charset=utf-8", false},
    Type{"js", "text/javascript; charset=utf-8", false},
    Type{"mjs", "text/javascript; charset=utf-8", false},
    Type{"css", "text/css; charset=utf-8", false},
    Type{"json", "application/json", false},
    Type{"map", "application/json", false},
    Type{"wasm", "application/wasm", false},
    Type{"ico", "image/x-icon", false},
    Type{"woff", "font/woff", false},
    Type{"woff2", "font/woff2", false},
    Type{"ttf", "font/ttf", false},
    Type{"otf", "font/otf", false},
    Type{"txt", "text/plain; charset=utf-8", false},
};

// Every extension in the table is ASCII, and no other character lower-cases to an ASCII letter
// the table uses, so comparing ASCII letters without case is the full case-blind comparison.
bool same_extension(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

const Type* find(std::string_view extension) {
    for (const auto& type : kTypes) {
        if (same_extension(extension, type.extension)) return &type;
    }
    return nullptr;
}

}  // namespace

std::string_view served_type(std::string_view file_name) {
    paths::Extension ext = paths::extension_of(file_name);
    const Type* type = ext.present ? find(ext.text) : nullptr;
    return type != nullptr ? type->type : kUnknown;
}

std::string_view image_type(std::string_view file_name) {
    paths::Extension ext = paths::extension_of(file_name);
    if (!ext.present) return "image/png";
    const Type* type = find(ext.text);
    return type != nullptr && type->image ? type->type : kUnknown;
}

}  // namespace fv::mime
