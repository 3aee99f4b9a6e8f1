#pragma once

// The HTTP server under folvane-docs-server, hardened for a machine shared with other users and
// other local programs: one request per connection, whose header block must arrive whole within
// a deadline and a size limit before any worker parses it, on a fixed set of workers.

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace fv::server {

struct Limits {
    // A connection that has not sent its whole header block by then is dropped, so that clients
    // dribbling bytes cannot hold the workers.
    std::chrono::milliseconds header_deadline{5000};
    size_t max_header_bytes = 64 * 1024;
    // Each wait for more of the body, and for the client to take the answer.
    std::chrono::seconds io_timeout{5};
    size_t workers = 16;
};

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(Limits limits = {});

private:
    bool process_and_close_socket(socket_t sock) override;

    Limits m_limits;
};

}  // namespace fv::server
