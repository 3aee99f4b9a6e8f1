#pragma once

#include <string_view>

namespace fv::mime {

inline constexpr std::string_view kUnknown = "application/octet-stream";

// The type a file of the interface is served with, by its name's extension in any case;
// kUnknown for others.
std::string_view served_type(std::string_view file_name);

// The type a data URL of a workspace image claims: one of the image types, "image/png" for a name
// without an extension, kUnknown for anything else.
std::string_view image_type(std::string_view file_name);

}  // namespace fv::mime
