#pragma once

#include <expected>
#include <string>
#include <utility>

namespace fv {

// Every fallible operation returns its value or the one line the user will read.
template <typename T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) { return std::unexpected<std::string>(std::move(message)); }

namespace detail {

template <typename T>
T take_value(Result<T>&& result) {
    return std::move(*result);
}

inline void take_value(Status&&) {}

}  // namespace detail

}  // namespace fv

// TRY(expression) evaluates a Result or Status. On failure the enclosing function returns its error
// text unchanged; otherwise the expression yields the value (nothing for a Status). One step of
// error propagation reads as one line:
//     auto db = TRY(IndexDb::open(workspace));
//     TRY(files::write_file_atomic(path, text));
#define TRY(expression)                                                                      \
    ({                                                                                       \
        auto fv_try_result_ = (expression);                                                  \
        if (!fv_try_result_) [[unlikely]]                                                    \
            return std::unexpected<std::string>(std::move(fv_try_result_.error()));          \
        ::fv::detail::take_value(std::move(fv_try_result_));                                 \
    })
