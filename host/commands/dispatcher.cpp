#include "commands/dispatcher.h"

#include <atomic>
#include <exception>
#include <future>

#include "common/unicode.h"

namespace fv::commands {

Reply Reply::string(std::string_view s) {
    Reply reply;
    reply.body.clear();
    json::write_string(reply.body, s);
    return reply;
}

Outcome bounded_string(std::string_view s) {
    if (json::encoded_string_size(s) > kMaxStringReply) return fail(std::string(kStringReplyTooLargeError));
    return Reply::string(s);
}

// A repeated key yields its last value: {"a":1,"a":2} gives 2 for "a". No match gives nullopt.
std::optional<json::Value> find_argument(const json::Value& args, std::string_view key) {
    std::optional<json::Value> found;
    for (const auto& [name, value] : args.members()) {
        if (name == key) found = value;
    }
    return found;
}

namespace {

// The request a `Latest` body on this thread answers, and the newest one of its command.
struct LatestRequest {
    const std::atomic<std::uint64_t>* newest = nullptr;
    std::uint64_t number = 0;
};
thread_local LatestRequest t_latest;

}  // namespace

bool superseded() {
    return t_latest.newest != nullptr && t_latest.newest->load(std::memory_order_relaxed) != t_latest.number;
}

Dispatcher::Dispatcher(std::vector<Command> table, unsigned pool_threads)
    : m_table(std::move(table)), m_pool(pool_threads), m_serial(1), m_window(1), m_latest(1) {
    for (size_t i = 0; i < m_table.size(); ++i) {
        m_by_name.emplace(m_table[i].name, i);
        if (m_table[i].execution == Execution::Latest)
            m_newest.emplace(i, std::make_unique<std::atomic<std::uint64_t>>(0));
    }
}

const Command* Dispatcher::find(std::string_view name) const {
    auto it = m_by_name.find(name);
    return it == m_by_name.end() ? nullptr : &m_table[it->second];
}

void Dispatcher::run(const Command& command, const std::string& body, Done answer) {
    // No exception may cross the channel: a stray one becomes the answer's text. The guard keeps
    // the answer single even if a body throws after it already answered.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    Done done = [answered, answer = std::move(answer)](Outcome outcome) {
        if (!answered->exchange(true)) answer(std::move(outcome));
    };
    try {
        // An empty body reads as an object without members.
        bool empty = body.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!empty && !unicode::is_valid_utf8(body)) return done(fail(std::string(unicode::kInvalidUtf8Error)));
        // Keys the command does not read are ignored, so their values are only checked, not kept.
        auto parsed = json::parse(empty ? std::string_view("{}") : std::string_view(body), command.keys);
        if (!parsed) return done(fail(parsed.error()));
        command.run(parsed->root(), done);
    } catch (const std::exception& e) {
        done(fail(e.what()));
    } catch (...) {
        done(fail("unexpected failure"));
    }
}

void Dispatcher::dispatch(std::string_view name, std::string body, Done done) {
    const Command* command = find(name);
    if (command == nullptr) return done(fail("Command " + std::string(name) + " not found"));
    auto job = [this, command, body = std::move(body), done = std::move(done)]() mutable {
        // A request superseded while it waited is not worth starting.
        if (superseded()) return done(fail(std::string(kSupersededError)));
        run(*command, body, std::move(done));
    };
    switch (command->execution) {
        case Execution::Worker:
            m_serial.post(std::move(job));
            break;
        case Execution::Pool:
            m_pool.post(std::move(job));
            break;
        case Execution::Window:
            m_window.post(std::move(job));
            break;
        case Execution::Latest: {
            auto* newest = m_newest.at(static_cast<size_t>(command - m_table.data())).get();
            const std::uint64_t number = newest->fetch_add(1) + 1;
            m_latest.post([newest, number, job = std::move(job)]() mutable {
                t_latest = {newest, number};
                job();
                t_latest = {};
            });
            break;
        }
    }
}

// Must not be called from a Sync command's body: the serial queue has one worker, so waiting there
// for another Sync command would never end.
Outcome Dispatcher::call(std::string_view name, std::string body) {
    // Shared because a std::function must be copyable and a promise is not.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    dispatch(name, std::move(body), [promise](Outcome outcome) { promise->set_value(std::move(outcome)); });
    return future.get();
}

}  // namespace fv::commands
