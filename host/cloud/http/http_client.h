#pragma once

// One HTTP request at a time over libcurl: system proxy settings, TLS, redirects followed. Every
// request has a connect limit and a stall limit (no byte for that long ends it), never an overall
// limit, so a slow but moving transfer of a large backup is not cut off while a hung server is.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/expected.h"

namespace fv::cloud {

struct HttpLimits {
    long connect_seconds = 20;
    long stall_seconds = 60;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // "Name: value" lines. Headers are never written to any log.
    std::vector<std::string> headers;
    std::string body;
    // When set, the body is streamed from this file instead of `body`.
    std::optional<std::filesystem::path> body_file;
    // When set, the answer's body is streamed into this file (created or truncated) instead of
    // being kept in memory.
    std::optional<std::filesystem::path> answer_file;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// Sends the request; a failure to send it or to receive the whole answer is the client's text.
Result<HttpResponse> http_send(const HttpRequest& request, const HttpLimits& limits);

// "404 Not Found": the status code and its standard reason phrase (just the code when unknown).
std::string status_text(long status);

bool is_success(long status);

}  // namespace fv::cloud
