#pragma once

// Holds the connections that have not yet sent their whole header block, all on one thread, so
// that a client which connects and says nothing (or dribbles) costs a file descriptor and never a
// worker. A connection leaves the gate with its header block read, or closed: at the deadline, past
// the size limit, or when the client goes away.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fv::server {

class HeaderGate {
  public:
    // `ready` gets each connection whose header block (and whatever followed it) has arrived, and
    // owns it from then on; it runs on the gate's thread and must only hand the work on.
    using Ready = std::function<void(int fd, std::string block)>;

    HeaderGate(std::chrono::milliseconds deadline, size_t max_header_bytes, size_t max_waiting, Ready ready);
    ~HeaderGate();
    HeaderGate(const HeaderGate&) = delete;
    HeaderGate& operator=(const HeaderGate&) = delete;

    // Takes the connection over; any thread.
    void admit(int fd);

  private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        int fd;
        Clock::time_point deadline;
        std::string block;
    };

    void loop();
    void wake();
    // Reads what is there; false when the connection is done with (ready or closed).
    bool read_some(Waiting& waiting);

    const std::chrono::milliseconds m_deadline;
    const size_t m_max_header_bytes;
    const size_t m_max_waiting;
    Ready m_ready;
    int m_wake[2] = {-1, -1};

    std::mutex m_mutex;
    std::vector<int> m_arrived;
    bool m_stopping = false;

    // The gate thread's own.
    std::vector<Waiting> m_waiting;
    std::thread m_thread;
};

}  // namespace fv::server
