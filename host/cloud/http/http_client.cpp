/*
 * Sends one blocking HTTP request through libcurl and collects the answer in memory or in a file.
 * http_send sets up a fresh handle per call, and libcurl then calls on_upload to read a request
 * body from a file and on_data to deliver the answer into a Sink. A failed transfer is an error,
 * while an HTTP status such as 404 is a normal result that callers test with is_success and print
 * with status_text.
 */
#include "cloud/http/http_client.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "common/files.h"

namespace fv::cloud {

namespace {

// Several threads may send their first request at once; call_once makes the others wait until
// libcurl's global setup is done.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where on_data puts the answer: http_send sets either `memory` or `file`. `file_error` carries
// errno out of the callback, as libcurl itself would report just a write error.
struct Sink {
    std::string* memory = nullptr;
    FILE* file = nullptr;
    int file_error = 0;
};

// Returning fewer bytes than were offered makes libcurl stop the transfer, which is how a full
// disk ends a download.
size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    if (sink->file != nullptr) {
        if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
            sink->file_error = errno;
            return 0;  // ends the transfer
        }
        return bytes;
    }
    sink->memory->append(data, bytes);
    return bytes;
}

size_t on_upload(char* buffer, size_t size, size_t count, void* user) {
    auto* file = static_cast<FILE*>(user);
    size_t read = std::fread(buffer, 1, size * count, file);
    // A return of 0 means end of file to libcurl, so a read error needs the abort code or it would
    // look like a finished body.
    if (read == 0 && std::ferror(file)) return CURL_READFUNC_ABORT;
    return read;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

// Redirects are followed by http_send, so a 3xx that still arrives here counts as a failure.
bool is_success(long status) {
    return status >= 200 && status <= 299;
}

std::string status_text(long status) {
    static const std::pair<long, const char*> kPhrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {511, "Network Authentication Required"},
    };
    for (const auto& [code, phrase] : kPhrases) {
        if (code == status) return std::to_string(status) + " " + phrase;
    }
    return std::to_string(status);
}

Result<HttpResponse> http_send(const HttpRequest& request, const HttpLimits& limits) {
    global_init();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return fail("could not start the HTTP client");
    CURL* c = curl.get();
    // Starts out empty, so that after a failure an empty buffer shows libcurl left no detail and
    // the generic text for the code is used.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a process with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Upload and download URLs come from a service answer; with this limit, something like a file:
    // URL fails, both at first and after a redirect.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A redirect to another host must not carry the bearer header there.
    curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connect_seconds);
    // Together with the next option: less than 1 byte per second on average for stall_seconds (60
    // by default) ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);

    curl_slist* headers = nullptr;
    for (const auto& line : request.headers) headers = curl_slist_append(headers, line.c_str());
    // Large uploads must not wait for a "100 Continue" that a blob store may never send.
    headers = curl_slist_append(headers, "Expect:");
    // libcurl keeps a pointer to the list and does not copy it, so it must live until the transfer
    // is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    File upload;
    // A body file takes precedence over `body`, whatever the method.
    if (request.body_file) {
        upload.reset(std::fopen(request.body_file->c_str(), "rb"));
        if (!upload) return fail(files::os_error(errno));
        std::error_code ec;
        auto size = std::filesystem::file_size(*request.body_file, ec);
        if (ec) return fail(files::os_error(ec));
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, on_upload);
        curl_easy_setopt(c, CURLOPT_READDATA, upload.get());
        // With the size known, libcurl can send a Content-Length instead of chunked encoding.
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        // Upload mode already implies PUT, so just the other methods need naming.
        if (request.method != "PUT") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "POST") {
        // The bytes are not copied, so `request` must stay unchanged until the transfer ends. The
        // explicit size sends bodies containing NULs whole.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        // Changes the method name alone: without a body file, `body` is not sent for a DELETE, for
        // example.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    HttpResponse response;
    Sink sink;
    File answer;
    if (request.answer_file) {
        // Opening truncates an existing file before anything is sent, so its old content is lost
        // even if the request then fails.
        answer.reset(std::fopen(request.answer_file->c_str(), "wb"));
        if (!answer) return fail(files::os_error(errno));
        sink.file = answer.get();
    } else {
        sink.memory = &response.body;
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    CURLcode code = curl_easy_perform(c);
    // Checked before libcurl's own code, so the user reads the system's reason, such as a full
    // disk.
    if (sink.file_error != 0) return fail(files::os_error(sink.file_error));
    if (code != CURLE_OK) return fail(error[0] != '\0' ? std::string(error) : curl_easy_strerror(code));
    // FileCloser ignores the result of fclose, so buffered data is flushed here, where a failure
    // can still be reported.
    if (answer && std::fflush(answer.get()) != 0) return fail(files::os_error(errno));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace fv::cloud
