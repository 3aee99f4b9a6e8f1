#pragma once

// What the desktop app's schemes and the host server send back, built once for both: a command's
// outcome and a file of the interface, each as a status, a content type, a body and headers.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/reply.h"

namespace fv::channel {

inline constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

struct Answer {
    int status = 200;
    std::string content_type;
    std::string body;
    // Headers besides the content type.
    std::vector<std::pair<std::string_view, std::string_view>> headers;
};

// 200 with the compact JSON or the raw bytes of a success, 400 with the error text of a failure.
Answer command_answer(commands::Outcome outcome);

// A file of the interface by its URL path, read from `folder` when one is given and from the
// executable's own copy otherwise, with the content policy and never cached; 404 "not found" when
// there is no such file or the path tries to leave the interface's folder.
Answer asset_answer(std::string_view url_path, const std::optional<std::filesystem::path>& folder = std::nullopt);

}  // namespace fv::channel
