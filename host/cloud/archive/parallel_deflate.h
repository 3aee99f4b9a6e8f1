#pragma once

// Compresses whole files at Deflate level 6, one file per job, so that an export can run the jobs
// on a few worker threads and keep every core busy while the files are still written in order.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace fv::cloud {

inline constexpr int kDeflateLevel = 6;

class DeflateJob {
  public:
    explicit DeflateJob(std::string data) : m_data(std::move(data)), m_size(m_data.size()) {}

    uint64_t size() const { return m_size; }

    // Compresses the data, on whichever thread runs the job.
    void run();
    // Blocks until the data is compressed.
    void wait();
    bool done();

    // Only after wait(): the CRC-32 of the input, the raw Deflate data, or an error text.
    uint32_t crc() const { return m_crc; }
    std::string take_compressed() { return std::move(m_compressed); }
    const std::string& error() const { return m_error; }

  private:
    std::string m_data;
    uint64_t m_size;
    std::string m_compressed;
    uint32_t m_crc = 0;
    std::string m_error;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
};

}  // namespace fv::cloud
