#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace fv::workspace {

// Searches run beside the commands of the serial worker, but the index keeps a rollback journal,
// in which a reader holds off every writer's commit until it has finished. So searches give way: a
// connection that may write holds a writer turn for its whole life, a running search stops at its
// next step while one is held, waits until none is left and starts again. A save then waits for
// one row of a search at most, never for the whole of a slow one.
class IndexTurns {
  public:
    static IndexTurns& shared();

    class WriterTurn {
      public:
        WriterTurn() = default;
        explicit WriterTurn(IndexTurns& turns);
        WriterTurn(WriterTurn&& other) noexcept : m_turns(other.m_turns) { other.m_turns = nullptr; }
        WriterTurn& operator=(WriterTurn&& other) noexcept;
        WriterTurn(const WriterTurn&) = delete;
        WriterTurn& operator=(const WriterTurn&) = delete;
        ~WriterTurn() { release(); }

      private:
        void release();
        IndexTurns* m_turns = nullptr;
    };

    // True while a connection that may write is open on another thread: a running search should
    // stop. Turns held by the searching thread itself never stop it, or it would wait for itself.
    bool writer_waiting() const { return m_writers.load(std::memory_order_relaxed) > t_held; }

    enum class Wait { Clear, StillHeld, GaveUp };

    // Blocks until no other thread holds a writer turn, for at most `limit`, or until `give_up`
    // says the wait is pointless (it is asked again every few milliseconds).
    template <typename F>
    Wait wait_for_writers(std::chrono::milliseconds limit, F give_up) {
        const auto until = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(m_mutex);
        while (m_writers.load() > t_held) {
            if (give_up()) return Wait::GaveUp;
            if (std::chrono::steady_clock::now() >= until) return Wait::StillHeld;
            m_idle.wait_for(lock, std::chrono::milliseconds(20));
        }
        return Wait::Clear;
    }

  private:
    // Writer turns held by the current thread.
    static thread_local int t_held;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::atomic<int> m_writers{0};
};

}  // namespace fv::workspace
