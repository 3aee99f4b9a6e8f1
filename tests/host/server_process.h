#pragma once

#include <sys/types.h>

#include <string>

namespace fv::test {

struct HttpAnswer {
    int status = 0;
    std::string content_type;
    std::string body;
};

// How the token reaches the server.
enum class TokenVia { Argument, Environment, File, StandardInput };

// A running folvane-docs-server on a free loopback port, stopped when this goes away.
class ServerProcess {
  public:
    explicit ServerProcess(const std::string& token = "test-token", TokenVia via = TokenVia::Argument);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    pid_t pid() const { return m_pid; }
    int port() const { return m_port; }
    const std::string& token() const { return m_token; }
    const std::string& first_line() const { return m_first_line; }

    // POST /ipc/<command> with the right token.
    HttpAnswer call(const std::string& command, const std::string& body) const;

    // Any request, with full control over the headers that matter here.
    HttpAnswer request(const std::string& method, const std::string& path, const std::string& body,
                       const std::string& token, const std::string& host) const;

  private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_token;
    std::string m_first_line;
};

}  // namespace fv::test
