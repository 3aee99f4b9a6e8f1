#include "app/schemes.h"

#include <malloc.h>

#include <string>

#include "app/gtk_platform.h"
#include "channel/answer.h"

namespace fv::app {

namespace {

// Every answer of the command scheme carries these: without them WebKit refuses to hand the answer
// to the page. Command answers are never cached either.
channel::Answer with_cors(channel::Answer answer) {
    answer.headers.insert(answer.headers.end(), {{"Cache-Control", "no-store"},
                                                 {"Access-Control-Allow-Origin", "*"},
                                                 {"Access-Control-Allow-Methods", "POST, OPTIONS"},
                                                 {"Access-Control-Allow-Headers", "Content-Type"}});
    return answer;
}

// A start or a page open moves megabytes through here (the interface's files, a tree of thousands
// of pages, a long page). The allocator keeps what they freed for later unless asked, so once the
// channel has been quiet for a moment the freed memory goes back to the system.
constexpr guint kTrimAfterQuietMilliseconds = 1000;
guint trim_source = 0;

void trim_when_quiet() {
    if (trim_source != 0) g_source_remove(trim_source);
    trim_source = g_timeout_add(
        kTrimAfterQuietMilliseconds,
        [](gpointer) -> gboolean {
            trim_source = 0;
            malloc_trim(0);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// WebKit replaces the content type with whatever the headers say, so it goes into both.
void respond(WebKitURISchemeRequest* request, channel::Answer answer) {
    // The bytes own the body rather than a copy of it: answers can be megabytes.
    auto* body = new std::string(std::move(answer.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
    const gint64 size = static_cast<gint64>(body->size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
    for (auto [name, value] : answer.headers) {
        soup_message_headers_append(headers, std::string(name).c_str(), std::string(value).c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    trim_when_quiet();
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    respond(request, channel::asset_answer(path != nullptr ? path : "/"));
}

std::string read_body(WebKitURISchemeRequest* request) {
    std::string body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) return body;
    char buffer[65536];
    for (;;) {
        gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
        if (n <= 0) break;
        body.append(buffer, static_cast<size_t>(n));
    }
    g_object_unref(stream);
    return body;
}

void on_command_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* dispatcher = static_cast<commands::Dispatcher*>(data);
    std::string method = webkit_uri_scheme_request_get_http_method(request);
    if (method == "OPTIONS") return respond(request, with_cors({204, std::string(channel::kPlainText), "", {}}));
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string name = path != nullptr ? path : "";
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    g_object_ref(request);
    dispatcher->dispatch(name, read_body(request), [request](commands::Outcome outcome) {
        // Requests must be finished on the main thread.
        run_on_main([request, answer = with_cors(channel::command_answer(std::move(outcome)))]() mutable {
            respond(request, std::move(answer));
            g_object_unref(request);
        });
    });
}

}  // namespace

void register_schemes(WebKitWebContext* context, commands::Dispatcher& dispatcher) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "fv");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "fv");
    webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
    webkit_web_context_register_uri_scheme(context, "fv", on_asset_request, nullptr, nullptr);
    webkit_web_context_register_uri_scheme(context, "ipc", on_command_request, &dispatcher, nullptr);
}

}  // namespace fv::app
