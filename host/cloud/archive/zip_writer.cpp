/*
 * Writes a ZIP archive front to back without seeking: add() emits a local header and the already
 * compressed data and remembers a central record, and finish() emits those records and the end
 * records. Everything passes through write(), which buffers small pieces and advances m_offset,
 * the source of the offsets stored in the archive. The writer owns its descriptor. Only finish()
 * makes the archive complete, and it must come last because it closes the descriptor.
 */
#include "cloud/archive/zip_writer.h"

#include <unistd.h>

#include <cerrno>

#include "common/files.h"

namespace fv::cloud {

namespace {

constexpr uint16_t kVersionNeeded = 20;      // Deflate
constexpr uint16_t kVersionNeeded64 = 45;    // ZIP64 extra field in the central record
constexpr uint16_t kVersionMadeBy = 0x0314;  // Unix, 2.0: readers then honour the mode below
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kDosTime = 0;                        // 00:00:00
// Month and day count from 1, so the value is 33 rather than 0. With a constant date and time the
// headers do not depend on when a file was changed.
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
// The Unix mode, a regular file with rw-r--r--, belongs in the upper 16 bits: 0100644 is 0x81A4,
// giving 0x81A40000.
constexpr uint32_t kExternalMode = 0100644u << 16;
constexpr size_t kBufferSize = 1 << 20;

void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

void put64(std::string& out, uint64_t v) {
    put32(out, static_cast<uint32_t>(v & 0xFFFFFFFF));
    put32(out, static_cast<uint32_t>(v >> 32));
}

// Used for both the local and the central header, so that the two agree on how the name is
// encoded. Pure ASCII names need no flag.
uint16_t name_flags(std::string_view name) {
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) return kFlagUtf8;
    }
    return 0;
}

}  // namespace

std::unique_ptr<ZipWriter> ZipWriter::create(int fd) {
    return std::unique_ptr<ZipWriter>(new ZipWriter(fd));
}

ZipWriter::ZipWriter(int fd) : m_fd(fd) {
    m_buffer.reserve(kBufferSize);
}

// Closes without flushing: if finish() was not reached, buffered bytes are dropped.
ZipWriter::~ZipWriter() {
    if (m_fd >= 0) ::close(m_fd);
}

// The buffer is emptied even when the write fails, so a failed flush cannot be retried.
Status ZipWriter::flush() {
    auto ok = files::write_all(m_fd, m_buffer);
    m_buffer.clear();
    return ok;
}

Status ZipWriter::write(std::string_view data) {
    // Counts bytes still in the buffer too, so m_offset is the position in the archive, not in the
    // file as written so far.
    m_offset += data.size();
    // Flushing first keeps the order right for the direct write below. With 1,000,000 bytes
    // buffered, another 100,000 would pass 1,048,576, so the old ones go out first.
    if (m_buffer.size() + data.size() > kBufferSize) {
        TRY(flush());
    }
    // Large entries go straight to the file rather than through a copy.
    if (data.size() >= kBufferSize) return files::write_all(m_fd, data);
    m_buffer.append(data);
    return {};
}

Status ZipWriter::add(const DeflatedEntry& entry) {
    uint64_t compressed = entry.compressed.size();
    // Both checks come before any output, so a refused entry adds no bytes to the archive.
    if (entry.size >= kZip32Limit || compressed >= kZip32Limit) return fail(std::string(kLargeFileError));
    if (entry.name.size() > 0xFFFF) return fail("file name too long for a Zip archive: " + entry.name);

    // m_offset must be taken before the header is written, as the central record points to the
    // header's first byte.
    CentralRecord record{entry.name, entry.crc, static_cast<uint32_t>(compressed), static_cast<uint32_t>(entry.size),
                         m_offset};
    std::string header;
    header.reserve(30 + entry.name.size());
    put32(header, 0x04034b50);
    put16(header, kVersionNeeded);
    put16(header, name_flags(entry.name));
    put16(header, kMethodDeflate);
    put16(header, kDosTime);
    put16(header, kDosDate);
    // The checksum and sizes are known before the data is written, so no data descriptor has to
    // follow it.
    put32(header, record.crc);
    put32(header, record.compressed);
    put32(header, record.size);
    put16(header, static_cast<uint16_t>(entry.name.size()));
    put16(header, 0);
    header.append(entry.name);
    TRY(write(header));
    TRY(write(entry.compressed));
    m_records.push_back(std::move(record));
    return {};
}

Status ZipWriter::finish() {
    uint64_t directory_offset = m_offset;
    for (const auto& r : m_records) {
        bool far = r.offset >= kZip32Limit;
        std::string header;
        header.reserve(46 + r.name.size() + 12);
        put32(header, 0x02014b50);
        put16(header, kVersionMadeBy);
        put16(header, far ? kVersionNeeded64 : kVersionNeeded);
        put16(header, name_flags(r.name));
        put16(header, kMethodDeflate);
        put16(header, kDosTime);
        put16(header, kDosDate);
        put32(header, r.crc);
        put32(header, r.compressed);
        put32(header, r.size);
        put16(header, static_cast<uint16_t>(r.name.size()));
        // 12 bytes are the tag (2), the length (2) and the 64-bit offset (8); this must match what
        // is appended after the name.
        put16(header, far ? 12 : 0);
        put16(header, 0);  // comment
        put16(header, 0);  // disk
        put16(header, 0);  // internal attributes
        put32(header, kExternalMode);
        // All ones tells a reader to take the offset from the extra field, as apply_zip64 does.
        put32(header, far ? 0xFFFFFFFFu : static_cast<uint32_t>(r.offset));
        header.append(r.name);
        if (far) {
            // Only the offset overflows: sizes of single entries are capped above.
            put16(header, 0x0001);
            put16(header, 8);
            put64(header, r.offset);
        }
        TRY(write(header));
    }
    uint64_t directory_size = m_offset - directory_offset;
    uint64_t count = m_records.size();
    // 0xFFFF is itself the marker for "see the ZIP64 record", so 65535 entries already need that
    // record, while 65534 do not.
    bool zip64 = count >= 0xFFFF || directory_offset >= kZip32Limit || directory_size >= kZip32Limit;

    std::string tail;
    if (zip64) {
        uint64_t record_offset = m_offset;
        put32(tail, 0x06064b50);
        // The size leaves out the signature and this field itself: 56 - 12 = 44.
        put64(tail, 44);
        put16(tail, kVersionMadeBy);
        put16(tail, kVersionNeeded64);
        put32(tail, 0);
        put32(tail, 0);
        put64(tail, count);
        put64(tail, count);
        put64(tail, directory_size);
        put64(tail, directory_offset);
        // The locator has to sit directly before the end record, where readers look for it, and
        // points back to the ZIP64 record at record_offset.
        put32(tail, 0x07064b50);
        put32(tail, 0);
        put64(tail, record_offset);
        put32(tail, 1);
    }
    auto clamp16 = [](uint64_t v) { return static_cast<uint16_t>(v >= 0xFFFF ? 0xFFFF : v); };
    auto clamp32 = [](uint64_t v) { return static_cast<uint32_t>(v >= kZip32Limit ? kZip32Limit : v); };
    put32(tail, 0x06054b50);
    put16(tail, 0);
    put16(tail, 0);
    put16(tail, clamp16(count));
    put16(tail, clamp16(count));
    put32(tail, clamp32(directory_size));
    put32(tail, clamp32(directory_offset));
    put16(tail, 0);
    TRY(write(tail));
    TRY(flush());
    int fd = m_fd;
    // Cleared before close, so the destructor cannot close the same number again even if this
    // close fails. The result is checked because some file systems report a write error only here.
    m_fd = -1;
    if (::close(fd) != 0) return fail(files::os_error(errno));
    return {};
}

}  // namespace fv::cloud
