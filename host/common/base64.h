#pragma once

#include <string>
#include <string_view>

namespace fv::base64 {

// Standard alphabet ("+", "/"), "=" padding, no line breaks.
std::string encode(std::string_view bytes);

}  // namespace fv::base64
