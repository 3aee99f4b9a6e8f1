// folvane-docs-server: the desktop app's command table and interface over loopback HTTP, for
// developing the interface in a browser and for driving the real host from tests.

#include <httplib.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "channel/answer.h"
#include "channel/scripted_dialogs.h"
#include "cloud/backup/cloud_services.h"
#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "common/json.h"
#include "server/guarded_server.h"
#include "version.h"

namespace {

constexpr const char* kUsage =
    "usage: folvane-docs-server [--port N] [--token-file PATH | --token T] [--ui DIR]\n"
    "\n"
    "Serves the command table and the interface on 127.0.0.1 for development and tests.\n"
    "\n"
    "  --port N           listen on port N (0 or absent: any free port)\n"
    "  --ui DIR           serve the built interface from DIR instead of the embedded one\n"
    "  --token-file PATH  read the token from the first line of PATH; - reads standard input\n"
    "  --token T          take T as the token; other local users can read it in the process list,\n"
    "                     so prefer --token-file or the environment\n"
    "  --cloud-config PATH  sign in and keep backups with the identity provider and backup service\n"
    "                     named in this JSON file (authority, clientId, scope, apiBase) instead of\n"
    "                     the build's; also taken from FV_SERVER_CLOUD_CONFIG\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Without a token option the token comes from the environment variable FV_SERVER_TOKEN, and\n"
    "without that a fresh random one is made. The first line printed is the address with the token.\n";

// Bodies beyond this are refused with 413 before they are read.
constexpr size_t kMaxBody = 256u << 20;

// An empty token means none was given, and main then makes one. Port 0 lets the system choose, and
// without ui_dir the embedded interface is served.
struct Options {
    int port = 0;
    std::string token;
    std::optional<std::filesystem::path> ui_dir;
    std::optional<std::string> cloud_config;
};

// Also ends the program for unreadable or invalid files named by an option. As it never returns,
// callers carry on without an else branch.
[[noreturn]] void usage_error(const std::string& message) {
    std::cerr << "folvane-docs-server: " << message << "\n" << kUsage;
    std::exit(2);
}

// The first line of a file or of standard input, without its line end.
std::string read_token_file(const std::string& path) {
    std::string line;
    if (path == "-") {
        std::getline(std::cin, line);
    } else {
        std::ifstream in(path);
        if (!in) usage_error("cannot read the token file " + path + ": " + std::strerror(errno));
        std::getline(in, line);
    }
    // getline removes only the newline, so a file with Windows line ends would leave "abc\r",
    // which no client's token would match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The command line wins over the environment, which is consulted only for what no option gave. A
// repeated --port, --ui or --cloud-config replaces the earlier value, while a second token option
// is an error.
Options parse_options(int argc, char** argv) {
    Options options;
    bool token_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i on as it reads, so the loop does not take the value for an option: for "--port
        // 8080" it returns "8080" and the next round starts after it.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (arg == "--version") {
            std::cout << "folvane-docs-server " FV_VERSION "\n";
            std::exit(0);
        } else if (arg == "--port") {
            std::string text = value();
            char* end = nullptr;
            long port = std::strtol(text.c_str(), &end, 10);
            // "80x" stops at the x and is refused. An empty text needs its own test, since strtol
            // then leaves end at the terminator and returns 0. A number too big for long comes
            // back as the largest long, which is over 65535.
            if (text.empty() || *end != '\0' || port < 0 || port > 65535) usage_error("invalid port " + text);
            options.port = static_cast<int>(port);
        } else if (arg == "--token" || arg == "--token-file") {
            if (token_given) usage_error("give the token only once");
            token_given = true;
            options.token = arg == "--token" ? value() : read_token_file(value());
            // Let through, an empty token would look to main like no token at all and be silently
            // replaced by a random one.
            if (options.token.empty()) usage_error("the token must not be empty");
        } else if (arg == "--ui") {
            options.ui_dir = value();
        } else if (arg == "--cloud-config") {
            options.cloud_config = value();
        } else {
            usage_error("unknown option " + arg);
        }
    }
    if (!options.cloud_config) {
        // A variable that is set but empty counts as not set, here and for the token.
        if (const char* env = std::getenv("FV_SERVER_CLOUD_CONFIG"); env != nullptr && *env != '\0') {
            options.cloud_config = env;
        }
    }
    if (!token_given) {
        if (const char* env = std::getenv("FV_SERVER_TOKEN"); env != nullptr && *env != '\0') options.token = env;
    }
    return options;
}

// The declared body length; 0 when there is none (a chunked body is capped while it is read).
uint64_t content_length(const httplib::Request& req) {
    std::string text = req.get_header_value("Content-Length");
    uint64_t length = 0;
    // Only a text that is a number to its end counts: "12" gives 12, while "12x", "-1" and a
    // missing header give 0.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    // A length that does not fit in 64 bits becomes the largest value, so that the comparison with
    // kMaxBody refuses it rather than seeing 0.
    if (error == std::errc::result_out_of_range) return UINT64_MAX;
    return error == std::errc() && end == text.data() + text.size() ? length : 0;
}

std::string random_token() {
    std::random_device random;
    static const char* hex = "0123456789abcdef";
    std::string token;
    // Each digit carries 4 random bits, so 32 of them make a token of 128 bits.
    for (int i = 0; i < 32; ++i) token.push_back(hex[random() & 0xF]);
    return token;
}

// Takes the answer by value so that its body, which can be large, can be moved on into the
// response.
void send(httplib::Response& res, fv::channel::Answer answer) {
    res.status = answer.status;
    for (auto [name, value] : answer.headers) res.set_header(std::string(name), std::string(value));
    res.set_content(std::move(answer.body), answer.content_type);
}

// Comparing in constant time keeps the token from leaking through response timing.
bool same_secret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Gathers the differing bits of each pair instead of stopping at the first mismatch, so the
    // time does not tell how many leading characters were right.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse_options(argc, argv);
    if (options.token.empty()) options.token = random_token();
    if (options.cloud_config) {
        // A bad settings file ends the program here, before a port is opened or a command can run.
        std::ifstream in(*options.cloud_config);
        if (!in) usage_error("cannot read the cloud settings " + *options.cloud_config + ": " + std::strerror(errno));
        // The extra parentheses keep the compiler from reading this line as the declaration of a
        // function.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto config = fv::cloud::cloud_config_from_json(text);
        if (!config) usage_error("invalid cloud settings in " + *options.cloud_config + ": " + config.error());
        fv::cloud::configure_cloud(std::move(*config));
    }

    // Dialogs never open here: they take the answers a test gives through FV_DIALOG_ANSWERS, as in
    // the desktop app under automation, or through the test endpoint below.
    std::optional<std::filesystem::path> answer_file;
    if (const char* answers = std::getenv("FV_DIALOG_ANSWERS"); answers != nullptr && *answers != '\0') {
        answer_file = answers;
    }
    fv::channel::ScriptedDialogs dialogs(answer_file);
    fv::commands::Dispatcher dispatcher(fv::commands::command_table(dialogs));
    fv::server::GuardedServer server;
    // httplib applies this cap while it reads, which also covers bodies that declare no length.
    server.set_payload_max_length(kMaxBody);
    // Filled in after binding. The host check captures it by reference, so it sees the real port
    // even when the system picks it, and no request is handled before listen_after_bind.
    int port = 0;

    auto forbidden = [](httplib::Response& res, const char* why) {
        res.status = 403;
        res.set_content(why, "text/plain; charset=utf-8");
    };
    // Only our own names for the loopback address: anything else is a rebinding attempt.
    auto host_ok = [&](const httplib::Request& req) {
        std::string host = req.get_header_value("Host");
        std::string suffix = ":" + std::to_string(port);
        // The port must be there and match: on port 8123 "localhost:8123" passes, while
        // "localhost", "localhost:80" and a missing header are refused.
        return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
    };
    auto token_ok = [&](const httplib::Request& req) {
        // Only the header counts here; the token in the query of the printed address does not
        // satisfy this check.
        return same_secret(req.get_header_value("X-Fv-Token"), options.token);
    };

    // Everything a request is judged by comes before its body, so a refused request is answered
    // without reading a byte of it (and the connection closes, so the rest is never read).
    auto refuse = [&](const httplib::Request& req, httplib::Response& res) {
        if (!host_ok(req)) {
            forbidden(res, "forbidden host");
            return true;
        }
        // rfind with position 0 tests for a prefix. Other paths need no token, because a browser
        // opening the printed address cannot add a header of its own.
        bool protected_path = req.path.rfind("/ipc/", 0) == 0 || req.path.rfind("/test/", 0) == 0;
        if (protected_path && !token_ok(req)) {
            forbidden(res, "missing or wrong token");
            return true;
        }
        // A body of exactly 256 MiB is still accepted.
        if (content_length(req) > kMaxBody) {
            res.status = 413;
            res.set_content("request body too large", "text/plain; charset=utf-8");
            return true;
        }
        return false;
    };
    // Handled makes httplib send the refusal as it stands, without looking for a route.
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        return refuse(req, res) ? httplib::Server::HandlerResponse::Handled
                                : httplib::Server::HandlerResponse::Unhandled;
    });
    // A client that sends "Expect: 100-continue" holds its body back until it is answered, so the
    // same checks run at that point: 100 invites the body, and any other status is the final
    // answer.
    server.set_expect_100_continue_handler(
        [&](const httplib::Request& req, httplib::Response& res) { return refuse(req, res) ? res.status : 100; });

    // The captured part of the path is the command name; a name with another character, such as a
    // slash or a dot, matches no POST route.
    server.Post(R"(/ipc/([A-Za-z0-9_]+))",
                [&](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read_body) {
                    // Read into one string that the dispatcher then owns, instead of a copy of the server's.
                    std::string body;
                    // refuse has already limited the declared length, so this reserves 256 MiB at
                    // most; without a declared length it reserves nothing and the string grows as
                    // data comes.
                    body.reserve(content_length(req));
                    bool whole = read_body([&](const char* data, size_t length) {
                        body.append(data, length);
                        return true;
                    });
                    if (!whole) return;  // the server has set the status (400, or 413 past the cap)
                    send(res, fv::channel::command_answer(dispatcher.call(req.matches[1].str(), std::move(body))));
                });

    // Test hook: queue the answer of the next dialog ({"answer": "/some/path"} or {"answer": null}).
    server.Post("/test/dialog", [&](const httplib::Request& req, httplib::Response& res) {
        auto body = fv::json::parse(req.body);
        auto answer = body ? body->root().find("answer") : std::nullopt;
        // A missing key and a null are different things: null queues an empty answer, while a
        // missing key, a number or a body that is not JSON gets 400.
        if (!answer || !(answer->is_null() || answer->is_string())) {
            res.status = 400;
            res.set_content("expected {\"answer\": string or null}", "text/plain; charset=utf-8");
            return;
        }
        dialogs.push(answer->is_null() ? std::nullopt : std::optional<std::string>(answer->text()));
        res.set_content("null", "application/json");
    });
    server.Get("/test/dialogs", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(dialogs.log_json(), "application/json");
    });

    // httplib tries routes in the order they were added, so this catch-all must come after
    // /test/dialogs or it would answer in its place.
    server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        send(res, fv::channel::asset_answer(req.path, options.ui_dir));
    });

    if (options.port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else {
        // Brings both ways of binding to one convention: the port in use, or -1 on failure.
        port = server.bind_to_port("127.0.0.1", options.port) ? options.port : -1;
    }
    if (port <= 0) {
        std::cerr << "folvane-docs-server: cannot listen on 127.0.0.1:" << options.port << ": " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    // endl flushes the line before listening blocks, so a program reading it through a pipe gets
    // the address at once.
    std::cout << "http://127.0.0.1:" << port << "/?token=" << options.token << std::endl;
    // Blocks for as long as the server runs.
    if (!server.listen_after_bind()) {
        std::cerr << "folvane-docs-server: the server stopped unexpectedly\n";
        return 1;
    }
    return 0;
}
