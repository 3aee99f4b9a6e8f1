#pragma once

// Writes the ZIP container around entries whose Deflate data is already compressed, so entries can
// be compressed in parallel and written in order. Every entry carries the same fixed metadata: the
// DOS time 1980-01-01 00:00:00 and the Unix mode 100644. Entries never use ZIP64 sizes; the end
// records switch to ZIP64 only when the archive as a whole outgrows the classic fields.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace fv::cloud {

inline constexpr std::string_view kLargeFileError = "Large file option has not been set";

// Sizes at or above this need ZIP64 fields.
inline constexpr uint64_t kZip32Limit = 0xFFFFFFFFull;

struct DeflatedEntry {
    std::string name;
    uint32_t crc = 0;
    uint64_t size = 0;       // uncompressed
    std::string compressed;  // raw Deflate data
};

class ZipWriter {
  public:
    // Takes ownership of `fd`, an open, empty, writable file.
    static std::unique_ptr<ZipWriter> create(int fd);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    Status add(const DeflatedEntry& entry);
    // Writes the central directory and closes the file.
    Status finish();

  private:
    explicit ZipWriter(int fd);
    Status write(std::string_view data);
    Status flush();

    struct CentralRecord {
        std::string name;
        uint32_t crc;
        uint32_t compressed;
        uint32_t size;
        uint64_t offset;
    };

    int m_fd;
    uint64_t m_offset = 0;
    std::string m_buffer;
    std::vector<CentralRecord> m_records;
};

}  // namespace fv::cloud
