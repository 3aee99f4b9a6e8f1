/*
 * Finds a ZIP archive's end record by searching its tail backwards, follows it to the central
 * directory and turns the records there into RawEntry values. read_raw_entries picks the end
 * record and any ZIP64 values that replace its own; read_directory then parses the records and
 * reads the local headers to learn where the entries' bytes lie. A bad record or local header
 * gives no list at all rather than a partial one. Reads are positional, so the descriptor's own
 * offset is neither used nor moved. entries_overlap works on the resulting ranges alone.
 */
#include "cloud/archive/zip_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

namespace fv::cloud {

namespace {

constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxComment = 0xFFFF;
constexpr size_t kLocatorSize = 20;
constexpr size_t kEnd64Size = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kZip64Extra = 0x0001;

// Little-endian whatever the host's byte order: bytes 50 4B give 0x4B50. The casts to unsigned
// char keep bytes from 0x80 up from sign-extending into the high half. Bounds are the caller's
// duty.
uint16_t get16(std::string_view s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

uint32_t get32(std::string_view s, size_t at) {
    return get16(s, at) | (static_cast<uint32_t>(get16(s, at + 2)) << 16);
}

uint64_t get64(std::string_view s, size_t at) {
    return get32(s, at) | (static_cast<uint64_t>(get32(s, at + 4)) << 32);
}

// pread may return fewer bytes than asked, so the loop resumes at `have`. End of file before
// `length` bytes is a failure, which lets callers parse fixed positions in `out` without checking
// its size again.
bool read_at(int fd, uint64_t offset, size_t length, std::string& out) {
    out.resize(length);
    size_t have = 0;
    while (have < length) {
        ssize_t n = ::pread(fd, out.data() + have, length - have, static_cast<off_t>(offset + have));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        have += static_cast<size_t>(n);
    }
    return true;
}

// Sizes and offset that do not fit the central record's 32 bits sit in its ZIP64 extra field, in
// this order and only when the record holds the all-ones marker.
bool apply_zip64(std::string_view extra, RawEntry& entry, uint64_t& offset) {
    size_t pos = 0;
    // pos never passes extra.size(), because a field is checked whole before it is skipped, so the
    // unsigned subtractions cannot wrap.
    while (extra.size() - pos >= 4) {
        uint16_t tag = get16(extra, pos);
        size_t length = get16(extra, pos + 2);
        if (extra.size() - pos - 4 < length) return false;
        if (tag == kZip64Extra) {
            std::string_view field = extra.substr(pos + 4, length);
            size_t at = 0;
            // The uncompressed size comes first, the reverse of the central record's order.
            // Unmarked values take no room: when only the offset is marked, it sits in the field's
            // first 8 bytes.
            for (uint64_t* value : {&entry.size, &entry.compressed_size, &offset}) {
                if (*value != 0xFFFFFFFF) continue;
                if (field.size() - at < 8) return false;
                *value = get64(field, at);
                at += 8;
            }
            return true;
        }
        pos += 4 + length;
    }
    return true;
}

std::optional<std::vector<RawEntry>> read_directory(int fd, uint64_t file_size, uint64_t count, uint64_t size,
                                                    uint64_t offset) {
    std::string directory;
    if (!read_at(fd, offset, static_cast<size_t>(size), directory)) return std::nullopt;
    std::vector<RawEntry> entries;
    // The caller has capped count at size / 46, so a forged count cannot reserve more than the
    // directory's length justifies.
    entries.reserve(static_cast<size_t>(count));
    size_t pos = 0;
    std::string local;
    for (uint64_t i = 0; i < count; ++i) {
        if (directory.size() - pos < kCentralSize || get32(directory, pos) != 0x02014b50) return std::nullopt;
        size_t name_length = get16(directory, pos + 28);
        size_t extra_length = get16(directory, pos + 30);
        size_t comment_length = get16(directory, pos + 32);
        size_t record = kCentralSize + name_length + extra_length + comment_length;
        if (directory.size() - pos < record) return std::nullopt;
        RawEntry entry;
        entry.name = directory.substr(pos + kCentralSize, name_length);
        entry.compressed_size = get32(directory, pos + 20);
        entry.size = get32(directory, pos + 24);
        uint64_t local_offset = get32(directory, pos + 42);
        std::string_view extra = std::string_view(directory).substr(pos + kCentralSize + name_length, extra_length);
        if (!apply_zip64(extra, entry, local_offset)) return std::nullopt;
        if (local_offset > file_size || file_size - local_offset < kLocalSize) return std::nullopt;
        if (!read_at(fd, local_offset, kLocalSize, local) || get32(local, 0) != 0x04034b50) return std::nullopt;
        // The lengths come from the local header, whose extra field may differ from the central
        // one. A 5-byte name without extra field makes a 35-byte header, so 100 compressed bytes
        // at offset 0 end at 135.
        uint64_t header = kLocalSize + get16(local, 26) + get16(local, 28);
        entry.data_begin = local_offset;
        entry.data_end = local_offset + header + entry.compressed_size;
        if (entry.data_end < entry.data_begin) return std::nullopt;
        entries.push_back(std::move(entry));
        pos += record;
    }
    return entries;
}

}  // namespace

std::optional<std::vector<RawEntry>> read_raw_entries(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    auto file_size = static_cast<uint64_t>(st.st_size);
    if (file_size < kEndRecordSize) return std::nullopt;

    // A 22-byte end record with a comment of at most 65535 bytes must start within the last 65557
    // bytes.
    size_t tail_size = static_cast<size_t>(std::min<uint64_t>(file_size, kEndRecordSize + kMaxComment));
    uint64_t tail_start = file_size - tail_size;
    std::string tail;
    if (!read_at(fd, tail_start, tail_size, tail)) return std::nullopt;

    // The last end record whose central directory lies inside the file.
    for (size_t at = tail_size - kEndRecordSize + 1; at-- > 0;) {
        if (get32(tail, at) != 0x06054b50) continue;
        uint64_t count = get16(tail, at + 10);
        uint64_t size = get32(tail, at + 12);
        uint64_t offset = get32(tail, at + 16);
        uint64_t end_record = tail_start + at;
        // A ZIP64 locator, if there is one, ends exactly where the end record begins. If it or the
        // record it points to does not check out, the 16-bit and 32-bit values above stay in use.
        if (end_record >= kLocatorSize) {
            std::string locator;
            if (read_at(fd, end_record - kLocatorSize, kLocatorSize, locator) && get32(locator, 0) == 0x07064b50) {
                std::string end64;
                uint64_t end64_at = get64(locator, 8);
                if (end64_at < file_size && read_at(fd, end64_at, kEnd64Size, end64) && get32(end64, 0) == 0x06064b50) {
                    count = get64(end64, 32);
                    size = get64(end64, 40);
                    offset = get64(end64, 48);
                }
            }
        }
        // Testing offset first keeps the subtraction from wrapping. A mismatch only moves the
        // search on, since the signature bytes may also occur by chance inside a comment.
        if (offset > file_size || size > file_size - offset) continue;
        // Each record takes at least 46 bytes; a larger count cannot be true.
        if (count > size / kCentralSize) continue;
        // The choice is final: if this directory does not parse, no earlier end record is tried.
        return read_directory(fd, file_size, count, size, offset);
    }
    return std::nullopt;
}

// After sorting by start, comparing neighbours is enough: a range that reaches into a later one
// also reaches into the next. [0, 50) and [40, 90) overlap, while [0, 50) and [50, 90) only touch.
bool entries_overlap(const std::vector<RawEntry>& entries) {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    ranges.reserve(entries.size());
    for (const auto& entry : entries) ranges.emplace_back(entry.data_begin, entry.data_end);
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].second) return true;
    }
    return false;
}

}  // namespace fv::cloud
