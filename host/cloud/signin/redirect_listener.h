#pragma once

// The one-shot loopback listener that receives the browser's redirect after sign-in.

#include <chrono>
#include <string>

#include "common/expected.h"

namespace fv::cloud {

inline constexpr std::string_view kSuccessPage =
    "<html><body style=\"font-family:sans-serif;padding:2rem\"><h3>Anmeldung erfolgreich</h3><p>Dieses Fenster "
    "kann geschlossen werden &mdash; zur&uuml;ck zu Folvane Docs.</p></body></html>";
inline constexpr std::string_view kFailurePage =
    "<html><body style=\"font-family:sans-serif;padding:2rem\"><h3>Anmeldung fehlgeschlagen</h3><p>Bitte in der App "
    "erneut versuchen.</p></body></html>";

struct RedirectTiming {
    std::chrono::milliseconds deadline{300'000};
    std::chrono::milliseconds poll{150};
    std::chrono::milliseconds read_timeout{5'000};
};

// A TCP listener on 127.0.0.1 at a port the system chooses; closed when destroyed.
class Listener {
  public:
    static Result<Listener> bind_loopback();
    Listener(Listener&& other) noexcept : m_fd(other.m_fd), m_port(other.m_port) { other.m_fd = -1; }
    Listener& operator=(Listener&&) = delete;
    ~Listener();

    int fd() const { return m_fd; }
    int port() const { return m_port; }
    void close();

  private:
    Listener(int fd, int port) : m_fd(fd), m_port(port) {}
    int m_fd = -1;
    int m_port = 0;
};

// Serves the first connection only: reads one request of at most 4096 bytes, answers it with the
// success or failure page, and returns the authorization code when the state matches.
Result<std::string> wait_for_redirect(Listener& listener, const std::string& expected_state,
                                      const RedirectTiming& timing = {});

}  // namespace fv::cloud
