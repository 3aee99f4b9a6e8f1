#include "cloud/archive/archive_names.h"

#include <cstdint>

namespace fv::cloud {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at the front of `s`, or 0 with `consumed` set to the length of
// the maximal invalid prefix that is replaced as one unit.
size_t valid_sequence(std::string_view s, size_t& consumed) {
    auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return 1;
    size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        consumed = 1;
        return 0;
    }
    size_t i = 1;
    for (; i <= need; ++i) {
        if (i >= s.size()) break;
        auto b = static_cast<unsigned char>(s[i]);
        bool ok = i == 1 ? (b >= low && b <= high) : is_continuation(b);
        if (!ok) break;
    }
    if (i == need + 1) return i;
    consumed = i;
    return 0;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t consumed = 0;
        size_t n = valid_sequence(bytes.substr(pos), consumed);
        if (n > 0) {
            out.append(bytes.substr(pos, n));
            pos += n;
        } else {
            out.append(kReplacement);
            pos += consumed;
        }
    }
    return out;
}

std::string entry_name(std::string_view relative) {
    std::string name = utf8_lossy(relative);
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return name;
}

bool is_enclosed_name(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return false;
    if (!name.empty() && name.front() == '/') return false;
    int64_t depth = 0;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(pos, end - pos);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        pos = end + 1;
    }
    return true;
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
    for (const auto& part : archive) {
        std::string text = part.string();
        if (!text.empty() && text != ".") file = text;
    }
    if (file.empty() || file == ".." || file == "/") return "workspace";
    std::string stem = file;
    size_t dot = file.rfind('.');
    if (dot != std::string::npos && dot != 0) stem = file.substr(0, dot);
    if (utf8_lossy(stem) != stem) return "workspace";
    return stem;
}

}  // namespace fv::cloud
