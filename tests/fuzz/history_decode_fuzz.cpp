// Feeds arbitrary bytes to the page history's version decoding the way a damaged or hostile
// ".fvhistory.db" meets it: as a version's block list, as a stored block (codec, size, data), and
// as both written into a real history file and read back as a version. Besides the sanitizers'
// findings, it stops when a decoded block does not have the size its row claims, when a block list
// does not encode back to itself, when a block does not survive its own encoding, or when a version
// that reads is not a bracketed list.
//
// Input: codec (1 byte), raw size (4 bytes, little-endian, signed), list length (2 bytes), the
// block list, then the block's data.

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "workspace/history_codec.h"
#include "workspace/history_store.h"

namespace {

using namespace fv;

[[noreturn]] void stop(const char* why) {
    std::fprintf(stderr, "history_decode_fuzz: %s\n", why);
    std::abort();
}

// One history file for the whole run, in a folder of its own that is removed at exit.
struct Workspace {
    Workspace() {
        std::string name = (std::filesystem::temp_directory_path() / "fv-history-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) stop("no temporary folder");
        dir = name;
        auto opened = workspace::HistoryStore::open(dir);
        if (!opened) stop("the history does not open");
        store.emplace(std::move(*opened));
        // The rows are thrown away after every input; the disk need not see them.
        sqlite3_exec(store->handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        auto seed = store->add(workspace::NewVersion{"page", {"{}"}, "t", "{}", 1, "edit", std::nullopt});
        if (!seed || !*seed) stop("the seed version is not stored");
        id_prefix = (*seed)->id.substr(0, (*seed)->id.find('-') + 1);
    }
    ~Workspace() {
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::optional<workspace::HistoryStore> store;
    std::string id_prefix;
};

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) stop(sqlite3_errmsg(db));
}

void read_as_stored(std::int64_t codec, std::int64_t raw_size, const std::string& list, const std::string& data) {
    static Workspace ws;
    sqlite3* db = ws.store->handle();
    exec(db, "DELETE FROM versions; DELETE FROM blobs");
    sqlite3_stmt* blob = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO blobs(hash, codec, raw_size, data) VALUES (?1, ?2, ?3, ?4)", -1, &blob,
                       nullptr);
    // The block is stored under the list's first hash, so that the read reaches the decoder.
    std::string hash = list.size() >= 32 ? list.substr(0, 32) : std::string(32, '\0');
    sqlite3_bind_blob(blob, 1, hash.data(), 32, SQLITE_STATIC);
    sqlite3_bind_int64(blob, 2, codec);
    sqlite3_bind_int64(blob, 3, raw_size);
    sqlite3_bind_blob(blob, 4, data.empty() ? "" : data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    if (sqlite3_step(blob) != SQLITE_DONE) stop(sqlite3_errmsg(db));
    sqlite3_finalize(blob);
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO versions(id, page, at, reason, title, node, blocks, bytes) "
                       "VALUES (7, 'page', 1, 'edit', 't', '{}', ?1, ?2)",
                       -1, &version, nullptr);
    sqlite3_bind_blob(version, 1, list.empty() ? "" : list.data(), static_cast<int>(list.size()), SQLITE_STATIC);
    sqlite3_bind_int64(version, 2, raw_size);
    if (sqlite3_step(version) != SQLITE_DONE) stop(sqlite3_errmsg(db));
    sqlite3_finalize(version);

    auto read = ws.store->read(ws.id_prefix + "7");
    if (read && (read->content.empty() || read->content.front() != '[' || read->content.back() != ']'))
        stop("a version read back is not a bracketed list");
    if (read && read->content.size() > workspace::kHistoryMaxPageBytes + 2) stop("a version over the size limit read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    if (size < 7) return 0;
    const std::int64_t codec = bytes[0];
    std::int32_t raw32 = 0;
    std::memcpy(&raw32, bytes + 1, 4);
    const std::int64_t raw_size = raw32;
    const size_t list_size = std::min<size_t>(size - 7, bytes[5] | (size_t{bytes[6]} << 8));
    const std::string list(reinterpret_cast<const char*>(bytes + 7), list_size);
    const std::string data(reinterpret_cast<const char*>(bytes + 7 + list_size), size - 7 - list_size);

    if (auto decoded = workspace::decode_block(codec, raw_size, data)) {
        if (static_cast<std::int64_t>(decoded->size()) != raw_size) stop("a block decoded to another size");
    }
    if (auto hashes = workspace::decode_block_list(list)) {
        if (workspace::encode_block_list(*hashes) != list) stop("a block list does not encode back to itself");
    } else if (list.size() % 32 == 0) {
        stop("a well-formed block list was refused");
    }
    auto encoded = workspace::encode_block(data);
    auto back = workspace::decode_block(static_cast<std::int64_t>(encoded.codec),
                                        static_cast<std::int64_t>(data.size()), encoded.data);
    if (!back || *back != data) stop("a block does not survive its own encoding");

    read_as_stored(codec, raw_size, list, data);
    return 0;
}
