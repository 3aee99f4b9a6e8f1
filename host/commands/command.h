#pragma once

// A row of the command table: a name, the argument keys in the order they are read, how the body
// runs, and the body. Rows are built with `make_command` or `make_window_command`, which read each
// key with `ArgReader<T>` and stop at the first missing or malformed one, before the body runs.
// The rows themselves are generated from commands.ipc (commands.generated.h).

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/reply.h"
#include "common/json.h"

namespace fv::commands {

enum class Execution {
    Worker,  // `worker`: one at a time, in arrival order, on the serial worker
    Pool,    // `pool`: on the worker pool, answers in any order
    Window,  // `window`: handed to the front end, which answers when it can
    // `latest`: on a worker of its own, one at a time, beside the serial worker. A newer request of the same
    // command supersedes the older ones: one still queued is answered at once with
    // kSupersededError, and the body of the running one sees `superseded()` turn true.
    Latest,
};

inline constexpr std::string_view kSupersededError = "superseded by a newer request";

// Inside the body of a `Latest` command: whether a newer request of the same command has arrived.
// False everywhere else.
bool superseded();

struct Command {
    std::string name;
    std::vector<std::string> keys;
    Execution execution = Execution::Worker;
    // Reads the arguments and runs the body, calling `done` exactly once (possibly later, from
    // another thread, for window commands).
    std::function<void(const json::Value& args, Done done)> run;
};

template <typename T>
struct ArgReader;

// What the body receives for an argument read by ArgReader<T>.
template <typename T>
using ArgValue = typename decltype(ArgReader<T>::read(std::declval<const json::Value&>()))::value_type;

template <>
struct ArgReader<std::string> {
    static Result<std::string> read(const json::Value& v) { return json::as_string(v); }
};

// The string arrays commands take are the ids a page links to, a set: a repeat adds nothing the
// index keeps, so it is dropped here rather than stored once per occurrence.
template <>
struct ArgReader<std::vector<std::string>> {
    static Result<std::vector<std::string>> read(const json::Value& v) { return json::as_distinct_strings(v); }
};

// Kept in order with its repeats: a page's blocks, where either would change the page.
struct StringList {};

template <>
struct ArgReader<StringList> {
    static Result<std::vector<std::string>> read(const json::Value& v) { return json::as_string_array(v); }
};

template <>
struct ArgReader<std::uint64_t> {
    static Result<std::uint64_t> read(const json::Value& v) { return json::as_u64(v); }
};

template <>
struct ArgReader<bool> {
    static Result<bool> read(const json::Value& v) {
        if (v.type() != json::Value::Type::Bool) return fail(json::invalid_type(v, "a boolean"));
        return v.boolean();
    }
};

template <>
struct ArgReader<json::Value> {
    static Result<json::Value> read(const json::Value& v) { return v; }
};

inline constexpr std::string_view kInvalidPath = "invalid path";
inline constexpr std::string_view kEmptyPath = "path is empty";
inline constexpr std::string_view kRelativePath = "path must be absolute";

// The readers of path arguments (`path` and `relpath` in commands.ipc). A NUL would cut the name
// short at the system call, so a check that saw it whole would have passed a different name; a
// relative or empty location would be taken against whatever folder the process was started in.
// Their refusals are the whole answer, without the "invalid args" prefix of a malformed value.
struct LocationPath {};
struct RelativePath {};

// "invalid path" for a NUL, "path is empty", "path must be absolute".
Status check_location_path(std::string_view path);
// "invalid path" for a NUL; the rest of a workspace-relative path is checked where it is joined.
Status check_relative_path(std::string_view path);

template <>
struct ArgReader<LocationPath> {
    static Result<std::string> read(const json::Value& v) { return json::as_string(v); }
    static Status check(std::string_view path) { return check_location_path(path); }
};

template <>
struct ArgReader<RelativePath> {
    static Result<std::string> read(const json::Value& v) { return json::as_string(v); }
    static Status check(std::string_view path) { return check_relative_path(path); }
};

// The value of `key` in the arguments object (the last one when a key repeats).
std::optional<json::Value> find_argument(const json::Value& args, std::string_view key);

template <typename T>
Result<ArgValue<T>> extract_argument(const json::Value& args, const std::string& command, const std::string& key) {
    auto value = find_argument(args, key);
    if (!value) return fail("command " + command + " missing required key " + key);
    auto read = ArgReader<T>::read(*value);
    if (!read) return fail("invalid args `" + key + "` for command `" + command + "`: " + read.error());
    if constexpr (requires { ArgReader<T>::check(*read); }) TRY(ArgReader<T>::check(*read));
    return read;
}

namespace detail {

// Reads the arguments in key order and hands them to `body`; the first missing or malformed one
// answers `done` instead, and the body never runs.
template <typename... A, typename F, size_t... I>
void with_arguments(const std::string& name, const std::vector<std::string>& keys, const json::Value& args, Done& done,
                    F&& body, std::index_sequence<I...>) {
    std::tuple<std::optional<ArgValue<A>>...> values;
    std::string error;
    bool ok = ([&] {
        auto value = extract_argument<A>(args, name, keys[I]);
        if (!value) {
            error = std::move(value.error());
            return false;
        }
        std::get<I>(values).emplace(std::move(*value));
        return true;
    }() && ...);
    if (!ok) return done(fail(std::move(error)));
    body(std::move(*std::get<I>(values))...);
}

}  // namespace detail

// A command whose body returns its outcome directly (worker, pool and latest rows).
template <typename... A, typename F>
Command make_command(std::string name, std::array<std::string_view, sizeof...(A)> keys, Execution execution, F body) {
    Command command;
    command.name = std::move(name);
    command.keys.assign(keys.begin(), keys.end());
    command.execution = execution;
    command.run = [name = command.name, keys = command.keys, body](const json::Value& args, Done done) mutable {
        detail::with_arguments<A...>(
            name, keys, args, done, [&](ArgValue<A>&&... values) { done(body(std::move(values)...)); },
            std::index_sequence_for<A...>{});
    };
    return command;
}

// A command the front end answers when it can: the body gets `platform` and calls `done` once,
// possibly later and from another thread. `platform` must outlive the command.
template <typename... A, typename F, typename P>
Command make_window_command(std::string name, std::array<std::string_view, sizeof...(A)> keys, P& platform, F body) {
    Command command;
    command.name = std::move(name);
    command.keys.assign(keys.begin(), keys.end());
    command.execution = Execution::Window;
    command.run = [name = command.name, keys = command.keys, &platform, body](const json::Value& args, Done done) {
        detail::with_arguments<A...>(
            name, keys, args, done, [&](ArgValue<A>&&... values) { body(platform, std::move(values)..., done); },
            std::index_sequence_for<A...>{});
    };
    return command;
}

}  // namespace fv::commands
