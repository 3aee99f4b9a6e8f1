#include "workspace/index_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <string_view>

#include "common/files.h"
#include "workspace/database_file.h"
#include "workspace/paths.h"
#include "workspace/statement.h"

namespace fv::workspace {

namespace {

// The full-text table keeps prefix indexes for one- and two-letter terms. Without them a term like
// "s*" makes the table merge the rows of every word that starts with those letters, which on tens
// of thousands of pages takes longer than reading the page files; with them the term is one list,
// read only as far as the 50 hits need. They cost about a fifth more file and next to nothing on a
// save; three letters and more already narrow the words enough. The upgrade below repeats the
// arguments.
constexpr std::string_view kPrefixArgument = "prefix='1 2'";

constexpr const char* kSchema =
    "CREATE VIRTUAL TABLE IF NOT EXISTS pages_fts USING fts5(id UNINDEXED, title, body, prefix='1 2');"
    "CREATE TABLE IF NOT EXISTS links (src_id TEXT NOT NULL, dst_id TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS idx_links_dst ON links(dst_id);"
    "CREATE INDEX IF NOT EXISTS idx_links_src ON links(src_id);";

// `id` is an unindexed column of the full-text table, so finding a page's row by id scans every
// row. This table finds it by key instead; it is derived from `pages_fts` and kept in step with it
// inside the same transaction by every writer.
constexpr const char* kPageRowsTable = "page_rows";
constexpr const char* kCreatePageRows =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS page_rows (id TEXT PRIMARY KEY NOT NULL, fts_rowid INTEGER NOT NULL) WITHOUT ROWID;"
    "INSERT OR REPLACE INTO page_rows (id, fts_rowid) SELECT id, rowid FROM pages_fts WHERE id IS NOT NULL ORDER BY "
    "rowid;"
    // Only the newest row of an id survives, as the next save of that page would have left it.
    "DELETE FROM pages_fts WHERE rowid NOT IN (SELECT fts_rowid FROM page_rows);"
    "COMMIT;";

// `page_stamps` records which version of each page file the page's rows were made from (its size
// and modification time), written in the same transaction as the rows, so a page whose file
// changed without its rows following is found by comparing stamps. `index_notes` carries the
// reason for a rebuild to the interface.
constexpr const char* kOwnTables =
    "CREATE TABLE IF NOT EXISTS page_stamps (id TEXT PRIMARY KEY NOT NULL, size INTEGER NOT NULL,"
    " mtime_ns INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS index_notes (name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;";

constexpr const char* kRepairNote = "repaired";

// Gives an index written before the prefix indexes existed a full-text table with them, keeping every
// row and its rowid (which `page_rows` points at). The rows are tokenized again, in one transaction.
constexpr const char* kAddPrefixIndex =
    "BEGIN IMMEDIATE;"
    "CREATE VIRTUAL TABLE pages_fts_next USING fts5(id UNINDEXED, title, body, prefix='1 2');"
    "INSERT INTO pages_fts_next (rowid, id, title, body) SELECT rowid, id, title, body FROM pages_fts;"
    "DROP TABLE pages_fts;"
    "ALTER TABLE pages_fts_next RENAME TO pages_fts;"
    "COMMIT;";

// Every index carries a random identity of its own in the database header's user version field
// (offset 60), which no statement of ours changes afterwards. A rollback journal holds the pages it
// would restore, page 1 among them, so a journal made by another index's connection shows another
// identity there and is never rolled into this one.
constexpr size_t kIdentityOffset = 60;

constexpr std::array<unsigned char, 8> kJournalMagic = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

std::uint32_t big_endian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool read_at(int fd, unsigned char* into, size_t size, off_t offset) {
    return ::pread(fd, into, size, offset) == static_cast<ssize_t>(size);
}

// Whether the rollback journal `journal` was written for another database than `db_file`: its
// pages have another size, or its copy of page 1 carries another identity. A journal that cannot
// tell (no page 1 in it, an index from before identities) is left to the library.
bool journal_is_foreign(const std::filesystem::path& db_file, const std::filesystem::path& journal) {
    // Both are known to be regular files here; non-blocking all the same, in case that changed.
    Fd db{::open(db_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    Fd log{::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat st {};
    if (db.fd < 0 || log.fd < 0 || ::fstat(log.fd, &st) != 0) return false;
    std::array<unsigned char, 100> db_header{};
    std::array<unsigned char, 28> header{};
    if (!read_at(db.fd, db_header.data(), db_header.size(), 0) || !read_at(log.fd, header.data(), header.size(), 0))
        return false;
    if (std::memcmp(header.data(), kJournalMagic.data(), kJournalMagic.size()) != 0) return false;
    std::uint32_t db_page = (std::uint32_t{db_header[16]} << 8) | db_header[17];
    if (db_page == 1) db_page = 65536;
    const std::uint32_t sector = big_endian(&header[20]);
    const std::uint32_t page = big_endian(&header[24]);
    if (sector < 32 || sector > 65536 || page < 512 || page > 65536) return false;
    if (page != db_page) return true;
    const std::uint32_t identity = big_endian(&db_header[kIdentityOffset]);
    if (identity == 0) return false;

    const off_t size = st.st_size;
    const off_t record = off_t{page} + 8;
    off_t segment = 0;
    while (segment + off_t{sector} <= size) {
        std::array<unsigned char, 12> head{};
        if (!read_at(log.fd, head.data(), head.size(), segment) ||
            std::memcmp(head.data(), kJournalMagic.data(), kJournalMagic.size()) != 0)
            break;
        std::uint32_t records = big_endian(&head[8]);
        off_t at = segment + sector;
        if (records == 0 || records == 0xffffffff) records = static_cast<std::uint32_t>((size - at) / record);
        for (std::uint32_t i = 0; i < records && at + record <= size; ++i, at += record) {
            std::array<unsigned char, 4> number{};
            if (!read_at(log.fd, number.data(), number.size(), at)) return false;
            if (big_endian(number.data()) != 1) continue;
            std::array<unsigned char, 4> theirs{};
            if (!read_at(log.fd, theirs.data(), theirs.size(), at + 4 + static_cast<off_t>(kIdentityOffset)))
                return false;
            const std::uint32_t their_identity = big_endian(theirs.data());
            return their_identity != 0 && their_identity != identity;
        }
        segment = (at + sector - 1) / sector * sector;
    }
    return false;
}

struct Obstacle {
    std::string text;
    bool damaged = false;
};

// What must be settled before the library opens the index: it would wait for ever on a pipe in
// place of the index or of a side file, and it rolls any hot journal beside the index into it.
std::optional<Obstacle> obstacle_to_opening(const std::filesystem::path& file) {
    struct stat st {};
    bool have_index = false;
    if (::stat(file.c_str(), &st) == 0) {
        // Not ours to move: whatever it is, it holds no index.
        if (!S_ISREG(st.st_mode)) return Obstacle{"the index is not a regular file", false};
        have_index = st.st_size > 0;
    }
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path side_file = file.string() + side;
        if (::stat(side_file.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) return Obstacle{"a side file of the index is not a regular file", true};
        if (std::string_view(side) == "-journal" && have_index && journal_is_foreign(file, side_file))
            return Obstacle{"the journal beside the index belongs to another index", true};
    }
    return std::nullopt;
}

}  // namespace

std::expected<IndexDb, IndexDb::OpenFailure> IndexDb::connect(const std::filesystem::path& workspace, IndexUse use) {
    auto inside = index_file_inside(workspace);
    if (!inside) return std::unexpected(OpenFailure{inside.error(), false});
    const std::filesystem::path& file = *inside;
    // Taken before the file is touched, so a running search steps aside before this needs the lock.
    IndexTurns::WriterTurn turn;
    if (use == IndexUse::Write) turn = IndexTurns::WriterTurn(IndexTurns::shared());
    if (auto obstacle = obstacle_to_opening(file)) {
        return std::unexpected(OpenFailure{std::move(obstacle->text), obstacle->damaged});
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    IndexDb db(raw);
    db.m_turn = std::move(turn);
    if (rc != SQLITE_OK) {
        if (raw == nullptr) return std::unexpected(OpenFailure{sqlite3_errstr(rc), is_damage_code(rc)});
        return std::unexpected(OpenFailure{db.last_error(), is_damage_code(rc)});
    }
    sqlite3_busy_timeout(raw, kIndexBusyTimeoutMs);
    for (auto step :
         {&IndexDb::exec_schema, &IndexDb::ensure_page_rows, &IndexDb::exec_own_tables, &IndexDb::ensure_identity}) {
        if (auto ok = (db.*step)(); !ok) return std::unexpected(OpenFailure{ok.error(), db.last_failure_is_damage()});
    }
    return db;
}

Status IndexDb::exec_schema() {
    return exec(kSchema);
}
Status IndexDb::exec_own_tables() {
    return exec(kOwnTables);
}

Result<IndexDb> IndexDb::open(const std::filesystem::path& workspace, IndexUse use) {
    auto db = connect(workspace, use);
    if (!db) return fail(db.error().text);
    return std::move(*db);
}

Result<IndexDb> IndexDb::open_repairing(const std::filesystem::path& workspace) {
    auto db = connect(workspace, IndexUse::Write);
    if (db) return std::move(*db);
    if (!db.error().damaged) return fail(db.error().text);
    return rebuild(workspace, db.error().text);
}

Result<IndexDb> IndexDb::rebuild(const std::filesystem::path& workspace, const std::string& why) {
    // The library's integrity report spans lines; the error bar and the log take one.
    std::string reason = why;
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    // Where a damaged index is kept after a fresh one took its place; only the newest is kept.
    const std::string damaged_name = std::string(kIndexFileName) + ".damaged";
    TRY(move_database_aside(workspace / kIndexFileName, {"-journal", "-wal", "-shm"}));
    auto db = connect(workspace, IndexUse::Write);
    if (!db) return fail(db.error().text);
    auto note =
        TRY(Statement::create(db->handle(), "INSERT OR REPLACE INTO index_notes (name, value) VALUES (?1, ?2)"));
    TRY(note.bind(1, std::string_view(kRepairNote)).bind(2, reason).run());
    std::cerr << "index: " << reason << ": moved the index aside to " << damaged_name << " and started a fresh one\n";
    return std::move(*db);
}

Result<std::optional<std::string>> IndexDb::take_repair_note() {
    auto select = TRY(Statement::create(m_db.get(), "DELETE FROM index_notes WHERE name = ?1 RETURNING value"));
    select.bind(1, std::string_view(kRepairNote));
    auto row = TRY(select.step());
    if (!row) return std::optional<std::string>();
    std::string value = select.text(0);
    select.reset();
    return std::optional<std::string>(std::move(value));
}

Result<std::optional<std::string>> IndexDb::quick_check() {
    auto check = Statement::create(m_db.get(), "PRAGMA quick_check(1)");
    if (!check) {
        m_last_code = sqlite3_errcode(m_db.get());
        return std::unexpected(check.error());
    }
    auto row = check->step();
    if (!row) {
        m_last_code = sqlite3_errcode(m_db.get());
        return std::unexpected(row.error());
    }
    if (!*row) return std::optional<std::string>();
    std::string answer = check->text(0);
    if (answer == "ok") return std::optional<std::string>();
    return std::optional<std::string>(answer);
}

Result<std::optional<std::string>> IndexDb::tables_check(TablesCheck depth) {
    // The full-text table's own check reads every row and every index entry and fails with the
    // library's "malformed" text when they disagree.
    if (depth == TablesCheck::WithFullText) {
        if (auto ok = exec("INSERT INTO pages_fts (pages_fts) VALUES ('integrity-check')"); !ok) {
            if (last_failure_is_damage()) return std::optional<std::string>(ok.error());
            return std::unexpected(ok.error());
        }
    }
    auto mismatch = Statement::create(m_db.get(),
                                      "SELECT count(*) FROM page_rows r LEFT JOIN pages_fts f ON f.rowid = r.fts_rowid "
                                      "WHERE f.id IS NOT r.id");
    if (!mismatch) {
        m_last_code = sqlite3_errcode(m_db.get());
        return std::unexpected(mismatch.error());
    }
    auto row = mismatch->step();
    if (!row) {
        m_last_code = sqlite3_errcode(m_db.get());
        if (last_failure_is_damage()) return std::optional<std::string>(row.error());
        return std::unexpected(row.error());
    }
    if (*row && mismatch->integer(0) > 0) {
        return std::optional<std::string>("the index's page list and its full-text rows disagree");
    }
    return std::optional<std::string>();
}

Status IndexDb::ensure_identity() {
    auto read = Statement::create(m_db.get(), "PRAGMA user_version");
    if (!read) {
        m_last_code = sqlite3_errcode(m_db.get());
        return std::unexpected(read.error());
    }
    auto row = read->step();
    if (!row) {
        m_last_code = sqlite3_errcode(m_db.get());
        return std::unexpected(row.error());
    }
    if (*row && read->integer(0) != 0) return {};
    read->reset();
    std::random_device random;
    std::uint32_t identity = random() & 0x7fffffff;
    if (identity == 0) identity = 1;
    return exec(("PRAGMA user_version = " + std::to_string(identity)).c_str());
}

bool IndexDb::last_failure_is_damage() const {
    return is_damage_code(m_last_code) || is_damage_code(sqlite3_errcode(m_db.get()));
}

Status IndexDb::ensure_page_rows() {
    sqlite3_stmt* raw = nullptr;
    const char* sql = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1";
    if (sqlite3_prepare_v2(m_db.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
        m_last_code = sqlite3_errcode(m_db.get());
        return fail(last_error());
    }
    sqlite3_bind_text(raw, 1, kPageRowsTable, -1, SQLITE_STATIC);
    int rc = sqlite3_step(raw);
    sqlite3_finalize(raw);
    if (rc == SQLITE_ROW) return {};
    if (rc != SQLITE_DONE) {
        m_last_code = rc;
        return fail(last_error());
    }
    if (auto ok = exec(kCreatePageRows); !ok) {
        int code = m_last_code;
        if (!sqlite3_get_autocommit(m_db.get())) exec("ROLLBACK");
        m_last_code = code;
        return ok;
    }
    return {};
}

Result<bool> IndexDb::has_prefix_index() {
    auto select =
        TRY(Statement::create(m_db.get(), "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'pages_fts'"));
    if (!TRY(select.step())) return false;
    return select.text(0).find(kPrefixArgument) != std::string::npos;
}

Result<bool> IndexDb::add_prefix_index(std::int64_t max_pages) {
    if (TRY(has_prefix_index())) return false;
    auto count = TRY(Statement::create(m_db.get(), "SELECT count(*) FROM page_rows"));
    if (!TRY(count.step()) || count.integer(0) > max_pages) return false;
    count.reset();
    if (auto ok = exec(kAddPrefixIndex); !ok) {
        int code = m_last_code;
        if (!sqlite3_get_autocommit(m_db.get())) exec("ROLLBACK");
        m_last_code = code;
        return std::unexpected(ok.error());
    }
    return true;
}

Status IndexDb::exec(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        m_last_code = rc;
        std::string text = message != nullptr ? message : sqlite3_errmsg(m_db.get());
        sqlite3_free(message);
        return fail(text);
    }
    return {};
}

}  // namespace fv::workspace
