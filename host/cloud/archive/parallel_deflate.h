#pragma once

// Compresses whole files at Deflate level 6 on a few worker threads, one file per task, so an
// export keeps every core busy while the files are still written in order.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fv::cloud {

inline constexpr int kDeflateLevel = 6;

class DeflateJob {
  public:
    explicit DeflateJob(std::string data) : m_data(std::move(data)), m_size(m_data.size()) {}

    uint64_t size() const { return m_size; }

    // Blocks until the data is compressed.
    void wait();
    bool done();

    // Only after wait(): the CRC-32 of the input, the raw Deflate data, or an error text.
    uint32_t crc() const { return m_crc; }
    std::string take_compressed() { return std::move(m_compressed); }
    const std::string& error() const { return m_error; }

  private:
    friend class DeflatePool;
    void run();

    std::string m_data;
    uint64_t m_size;
    std::string m_compressed;
    uint32_t m_crc = 0;
    std::string m_error;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
};

class DeflatePool {
  public:
    // Zero threads means one per processor.
    explicit DeflatePool(unsigned threads = 0);
    ~DeflatePool();
    DeflatePool(const DeflatePool&) = delete;
    DeflatePool& operator=(const DeflatePool&) = delete;

    void submit(std::shared_ptr<DeflateJob> job);

  private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<DeflateJob>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace fv::cloud
