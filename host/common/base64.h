#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fv::base64 {

// Standard alphabet ("+", "/"), "=" padding, no line breaks.
std::string encode(std::string_view bytes);

// The bytes of `text` in the same form; nothing when it is not exactly that form (another
// alphabet, white space, missing or misplaced padding, bits set past the end).
std::optional<std::string> decode(std::string_view text);

}  // namespace fv::base64
