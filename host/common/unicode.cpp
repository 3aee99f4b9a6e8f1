#include "common/unicode.h"

#include <unicode/ucasemap.h>

#include <memory>

namespace fv::unicode {

std::string to_lower(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
    if (U_FAILURE(status)) return std::string(utf8);
    std::string out(utf8.size() + 8, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        int32_t length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                                              static_cast<int32_t>(utf8.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status)) return std::string(utf8);
        out.resize(static_cast<size_t>(length));
        return out;
    }
    return std::string(utf8);
}

namespace {

// The length of the well-formed sequence at the front of `s`, or 0 when there is none; then `bad`
// is the length of the maximal ill-formed subpart there, the unit that one U+FFFD replaces.
size_t well_formed_length(std::string_view s, size_t& bad) {
    auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) return 1;
    size_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;   // shorter forms exist
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;   // shorter forms exist
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    size_t i = 1;
    for (; i <= need && i < s.size(); ++i) {
        auto next = static_cast<unsigned char>(s[i]);
        bool fits = i == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
        if (!fits) break;
    }
    if (i == need + 1) return i;
    bad = i;
    return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        // Page documents are mostly ASCII: skip it without the sequence logic.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t bad = 0;
        size_t n = well_formed_length(bytes.substr(i), bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t bad = 0;
        size_t n = well_formed_length(bytes.substr(i), bad);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += bad;
        }
    }
    return out;
}

}  // namespace fv::unicode
