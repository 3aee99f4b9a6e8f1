#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace fv::workspace {

// A top-level block's SHA-256 over its compact JSON text, the key under which history keeps it.
using BlockHash = std::array<unsigned char, 32>;

BlockHash hash_block(std::string_view text);

// How a block's bytes are kept: small blocks as they are (deflate would only add its header),
// larger ones deflated.
enum class BlockCodec : std::int64_t { Raw = 0, Deflate = 1 };

// Blocks up to this size are kept raw.
inline constexpr size_t kRawBlockMaxBytes = 64;

// The largest page a version may hold, as the joined JSON text. The reply that carries a version
// back is limited to 128 MiB once encoded, and escaping can double the text.
inline constexpr size_t kHistoryMaxPageBytes = 48u << 20;

struct EncodedBlock {
    BlockCodec codec = BlockCodec::Raw;
    std::string data;
};

EncodedBlock encode_block(std::string_view text);

// Decodes a stored block; the stored size must match exactly, and a block is never larger than a
// page may be, so a damaged row cannot ask for an unbounded buffer.
Result<std::string> decode_block(std::int64_t codec, std::int64_t raw_size, std::string_view data);

// A version's block list: the hashes one after another.
std::string encode_block_list(const std::vector<BlockHash>& hashes);
Result<std::vector<BlockHash>> decode_block_list(std::string_view data);

}  // namespace fv::workspace
