/*
 * Cuts a buffer into fixed-size chunks, deflates them on pool threads and keeps the results in
 * input order. submit queues one task per chunk, each sharing ownership of the job; loop pops a
 * task and calls run_chunk, which fills the slots of its own index, so chunks may finish in any
 * order. The job's mutex guards those slots, the error and the countdown that wait blocks on,
 * while the pool's separate mutex guards the queue and the stop flag.
 */
#include "cloud/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>

namespace fv::cloud {

namespace {

constexpr size_t kChunkSize = 512 * 1024;
constexpr size_t kWindow = 32 * 1024;

// One zlib stream per thread, reset between chunks, so the 300 KiB of stream state is allocated
// once per thread rather than once per file.
class Deflater {
  public:
    // Negative window bits select raw Deflate without a zlib header or trailer, which would
    // otherwise sit between the joined pieces.
    Deflater() { m_ok = deflateInit2(&m_stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Deflater() {
        if (m_ok) deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses `input`; `dictionary` is the input just before it. Returns false on a zlib failure.
    bool compress(std::string_view input, std::string_view dictionary, bool last, std::string& out) {
        // The reset also drops the previous chunk's history, so the dictionary has to be set after
        // it and before the first deflate call.
        if (!m_ok || deflateReset(&m_stream) != Z_OK) return false;
        if (!dictionary.empty() && deflateSetDictionary(&m_stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                                                        static_cast<uInt>(dictionary.size())) != Z_OK) {
            return false;
        }
        out.resize(deflateBound(&m_stream, input.size()) + 16);
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        m_stream.avail_in = static_cast<uInt>(input.size());
        size_t produced = 0;
        for (;;) {
            m_stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            m_stream.avail_out = static_cast<uInt>(out.size() - produced);
            int rc = deflate(&m_stream, last ? Z_FINISH : Z_SYNC_FLUSH);
            produced = out.size() - m_stream.avail_out;
            if (last && rc == Z_STREAM_END) break;
            // Space left over shows that the flush is complete. A full buffer may hide pending
            // output, so it is enlarged and deflate called again.
            if (!last && rc == Z_OK && m_stream.avail_in == 0 && m_stream.avail_out > 0) break;
            if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
            out.resize(out.size() * 2 + 64);
        }
        out.resize(produced);
        return true;
    }

  private:
    z_stream m_stream{};
    bool m_ok = false;
};

Deflater& thread_deflater() {
    thread_local Deflater deflater;
    return deflater;
}

}  // namespace

DeflateJob::DeflateJob(std::string data) : m_data(std::move(data)), m_size(m_data.size()) {
    // Rounds up, with at least one chunk so that empty input still gets a final block: 0 bytes
    // give 1 chunk, 1,048,577 bytes give 3.
    size_t chunks = std::max<size_t>(1, (m_data.size() + kChunkSize - 1) / kChunkSize);
    m_pieces.resize(chunks);
    m_crcs.resize(chunks);
    m_remaining = chunks;
}

void DeflateJob::run_chunk(size_t index) {
    size_t begin = index * kChunkSize;
    size_t end = std::min(m_data.size(), begin + kChunkSize);
    std::string_view all(m_data);
    std::string_view input = all.substr(begin, end - begin);
    // Chunk 0 gets an empty dictionary; chunk 1 begins at 524,288 and is primed from 491,520. This
    // reads input, not another chunk's output, so chunks need not wait for each other.
    size_t dictionary_start = begin > kWindow ? begin - kWindow : 0;
    std::string_view dictionary = all.substr(dictionary_start, begin - dictionary_start);
    bool last = index + 1 == m_pieces.size();

    std::string out;
    bool ok = thread_deflater().compress(input, dictionary, last, out);
    uint32_t crc = static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(input.data()), static_cast<z_size_t>(input.size())));

    std::lock_guard lock(m_mutex);
    m_pieces[index] = std::move(out);
    m_crcs[index] = crc;
    // A failed chunk still counts down below, otherwise wait would block forever.
    if (!ok && m_error.empty()) m_error = "compression failed";
    if (--m_remaining == 0) m_finished.notify_all();
}

void DeflateJob::wait() {
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return m_remaining == 0; });
}

bool DeflateJob::done() {
    std::lock_guard lock(m_mutex);
    return m_remaining == 0;
}

uint32_t DeflateJob::crc() const {
    uLong crc = m_crcs.empty() ? 0 : m_crcs[0];
    for (size_t i = 1; i < m_crcs.size(); ++i) {
        size_t begin = i * kChunkSize;
        // The last chunk may be short: with 600,000 bytes, chunk 1 counts 75,712. m_size is used
        // because release_input may already have emptied m_data.
        size_t length = std::min<uint64_t>(m_size - begin, kChunkSize);
        crc = crc32_combine64(crc, m_crcs[i], static_cast<z_off64_t>(length));
    }
    return static_cast<uint32_t>(crc);
}

DeflatePool::DeflatePool(unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { loop(); });
}

DeflatePool::~DeflatePool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Chunks not yet started are dropped; those already running finish before join returns.
        m_tasks.clear();
    }
    m_wake.notify_all();
    for (auto& t : m_threads) t.join();
}

void DeflatePool::submit(const std::shared_ptr<DeflateJob>& job) {
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < job->chunk_count(); ++i) m_tasks.emplace_back(job, i);
    }
    if (job->chunk_count() == 1) {
        m_wake.notify_one();
    } else {
        m_wake.notify_all();
    }
}

void DeflatePool::loop() {
    for (;;) {
        std::pair<std::shared_ptr<DeflateJob>, size_t> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
            if (m_stopping) return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs without the pool's lock, so other workers can take tasks meanwhile.
        task.first->run_chunk(task.second);
    }
}

}  // namespace fv::cloud
