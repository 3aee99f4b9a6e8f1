#pragma once

#include <string>
#include <string_view>

namespace fv::unicode {

// Full Unicode lower-case mapping with the root locale's rules: one character may become several,
// and a capital sigma that ends a word becomes the final sigma.
std::string to_lower(std::string_view utf8);

inline constexpr std::string_view kInvalidUtf8Error = "stream did not contain valid UTF-8";

// Whether the bytes are well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The text with every ill-formed sequence replaced by U+FFFD, one per maximal ill-formed subpart.
std::string lossy_utf8(std::string_view bytes);

}  // namespace fv::unicode
