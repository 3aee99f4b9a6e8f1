/*
 * Takes each accepted socket from the accepting thread to the header gate, and from there, once
 * its header block has arrived, to a worker that answers one request on it. The worker feeds
 * httplib a stream that first replays the block and then reads the socket. A descriptor has one
 * owner at a time: the gate, then a Connection while it is queued, then serve, which closes it.
 */
#include "server/guarded_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace fv::server {

namespace {

using Clock = std::chrono::steady_clock;

// POLLHUP and POLLERR also count as ready, so it is the recv or send after this call that finds
// out the connection has ended.
bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, timeout.count())));
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

// Leaves ip and port as the caller set them when the lookup fails or the address is not IPv4.
void address_of(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int ok = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (ok != 0 || address.ss_family != AF_INET) return;
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(in->sin_port);
}

// A socket whose first bytes, the header block, were already read.
class PrefixedStream : public httplib::Stream {
  public:
    PrefixedStream(int fd, std::string prefix, std::chrono::milliseconds timeout)
        : m_fd(fd), m_prefix(std::move(prefix)), m_timeout(timeout) {}

    // Replayed bytes are no longer in the socket, so polling for them could wait out the whole
    // timeout.
    bool is_readable() const override { return m_used < m_prefix.size() || wait_for(m_fd, POLLIN, m_timeout); }
    bool is_writable() const override { return wait_for(m_fd, POLLOUT, m_timeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_used < m_prefix.size()) {
            // One call never mixes the two sources: a 100-byte prefix read 40 bytes at a time
            // gives 40, 40 and 20, and the next call goes to the socket.
            size_t n = std::min(size, m_prefix.size() - m_used);
            std::memcpy(ptr, m_prefix.data() + m_used, n);
            m_used += n;
            // Swapping frees the memory, which clear() need not do. m_used keeps the old length,
            // which is not below the new size of 0, so later reads go to the socket.
            if (m_used == m_prefix.size()) std::string().swap(m_prefix);
            return static_cast<ssize_t>(n);
        }
        if (!wait_for(m_fd, POLLIN, m_timeout)) return -1;
        for (;;) {
            ssize_t n = ::recv(m_fd, ptr, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        for (;;) {
            // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which
            // by default ends the process.
            ssize_t n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(m_fd, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(m_fd, false, ip, port); }
    socket_t socket() const override { return m_fd; }

  private:
    int m_fd;
    std::string m_prefix;
    size_t m_used = 0;
    std::chrono::milliseconds m_timeout;
};

// Only hands the connection to the header gate, on the thread that accepted it.
class HandOver : public httplib::TaskQueue {
  public:
    // Running fn in place is cheap because process_and_close_socket only queues the descriptor;
    // anything slower there would hold up accepting.
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// A connection that a worker has not served yet, closed if it never is (queued when the server
// went away).
struct Connection {
    explicit Connection(int fd) : fd(fd) {}
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

}  // namespace

GuardedServer::GuardedServer(Limits limits) : m_limits(limits) {
    new_task_queue = [] { return new HandOver(); };
    m_workers = std::make_unique<WorkQueue>(static_cast<unsigned>(m_limits.workers));
    m_gate = std::make_unique<HeaderGate>(m_limits.header_deadline, m_limits.max_header_bytes, m_limits.max_waiting,
                                          [this](int fd, std::string block) {
                                              // Held by shared_ptr so that the closure stays
                                              // copyable while its copies share one descriptor,
                                              // closed once.
                                              auto connection = std::make_shared<Connection>(fd);
                                              m_workers->post([this, connection, block = std::move(block)]() mutable {
                                                  // Emptying the Connection first matters: its
                                                  // destructor would otherwise close a number that
                                                  // serve has already closed and the system may have
                                                  // given to another connection.
                                                  int fd = std::exchange(connection->fd, -1);
                                                  serve(fd, std::move(block));
                                              });
                                          });
    set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(m_limits.io_timeout).count());
    set_write_timeout(std::chrono::duration_cast<std::chrono::seconds>(m_limits.io_timeout).count());
}

GuardedServer::~GuardedServer() {
    // Resetting the gate joins the thread that posts to m_workers, so no post can reach a
    // destroyed queue.
    m_gate.reset();
    m_workers.reset();
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    m_gate->admit(sock);
    return true;
}

void GuardedServer::serve(int sock, std::string block) {
    {
        PrefixedStream stream(sock, std::move(block), m_limits.io_timeout);
        // One request per connection: whatever a refused client still sends is never read.
        bool closed = false;
        process_request(stream, true, closed, nullptr);
    }
    // Closing with unread bytes would reset the connection and could lose the answer on its way;
    // end our side, then drop a little of what is still coming before closing for good.
    ::shutdown(sock, SHUT_WR);
    char sink[16 * 1024];
    auto until = Clock::now() + std::chrono::milliseconds(200);
    // Ends at 200 ms, at 1 MiB (64 full reads of 16 KiB) or when the client closes, whichever
    // comes first, so a client that keeps sending cannot hold the worker.
    for (size_t dropped = 0; dropped < (1u << 20);) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0 || !wait_for(sock, POLLIN, left)) break;
        ssize_t n = ::recv(sock, sink, sizeof sink, 0);
        if (n <= 0) break;
        dropped += static_cast<size_t>(n);
    }
    ::close(sock);
}

}  // namespace fv::server
