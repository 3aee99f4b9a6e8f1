/*
 * Turns texts into stored blocks and back, and packs lists of block hashes into flat bytes.
 * encode_block picks the codec, and decode_block needs that codec and the original size along with
 * the data. Encoding falls back to raw text rather than fail, while decoding checks each stored
 * value and reports damage as an error.
 */
#include "workspace/history_codec.h"

#include <libdeflate.h>
#include <openssl/sha.h>

#include <cstring>
#include <memory>

namespace fv::workspace {

namespace {

// libdeflate's middle level: the measured sizes were taken at zlib's level 6.
constexpr int kDeflateLevel = 6;

constexpr const char* kDamagedBlock = "a stored block of the history is damaged";

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

// Hashes the text before any compression, so equal texts get equal hashes whichever codec stores
// them.
BlockHash hash_block(std::string_view text) {
    BlockHash hash{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), hash.data());
    return hash;
}

EncodedBlock encode_block(std::string_view text) {
    if (text.size() <= kRawBlockMaxBytes) return {BlockCodec::Raw, std::string(text)};
    // A compressor holds about a megabyte of tables; one per thread saves allocating it per block.
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressor) return {BlockCodec::Raw, std::string(text)};
    // Sized for the worst case, so the output fits; it is cut to the real size below.
    std::string out(libdeflate_deflate_compress_bound(compressor.get(), text.size()), '\0');
    size_t size = libdeflate_deflate_compress(compressor.get(), text.data(), text.size(), out.data(), out.size());
    // Incompressible text (an embedded photo already compressed) is kept as it is.
    if (size == 0 || size >= text.size()) return {BlockCodec::Raw, std::string(text)};
    out.resize(size);
    return {BlockCodec::Deflate, std::move(out)};
}

Result<std::string> decode_block(std::int64_t codec, std::int64_t raw_size, std::string_view data) {
    // Checked before anything is allocated, so a damaged size cannot ask for more than
    // kHistoryMaxPageBytes.
    if (raw_size < 0 || static_cast<std::uint64_t>(raw_size) > kHistoryMaxPageBytes) return fail(kDamagedBlock);
    const auto size = static_cast<size_t>(raw_size);
    if (codec == static_cast<std::int64_t>(BlockCodec::Raw)) {
        if (data.size() != size) return fail(kDamagedBlock);
        return std::string(data);
    }
    if (codec != static_cast<std::int64_t>(BlockCodec::Deflate)) return fail(kDamagedBlock);
    // Deflate expands at most about 1032:1; a claim beyond that is damage, not a block.
    if (size / 1032 > data.size() + 1) return fail(kDamagedBlock);
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    // Kept apart from the damage message, because the stored block may be perfectly good.
    if (!decompressor) return fail("out of memory");
    std::string out(size, '\0');
    size_t actual = 0;
    auto rc =
        libdeflate_deflate_decompress(decompressor.get(), data.data(), data.size(), out.data(), out.size(), &actual);
    // Given a place for the actual size, libdeflate also accepts output shorter than the buffer,
    // so the size must be compared too.
    if (rc != LIBDEFLATE_SUCCESS || actual != size) return fail(kDamagedBlock);
    return out;
}

std::string encode_block_list(const std::vector<BlockHash>& hashes) {
    std::string out;
    out.reserve(hashes.size() * sizeof(BlockHash));
    // No count or separator is written: three SHA-256 hashes make 96 bytes, and order is kept.
    for (const auto& h : hashes) out.append(reinterpret_cast<const char*>(h.data()), h.size());
    return out;
}

Result<std::vector<BlockHash>> decode_block_list(std::string_view data) {
    // The length alone gives the count, so 100 bytes, with 4 left over, cannot be a list.
    if (data.size() % sizeof(BlockHash) != 0) return fail("a version of the history is damaged");
    std::vector<BlockHash> hashes(data.size() / sizeof(BlockHash));
    // An empty list is valid, but its pointers may be null, which memcpy does not allow.
    if (!hashes.empty()) std::memcpy(hashes.data(), data.data(), data.size());
    return hashes;
}

}  // namespace fv::workspace
