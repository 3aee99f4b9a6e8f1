#pragma once

#include <expected>
#include <string>

namespace fv {

// Every fallible operation returns its value or the one line the user will read.
template <typename T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) { return std::unexpected<std::string>(std::move(message)); }

}  // namespace fv
