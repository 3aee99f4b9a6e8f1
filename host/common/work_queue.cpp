/*
 * Runs posted jobs on threads that sleep until there is a job or the queue is stopping. Both
 * conditions change under one mutex, so no wake-up is lost between a thread's check and its wait.
 */
#include "common/work_queue.h"

namespace fv {

WorkQueue::WorkQueue(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { loop(); });
}

WorkQueue::~WorkQueue() {
    // Dropped only once the lock is released: a job's captures may do anything as they go.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_wake.notify_all();
    for (auto& thread : m_threads) thread.join();
}

void WorkQueue::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkQueue::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Tested before the jobs, so stopping wins over queued work.
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Run without the lock, so a job may post further jobs.
        job();
    }
}

}  // namespace fv
