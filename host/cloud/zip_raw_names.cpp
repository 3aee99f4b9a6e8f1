/*
 * Finds the central directory of a ZIP archive and copies the entry names out of it byte for byte.
 * The end of the file is searched backwards for an end record, whose count, size and offset (or
 * those of a ZIP64 record) locate the directory, which is then loaded and walked record by record.
 * An end record with impossible numbers is skipped and the search goes on, while a broken
 * directory record ends it with nothing.
 */
#include "cloud/zip_raw_names.h"

#include <sys/stat.h>
#include <unistd.h>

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

// Little-endian on every host: the bytes 34 12 (hex) give 0x1234. The casts keep a byte of 0x80 or
// more from being sign-extended into the high bits. The caller must make sure that at + 1 lies
// inside s.
uint16_t get16(std::string_view s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

uint32_t get32(std::string_view s, size_t at) {
    return get16(s, at) | (static_cast<uint32_t>(get16(s, at + 2)) << 16);
}

uint64_t get64(std::string_view s, size_t at) {
    return get32(s, at) | (static_cast<uint64_t>(get32(s, at + 4)) << 32);
}

bool read_at(int fd, uint64_t offset, size_t length, std::string& out) {
    out.resize(length);
    size_t have = 0;
    // pread may return fewer bytes than asked for, so the loop goes on from have. A return of 0
    // means the file ended early and counts as failure.
    while (have < length) {
        ssize_t n = ::pread(fd, out.data() + have, length - have, static_cast<off_t>(offset + have));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        have += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> read_raw_entry_names(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    auto file_size = static_cast<uint64_t>(st.st_size);
    if (file_size < kEndRecordSize) return std::nullopt;

    // A comment of up to 65535 bytes may follow the 22-byte end record, so the record starts
    // within the last 65557 bytes; a smaller file is read whole.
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
        // A ZIP64 locator, if there is one, sits directly before the end record and holds the file
        // offset of the ZIP64 end record, whose 64-bit values then replace the narrower ones.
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
        // Written as a subtraction because offset + size could wrap around. In a file of 1000
        // bytes, offset 900 with size 200 fails, as only 100 bytes remain.
        if (offset > file_size || size > file_size - offset) continue;
        // Each record takes at least 46 bytes; a larger count cannot be true.
        if (count > size / kCentralSize) continue;
        std::string directory;
        if (!read_at(fd, offset, static_cast<size_t>(size), directory)) return std::nullopt;
        std::vector<std::string> names;
        names.reserve(static_cast<size_t>(count));
        size_t pos = 0;
        for (uint64_t i = 0; i < count; ++i) {
            // The subtraction can't go below zero: pos only grows by a record that was checked to
            // fit in what remains.
            if (directory.size() - pos < kCentralSize || get32(directory, pos) != 0x02014b50) return std::nullopt;
            size_t name_length = get16(directory, pos + 28);
            size_t extra_length = get16(directory, pos + 30);
            size_t comment_length = get16(directory, pos + 32);
            size_t record = kCentralSize + name_length + extra_length + comment_length;
            if (directory.size() - pos < record) return std::nullopt;
            // The stored length decides where the name ends, so a NUL inside it is kept.
            names.emplace_back(directory.substr(pos + kCentralSize, name_length));
            pos += record;
        }
        return names;
    }
    return std::nullopt;
}

}  // namespace fv::cloud
