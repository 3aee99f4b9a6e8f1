#pragma once

// Compresses buffers at Deflate level 6 on a few worker threads. A buffer larger than one chunk is
// cut into chunks compressed side by side; each chunk is primed with the 32 KiB of input before it
// and all but the last end on a byte boundary (a sync flush), so the pieces joined in order form
// one valid Deflate stream that compresses as well as a single pass would.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fv::cloud {

inline constexpr int kDeflateLevel = 6;

class DeflateJob {
  public:
    explicit DeflateJob(std::string data);

    const std::string& data() const { return m_data; }
    size_t chunk_count() const { return m_pieces.size(); }
    uint64_t size() const { return m_size; }

    // Blocks until every chunk is compressed.
    void wait();
    bool done();
    // Only after wait(): the CRC-32 of the whole input and the Deflate pieces, or an error text.
    uint32_t crc() const;
    std::vector<std::string> take_pieces() { return std::move(m_pieces); }
    const std::string& error() const { return m_error; }
    // Frees the input once compressed; the pieces stay.
    void release_input() { std::string().swap(m_data); }

  private:
    friend class DeflatePool;
    void run_chunk(size_t index);

    std::string m_data;
    uint64_t m_size;
    std::vector<std::string> m_pieces;
    std::vector<uint32_t> m_crcs;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    size_t m_remaining;
    std::string m_error;
};

class DeflatePool {
  public:
    // Zero threads means one per processor.
    explicit DeflatePool(unsigned threads = 0);
    ~DeflatePool();
    DeflatePool(const DeflatePool&) = delete;
    DeflatePool& operator=(const DeflatePool&) = delete;

    void submit(const std::shared_ptr<DeflateJob>& job);

  private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<std::shared_ptr<DeflateJob>, size_t>> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace fv::cloud
