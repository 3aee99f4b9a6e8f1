/*
 * Starts the server binary as a child process, hands it a token in one of four ways and talks to
 * it over HTTP on the loopback address. The constructor blocks until the server prints its first
 * line and takes the port from it, so requests can follow at once. The destructor ends the child
 * and waits for it.
 */
#include "server_process.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <stdexcept>

namespace fv::test {

ServerProcess::ServerProcess(const std::string& token, TokenVia via) : m_token(token) {
    int out[2];
    int in[2];
    if (::pipe(out) != 0 || ::pipe(in) != 0) throw std::runtime_error("pipe failed");
    std::string token_file;
    if (via == TokenVia::File) {
        token_file = (std::filesystem::temp_directory_path() / "fv-token-XXXXXX").string();
        // mkstemp fills in the X characters in place, so token_file holds the real name
        // afterwards.
        int fd = ::mkstemp(token_file.data());
        std::string line = token + "\n";
        if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            throw std::runtime_error("cannot write the token file");
        }
        ::close(fd);
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::close(in[1]);
        const char* binary = FV_SERVER_BINARY;
        // execl returns only on failure, so a break leads straight to _exit, which skips the exit
        // handlers and buffers inherited from the test.
        switch (via) {
            case TokenVia::Argument:
                ::execl(binary, binary, "--token", token.c_str(), static_cast<char*>(nullptr));
                break;
            case TokenVia::Environment:
                ::setenv("FV_SERVER_TOKEN", token.c_str(), 1);
                ::execl(binary, binary, static_cast<char*>(nullptr));
                break;
            case TokenVia::File:
                ::execl(binary, binary, "--token-file", token_file.c_str(), static_cast<char*>(nullptr));
                break;
            case TokenVia::StandardInput:
                ::dup2(in[0], STDIN_FILENO);
                ::execl(binary, binary, "--token-file", "-", static_cast<char*>(nullptr));
                break;
        }
        ::_exit(127);
    }
    ::close(in[0]);
    if (via == TokenVia::StandardInput) {
        // The extra byte is the newline that ends the token.
        if (::write(in[1], (token + "\n").data(), token.size() + 1) != static_cast<ssize_t>(token.size() + 1)) {
            throw std::runtime_error("write failed");
        }
    }
    ::close(in[1]);
    ::close(out[1]);
    // If the child dies early, read reports the end of the pipe, the line stays empty and the
    // match below throws.
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') m_first_line.push_back(c);
    ::close(out[0]);
    // The server has read its token before it prints the first line.
    if (!token_file.empty()) ::unlink(token_file.c_str());
    std::smatch match;
    static const std::regex pattern(R"(^http://127\.0\.0\.1:(\d+)/\?token=(.+)$)");
    if (!std::regex_match(m_first_line, match, pattern)) {
        throw std::runtime_error("unexpected first line from the server: " + m_first_line);
    }
    m_port = std::stoi(match[1].str());
}

ServerProcess::~ServerProcess() {
    // A child that was already killed remains a zombie until waitpid collects it, so both calls
    // are still valid then.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status;
        ::waitpid(m_pid, &status, 0);
    }
}

HttpAnswer ServerProcess::call(const std::string& command, const std::string& body) const {
    return request("POST", "/ipc/" + command, body, m_token, "127.0.0.1:" + std::to_string(m_port));
}

HttpAnswer ServerProcess::request(const std::string& method, const std::string& path, const std::string& body,
                                  const std::string& token, const std::string& host) const {
    httplib::Client client("127.0.0.1", m_port);
    httplib::Headers headers = {{"Host", host}};
    // An empty token sends no header at all, not an empty one.
    if (!token.empty()) headers.emplace("X-Fv-Token", token);
    // Any method other than POST goes out as a GET, without the body.
    httplib::Result result = method == "POST" ? client.Post(path.c_str(), headers, body, "application/json")
                                              : client.Get(path.c_str(), headers);
    // Throws only when no answer came; an HTTP error status is returned to the caller like any
    // other.
    if (!result) throw std::runtime_error("request failed: " + httplib::to_string(result.error()));
    return {result->status, result->get_header_value("Content-Type"), result->body};
}

}  // namespace fv::test
