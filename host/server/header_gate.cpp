/*
 * Watches the waiting connections from one thread with a single poll. admit queues a descriptor
 * under the mutex and writes to a pipe that is part of the poll set, so the loop wakes and takes
 * it over. Each round drops what is over the limit or past its deadline, then sleeps until a
 * socket has data or the nearest deadline comes. m_waiting needs no lock, since the destructor
 * touches it only after joining the thread.
 */
#include "server/header_gate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fv::server {

HeaderGate::HeaderGate(std::chrono::milliseconds deadline, size_t max_header_bytes, size_t max_waiting, Ready ready)
    : m_deadline(deadline),
      m_max_header_bytes(max_header_bytes),
      m_max_waiting(max_waiting),
      m_ready(std::move(ready)) {
    // With both ends at -1, poll ignores the entry and wake does nothing; arrivals and the stop
    // are then noticed when poll next returns, after m_deadline at the latest.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { loop(); });
}

HeaderGate::~HeaderGate() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    m_thread.join();
    for (const auto& waiting : m_waiting) ::close(waiting.fd);
    for (int fd : m_arrived) ::close(fd);
    for (int fd : m_wake) {
        if (fd >= 0) ::close(fd);
    }
}

void HeaderGate::admit(int fd) {
    {
        std::lock_guard lock(m_mutex);
        // After the stop no loop would pick the descriptor up, so it is closed here.
        if (m_stopping) {
            ::close(fd);
            return;
        }
        m_arrived.push_back(fd);
    }
    wake();
}

void HeaderGate::wake() {
    char byte = 1;
    // A full pipe already holds a wake-up.
    (void)!::write(m_wake[1], &byte, 1);
}

bool HeaderGate::read_some(Waiting& waiting) {
    char buffer[4096];
    for (;;) {
        // Keeps the block within the limit: with 65536 allowed and 65000 held, at most 536 more
        // bytes are read.
        size_t room = std::min(sizeof buffer, m_max_header_bytes - waiting.block.size());
        ssize_t n = ::recv(waiting.fd, buffer, room, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) break;
        // Only the new bytes and the three before them can complete the blank line.
        size_t from = waiting.block.size() < 3 ? 0 : waiting.block.size() - 3;
        waiting.block.append(buffer, static_cast<size_t>(n));
        if (waiting.block.find("\r\n\r\n", from) != std::string::npos) {
            // The callback now owns the descriptor, so false makes the loop forget the entry
            // without closing it.
            m_ready(waiting.fd, std::move(waiting.block));
            return false;
        }
        // Tested after the search, so a block whose blank line ends exactly at the limit still
        // passes.
        if (waiting.block.size() >= m_max_header_bytes) break;
    }
    ::close(waiting.fd);
    return false;
}

void HeaderGate::loop() {
    std::vector<pollfd> polled;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
            auto now = Clock::now();
            for (int fd : m_arrived) m_waiting.push_back({fd, now + m_deadline, {}});
            m_arrived.clear();
        }
        // Past the limit the oldest go first: they have had the longest to send their headers.
        if (m_waiting.size() > m_max_waiting) {
            // New arrivals go to the back and survivors keep their order, so the front is the
            // oldest: 515 waiting with a limit of 512 closes the first three.
            size_t excess = m_waiting.size() - m_max_waiting;
            for (size_t i = 0; i < excess; ++i) ::close(m_waiting[i].fd);
            m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(excess));
        }
        auto now = Clock::now();
        std::erase_if(m_waiting, [&](const Waiting& waiting) {
            if (waiting.deadline > now) return false;
            ::close(waiting.fd);
            return true;
        });

        polled.assign(1, pollfd{m_wake[0], POLLIN, 0});
        auto next = now + m_deadline;
        for (const auto& waiting : m_waiting) {
            polled.push_back({waiting.fd, POLLIN, 0});
            next = std::min(next, waiting.deadline);
        }
        // Rounded up, because 0.4 ms cut down to 0 would make the loop spin until the deadline
        // passed.
        auto timeout = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        int n = ::poll(polled.data(), polled.size(), static_cast<int>(std::max<int64_t>(0, timeout)));
        if (n < 0 && errno != EINTR) {
            // Out of memory for the poll set: try again shortly rather than spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (n <= 0) continue;
        if (polled[0].revents != 0) {
            char drain[64];
            // The pipe is emptied until the non-blocking read fails; a byte left behind would make
            // the next poll return at once.
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        // polled[i + 1] is m_waiting[i]: nothing was added or removed since the array was built.
        std::vector<Waiting> still;
        still.reserve(m_waiting.size());
        for (size_t i = 0; i < m_waiting.size(); ++i) {
            if (polled[i + 1].revents == 0 || read_some(m_waiting[i])) still.push_back(std::move(m_waiting[i]));
        }
        m_waiting.swap(still);
    }
}

}  // namespace fv::server
