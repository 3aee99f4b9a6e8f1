#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/expected.h"

namespace fv::commands {

// A command's success value as it travels: compact JSON text, or raw bytes.
struct Reply {
    enum class Kind { Json, Bytes };
    Kind kind = Kind::Json;
    std::string body = "null";

    static Reply null() { return {}; }
    static Reply json(std::string text) { return {Kind::Json, std::move(text)}; }
    static Reply string(std::string_view s);
    static Reply bytes(std::string data) { return {Kind::Bytes, std::move(data)}; }
};

using Outcome = Result<Reply>;

// The most a string answer may take once encoded as JSON. Text made of control characters grows
// sixfold on the way (a NUL becomes "\u0000"), and the interface holds the answer twice over as it
// decodes it; a text file larger than this is no document anyone imports.
inline constexpr size_t kMaxStringReply = size_t{128} << 20;
inline constexpr std::string_view kStringReplyTooLargeError =
    "the text is too large to send: over 128 MiB once encoded";

// Reply::string, or kStringReplyTooLargeError when the encoded string would exceed kMaxStringReply.
Outcome bounded_string(std::string_view s);
using Done = std::function<void(Outcome)>;

}  // namespace fv::commands
