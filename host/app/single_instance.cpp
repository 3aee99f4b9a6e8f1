/*
 * Lets one launch own a Unix socket and later launches hand over to it. claim tries hand_over
 * first, and only when that fails does it bind and listen on the same path itself. The GLib main
 * loop then watches the listening socket and runs on_connection for a later launch, which calls
 * the callback that claim stored in g_on_second_launch. That callback therefore runs only while
 * the default main context is being iterated.
 */
#include "app/single_instance.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace fv::app {

namespace {

// Set after bind and listen succeed but before the socket is watched, so on_connection finds it
// ready.
std::function<void()>* g_on_second_launch = nullptr;

bool fill_address(sockaddr_un& addr, const std::string& path) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // Equality is refused too, because a zero byte must remain to end the path: with the 108-byte
    // sun_path of Linux, 107 bytes fit and 108 do not.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

// True when a running instance accepted the hand-over.
bool hand_over(const sockaddr_un& addr) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && ::write(fd, "activate\n", 9) == 9;
    if (ok) {
        // Wait for the running instance to acknowledge, so that our exit never races its reading.
        char c;
        ok = ::read(fd, &c, 1) == 1;
    }
    ::close(fd);
    return ok;
}

gboolean on_connection(gint listen_fd, GIOCondition, gpointer) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return G_SOURCE_CONTINUE;
    char buffer[16];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0 && std::string_view(buffer, static_cast<size_t>(n)).starts_with("activate")) {
        // Answered before the callback runs, so the waiting launch can exit however long the
        // callback takes.
        [[maybe_unused]] ssize_t w = ::write(fd, "k", 1);
        if (g_on_second_launch != nullptr) (*g_on_second_launch)();
    }
    ::close(fd);
    return G_SOURCE_CONTINUE;
}

}  // namespace

std::string SingleInstance::socket_path() {
    const char* runtime = g_get_user_runtime_dir();
    return std::string(runtime) + "/folvane-docs-" + std::to_string(::getuid()) + ".sock";
}

SingleInstance::Role SingleInstance::claim(std::function<void()> on_second_launch) {
    std::string path = socket_path();
    sockaddr_un addr{};
    if (!fill_address(addr, path)) {
        std::cerr << "folvane-docs: single instance unavailable: socket path too long: " << path << "\n";
        return Role::Primary;
    }
    // The second round covers a launch that binds the path between our unlink and our bind: bind
    // fails with EADDRINUSE, and the next hand_over can reach the winner.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (hand_over(addr)) return Role::HandedOver;
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            std::cerr << "folvane-docs: single instance unavailable: " << std::strerror(errno) << "\n";
            return Role::Primary;
        }
        // Nobody answered: a socket file left there belongs to a crashed instance.
        ::unlink(path.c_str());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0) {
            g_on_second_launch = new std::function<void()>(std::move(on_second_launch));
            g_unix_fd_add(fd, G_IO_IN, on_connection, nullptr);
            return Role::Primary;
        }
        // Saved first because close may change errno.
        int error = errno;
        ::close(fd);
        // Another launch won the race for the socket: hand over to it on the next round.
        if (error != EADDRINUSE || attempt == 1) {
            std::cerr << "folvane-docs: single instance unavailable: " << std::strerror(error) << "\n";
            return Role::Primary;
        }
    }
    return Role::Primary;
}

}  // namespace fv::app
