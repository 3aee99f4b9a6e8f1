/*
 * Receives one browser redirect on a loopback port and takes the authorization code from its
 * query. bind_loopback opens the socket, whose port the caller needs for the redirect address.
 * wait_for_redirect then polls for a connection until the deadline, closes the listener, reads the
 * request, and sends a page before it returns the code or an error. Listener owns the listening
 * descriptor and Fd the accepted one, so early returns need no cleanup of their own.
 */
#include "cloud/signin/redirect_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

#include "common/files.h"
#include "common/unicode.h"

namespace fv::cloud {

namespace {

constexpr size_t kMaxRequest = 4096;

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

void answer(int fd, std::string_view page) {
    std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
        "\r\nConnection: close\r\n\r\n";
    reply += page;
    std::string_view rest = reply;
    while (!rest.empty()) {
        // MSG_NOSIGNAL turns a closed connection into an error; otherwise SIGPIPE would by default
        // end the process. send may also take only part of the reply, hence the loop.
        ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return;  // the browser went away: nothing more to tell it
        rest.remove_prefix(static_cast<size_t>(sent));
    }
}

// The request target of the first line: its second whitespace-separated word.
std::string request_target(const std::string& request) {
    std::string line = request.substr(0, request.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    size_t i = 0;
    // "GET /?code=a&state=b HTTP/1.1" yields "/?code=a&state=b"; a line with fewer than two words
    // yields an empty target.
    int word = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        if (start == i) break;
        if (++word == 2) return line.substr(start, i - start);
    }
    return "";
}

}  // namespace

Result<Listener> Listener::bind_loopback() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(files::os_error(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // Port 0 leaves the choice to the system, so getsockname has to follow bind to learn the real
    // port.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        ::close(fd);
        return fail(files::os_error(error));
    }
    return Listener(fd, ntohs(address.sin_port));
}

Listener::~Listener() {
    close();
}

void Listener::close() {
    if (m_fd >= 0) ::close(m_fd);
    // Makes a repeated close harmless: wait_for_redirect, its caller and the destructor may each
    // call it.
    m_fd = -1;
}

Result<std::string> wait_for_redirect(Listener& listener, const std::string& expected_state,
                                      const RedirectTiming& timing) {
    // Without O_NONBLOCK, accept4 would block until a browser connects and the deadline would
    // never be checked.
    int flags = ::fcntl(listener.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(listener.fd(), F_SETFL, flags | O_NONBLOCK) != 0) return fail(files::os_error(errno));
    auto deadline = std::chrono::steady_clock::now() + timing.deadline;
    int connection = -1;
    for (;;) {
        connection = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) break;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            // Checked only after an accept that found nothing, so the wait can overrun the
            // deadline by about one poll interval.
            if (std::chrono::steady_clock::now() >= deadline)
                return fail("login timed out — no response from the browser");
            std::this_thread::sleep_for(timing.poll);
            continue;
        }
        return fail(files::os_error(errno));
    }
    Fd guard{connection};
    // Only this connection is served: anything arriving later finds the port closed.
    listener.close();

    timeval timeout{};
    // Splits milliseconds into seconds and microseconds: 1,500 becomes 1 s and 500,000 µs.
    timeout.tv_sec = timing.read_timeout.count() / 1000;
    timeout.tv_usec = (timing.read_timeout.count() % 1000) * 1000;
    (void)::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string raw(kMaxRequest, '\0');
    // Accepted sockets do not inherit O_NONBLOCK on Linux, so this waits up to the read timeout. A
    // timeout, error or closed connection leaves an empty request, which ends in the failure page
    // and the state mismatch error.
    ssize_t got = ::recv(connection, raw.data(), raw.size(), 0);
    raw.resize(got > 0 ? static_cast<size_t>(got) : 0);
    std::string request = unicode::lossy_utf8(raw);

    std::string target = request_target(request);
    size_t question = target.find('?');
    std::string query = question == std::string::npos ? "" : target.substr(question + 1);
    std::optional<std::string> code, state, error;
    size_t start = 0;
    // The last piece ends at query.size(), which moves start to size + 1 and stops the loop. An
    // empty query makes one pass with an empty name.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string piece = query.substr(start, end - start);
        size_t equals = piece.find('=');
        std::string name = piece.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : piece.substr(equals + 1);
        // A repeated code or state replaces the earlier one, while the first of error and
        // error_description wins.
        if (name == "code") {
            code = value;
        } else if (name == "state") {
            state = value;
        } else if ((name == "error" || name == "error_description") && !error) {
            for (char& c : value) {
                if (c == '+') c = ' ';
            }
            error = value;
        }
        start = end + 1;
    }

    // A code counts only with the state this sign-in sent, so a redirect belonging to another
    // attempt is refused.
    bool ok = code && state && *state == expected_state;
    answer(connection, ok ? kSuccessPage : kFailurePage);
    if (ok) return *code;
    if (error) return fail("login was denied: " + *error);
    return fail("login redirect was invalid (state mismatch)");
}

}  // namespace fv::cloud
