/*
 * Counts writer turns in total and per thread, so that a search yields only to other threads'
 * turns.
 */
#include "workspace/index_turns.h"

namespace fv::workspace {

thread_local int IndexTurns::t_held = 0;

IndexTurns& IndexTurns::shared() {
    static IndexTurns turns;
    return turns;
}

IndexTurns::WriterTurn::WriterTurn(IndexTurns& turns) : m_turns(&turns) {
    std::lock_guard lock(turns.m_mutex);
    ++turns.m_writers;
    ++t_held;
}

IndexTurns::WriterTurn& IndexTurns::WriterTurn::operator=(WriterTurn&& other) noexcept {
    if (this != &other) {
        // Without this, a turn already held would stay counted.
        release();
        m_turns = other.m_turns;
        other.m_turns = nullptr;
    }
    return *this;
}

void IndexTurns::WriterTurn::release() {
    if (m_turns == nullptr) return;
    {
        std::lock_guard lock(m_turns->m_mutex);
        --m_turns->m_writers;
        // Must run on the thread that took the turn: elsewhere t_held could fall to -1, and 0 > -1
        // reads as a waiting writer.
        --t_held;
    }
    m_turns->m_idle.notify_all();
    m_turns = nullptr;
}

}  // namespace fv::workspace
