/*
 * Splits an untrusted relative path into checked components, and finds a file name's extension.
 * The reader walks the text from slash to slash and lets the chosen form decide whether a
 * component is kept, skipped, applied or refused. The components are views into the caller's text,
 * which must outlive them, while the extension is a copy of its own.
 */
#include "common/paths.h"

#include <utility>

namespace fv::paths {

Result<std::vector<std::string_view>> relative_parts(std::string_view rel, RelativeForm form) {
    if (!rel.empty() && rel.front() == '/') return fail(std::string(kAbsoluteError));
    if (rel.find('\0') != std::string_view::npos) return fail(std::string(kComponentError));
    std::vector<std::string_view> parts;
    bool first = true;
    size_t start = 0;
    // `<=` makes the text after a last slash count as a component: "a/" gives "a" and "". An empty
    // path gives one empty component, which Url refuses and the other forms skip, returning an
    // empty list.
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        if (slash == std::string_view::npos) slash = rel.size();
        std::string_view part = rel.substr(start, slash - start);
        start = slash + 1;
        bool was_first = std::exchange(first, false);
        if (form == RelativeForm::Url) {
            if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos) {
                return fail(std::string(kComponentError));
            }
        } else if (part.empty()) {
            first = was_first;
            continue;
        } else if (part == ".") {
            // "./x" names the same file, but the interface only ever writes the path without it.
            if (form == RelativeForm::Workspace && was_first) return fail(std::string(kComponentError));
            first = was_first;
            continue;
        } else if (part == "..") {
            // For an archive entry "a/../b" gives just "b", while "a/../../b" is refused at the
            // second "..", when nothing is left to drop.
            if (form == RelativeForm::Workspace || parts.empty()) return fail(std::string(kComponentError));
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return parts;
}

Extension extension_of(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    // "a.tar.gz" gives "gz"; ".profile" has its only dot at 0 and gives none.
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return {true, std::string(name.substr(dot + 1))};
}

}  // namespace fv::paths
