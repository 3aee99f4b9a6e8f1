#include "workspace/paths.h"

#include <vector>

namespace fv::workspace {

bool is_valid_page_id(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

Status check_page_id(std::string_view id) {
    if (!is_valid_page_id(id)) return fail("invalid page id");
    return {};
}

std::filesystem::path page_file(const std::filesystem::path& workspace, std::string_view id) {
    return workspace / "pages" / (std::string(id) + ".json");
}

Result<std::filesystem::path> join_relative(const std::filesystem::path& base, std::string_view rel) {
    if (!rel.empty() && rel.front() == '/') return fail("absolute paths are not allowed");
    std::vector<std::string_view> parts;
    bool first = true;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        if (slash == std::string_view::npos) slash = rel.size();
        std::string_view part = rel.substr(start, slash - start);
        start = slash + 1;
        if (part.empty()) continue;
        if (part == ".") {
            // "./x" names the same file, but only a path written without it is accepted.
            if (first) return fail("invalid path component");
            continue;
        }
        first = false;
        // A NUL would cut the name short where the system reads it, after the check looked at it whole.
        if (part == ".." || part.find('\0') != std::string_view::npos) return fail("invalid path component");
        parts.push_back(part);
    }
    std::filesystem::path joined = base;
    for (auto part : parts) joined /= std::filesystem::path(std::string(part));
    return joined;
}

Extension extension_of(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return {true, std::string(name.substr(dot + 1))};
}

}  // namespace fv::workspace
