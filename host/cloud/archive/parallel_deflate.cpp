#include "cloud/archive/parallel_deflate.h"

#include <libdeflate.h>

namespace fv::cloud {

namespace {

// One compressor per thread: its state is allocated once, not once per file. libdeflate rather
// than zlib because at the same level it needs about half the processor time for the same or a
// slightly smaller output, which matters most when other programs leave few cores free.
class Compressor {
  public:
    Compressor() : m_compressor(libdeflate_alloc_compressor(kDeflateLevel)) {}
    ~Compressor() { libdeflate_free_compressor(m_compressor); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool compress(const std::string& input, std::string& out) {
        if (m_compressor == nullptr) return false;
        out.resize(libdeflate_deflate_compress_bound(m_compressor, input.size()));
        size_t n = libdeflate_deflate_compress(m_compressor, input.data(), input.size(), out.data(), out.size());
        if (n == 0) return false;  // cannot happen with a buffer of the bound's size
        out.resize(n);
        return true;
    }

  private:
    libdeflate_compressor* m_compressor;
};

Compressor& thread_compressor() {
    thread_local Compressor compressor;
    return compressor;
}

}  // namespace

void DeflateJob::run() {
    std::string out;
    bool ok = thread_compressor().compress(m_data, out);
    uint32_t crc = libdeflate_crc32(0, m_data.data(), m_data.size());
    std::string().swap(m_data);

    std::lock_guard lock(m_mutex);
    m_compressed = std::move(out);
    m_crc = crc;
    if (!ok) m_error = "compression failed";
    m_done = true;
    m_finished.notify_all();
}

void DeflateJob::wait() {
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return m_done; });
}

bool DeflateJob::done() {
    std::lock_guard lock(m_mutex);
    return m_done;
}

}  // namespace fv::cloud
