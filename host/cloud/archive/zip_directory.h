#pragma once

// The central directory of a ZIP archive exactly as stored. The ZIP reader turns a NUL inside a
// name into a space, which would let a name that must be refused through as another one, and it
// does not tell where each entry's data lies, which the importer needs to refuse entries that
// share their bytes with another (one compressed stream unpacked again and again).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fv::cloud {

struct RawEntry {
    std::string name;
    uint64_t compressed_size = 0;
    uint64_t size = 0;
    // The bytes [data_begin, data_end) of the archive hold the entry: its local header, name,
    // extra field and compressed data.
    uint64_t data_begin = 0;
    uint64_t data_end = 0;
};

// The entries in central-directory order, or nothing when the directory or a local header cannot
// be found or parsed (the ZIP reader then reports the archive's fault itself).
std::optional<std::vector<RawEntry>> read_raw_entries(int fd);

// Whether two entries' byte ranges share a byte.
bool entries_overlap(const std::vector<RawEntry>& entries);

}  // namespace fv::cloud
