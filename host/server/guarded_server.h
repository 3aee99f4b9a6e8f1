#pragma once

// The HTTP server under folvane-docs-server, hardened for a machine shared with other users and
// other local programs: one request per connection, whose header block must arrive whole within
// a deadline and a size limit before any worker sees it. Connections wait for their headers in
// the header gate, so the fixed set of workers only ever holds requests that have arrived.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "common/work_queue.h"
#include "server/header_gate.h"

namespace fv::server {

struct Limits {
    // A connection that has not sent its whole header block by then is dropped, so that clients
    // dribbling bytes cannot hold the workers.
    std::chrono::milliseconds header_deadline{5000};
    size_t max_header_bytes = 64 * 1024;
    // Connections waiting for their headers at once; past it the oldest is dropped.
    size_t max_waiting = 512;
    // Each wait for more of the body, and for the client to take the answer.
    std::chrono::seconds io_timeout{5};
    size_t workers = 16;
};

class GuardedServer : public httplib::Server {
  public:
    explicit GuardedServer(Limits limits = {});
    ~GuardedServer() override;

  private:
    bool process_and_close_socket(socket_t sock) override;
    // On a worker: answers the request whose header block is `block`, then closes the connection.
    void serve(int fd, std::string block);

    Limits m_limits;
    // The gate hands connections to the workers, so it stops first.
    std::unique_ptr<WorkQueue> m_workers;
    std::unique_ptr<HeaderGate> m_gate;
};

}  // namespace fv::server
