/*
 * Holds the naming rules for packing and unpacking archives, working on text and path values
 * without touching the disk. Packing uses entry_name; the other functions judge entry names and
 * choose the new folder's name on import.
 */
#include "cloud/archive/archive_names.h"

#include "common/paths.h"
#include "common/unicode.h"

namespace fv::cloud {

std::string entry_name(std::string_view relative) {
    std::string name = unicode::lossy_utf8(relative);
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return name;
}

bool is_enclosed_name(std::string_view name) {
    return paths::relative_parts(name, paths::RelativeForm::ArchiveEntry).has_value();
}

bool names_a_file(std::string_view name) {
    size_t slash = name.rfind('/');
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return !last.empty() && last != "." && last != "..";
}

bool is_directory_entry(std::string_view name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

std::string archive_base_name(const std::filesystem::path& archive) {
    // The last real component: trailing "/" and "." name the same file, a trailing ".." names none.
    std::string file;
    // A later component replaces an earlier one, so "/x/notes.tar.zip/" ends with "notes.tar.zip".
    for (const auto& part : archive) {
        std::string text = part.string();
        if (!text.empty() && text != ".") file = text;
    }
    if (file.empty() || file == ".." || file == "/") return "workspace";
    std::string stem = file;
    size_t dot = file.rfind('.');
    // Only the last extension goes: "notes.tar.zip" becomes "notes.tar". A leading dot starts no
    // extension, so ".zip" stays whole.
    if (dot != std::string::npos && dot != 0) stem = file.substr(0, dot);
    if (!unicode::is_valid_utf8(stem)) return "workspace";
    return stem;
}

}  // namespace fv::cloud
