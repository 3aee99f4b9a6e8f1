#pragma once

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
using Done = std::function<void(Outcome)>;

}  // namespace fv::commands
