#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/command.h"
#include "common/work_queue.h"

namespace fv::commands {

// Looks commands up by name and runs them off the caller's thread: `worker` commands one at a time
// in arrival order, `pool` ones on a small pool, `window` ones on a thread of their own and `latest`
// ones on a worker of their own. `done` is called on whichever thread finished the command; front
// ends move the answer to their own thread.
class Dispatcher {
  public:
    explicit Dispatcher(std::vector<Command> table, unsigned pool_threads = 2);

    void dispatch(std::string_view name, std::string body, Done done);

    // Dispatches and waits for the answer; for the host server, tests and benchmarks.
    Outcome call(std::string_view name, std::string body);

    const Command* find(std::string_view name) const;

  private:
    void run(const Command& command, const std::string& body, Done done);

    std::vector<Command> m_table;
    std::unordered_map<std::string_view, size_t> m_by_name;
    // For each `Latest` command (by table index), the number of the newest request.
    std::unordered_map<size_t, std::unique_ptr<std::atomic<std::uint64_t>>> m_newest;
    // Declared last so their threads stop before the table they read goes away.
    WorkQueue m_pool;
    WorkQueue m_serial;
    // Window commands only hand the request to the front end, so they never wait behind the pool's
    // long jobs (a sign-in waits minutes for the browser).
    WorkQueue m_window;
    WorkQueue m_latest;
};

}  // namespace fv::commands
