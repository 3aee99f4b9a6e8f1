#pragma once

#include <expected>
#include <string>
#include <utility>

namespace fv {

// Every fallible operation returns its value or the one line the user will read.
template <typename T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
    return std::unexpected<std::string>(std::move(message));
}

namespace detail {

template <typename T, typename E>
T take_value(std::expected<T, E>&& result) {
    return std::move(*result);
}

template <typename E>
void take_value(std::expected<void, E>&&) {}

template <typename E>
E&& error_for_caller(E&& error) {
    return std::forward<E>(error);
}

template <typename E, typename F>
decltype(auto) error_for_caller(E&& error, F&& to_error) {
    return std::forward<F>(to_error)(std::forward<E>(error));
}

}  // namespace detail

}  // namespace fv

// TRY(expression) evaluates a std::expected of any error type. On failure the enclosing function
// returns the error unchanged (so its own error type must be constructible from it); otherwise the
// expression yields the value (nothing for a Status). One step of error propagation reads as one
// line:
//     auto db = TRY(IndexDb::open(workspace));
//     TRY(files::write_file_atomic(path, text));
// TRY(expression, to_error) returns to_error(error) instead, for a caller whose error says more or
// is of another type; to_error may be a lambda written in place:
//     auto token = TRY(access_token(), access_token_error_text);
//     TRY(m_browser.open(url), [](std::string e) { return "could not open browser: " + e; });
#define TRY(expression, ...)                                                                                     \
    ({                                                                                                           \
        auto fv_try_result_ = (expression);                                                                      \
        if (!fv_try_result_) [[unlikely]]                                                                        \
            return ::std::unexpected(                                                                            \
                ::fv::detail::error_for_caller(::std::move(fv_try_result_.error()) __VA_OPT__(, ) __VA_ARGS__)); \
        ::fv::detail::take_value(::std::move(fv_try_result_));                                                   \
    })
