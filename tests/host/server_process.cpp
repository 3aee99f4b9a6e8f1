#include "server_process.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>

namespace fv::test {

ServerProcess::ServerProcess(const std::string& token) : m_token(token) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(FV_SERVER_BINARY, FV_SERVER_BINARY, "--token", token.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') m_first_line.push_back(c);
    ::close(out[0]);
    std::smatch match;
    static const std::regex pattern(R"(^http://127\.0\.0\.1:(\d+)/\?token=(.+)$)");
    if (!std::regex_match(m_first_line, match, pattern)) {
        throw std::runtime_error("unexpected first line from the server: " + m_first_line);
    }
    m_port = std::stoi(match[1].str());
}

ServerProcess::~ServerProcess() {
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
    if (!token.empty()) headers.emplace("X-Fv-Token", token);
    httplib::Result result = method == "POST" ? client.Post(path.c_str(), headers, body, "application/json")
                                              : client.Get(path.c_str(), headers);
    if (!result) throw std::runtime_error("request failed: " + httplib::to_string(result.error()));
    return {result->status, result->get_header_value("Content-Type"), result->body};
}

}  // namespace fv::test
