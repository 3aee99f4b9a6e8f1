/*
 * Turns bytes into Base64 text, three bytes to four characters at a time, padding a shorter last
 * group.
 */
#include "common/base64.h"

#include <cstdint>

namespace fv::base64 {

std::string encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        // For "Man" v is 0x4D616E, whose six-bit groups 19, 22, 5 and 46 give "TWFu".
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    if (size_t rest = n - i; rest > 0) {
        // One byte left, as in "M", gives groups 19 and 16 and then padding: "TQ==". Two left give
        // three characters and one "=".
        uint32_t v = uint32_t(p[i]) << 16;
        if (rest == 2) v |= uint32_t(p[i + 1]) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace fv::base64
