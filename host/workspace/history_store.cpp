/*
 * Keeps past versions of pages in a SQLite database inside the workspace. Each distinct block is
 * stored once under its hash, and a version is a row listing its blocks' hashes in page order.
 * Adding stores only the blocks not yet held; reading looks the hashes up again and joins the
 * texts into one JSON array. As versions share blocks, removal deletes version rows first and then
 * sweeps the blocks that no remaining row lists. Opening settles whether the file is fresh, a
 * history, foreign or damaged, and loads the identity that version ids are built from.
 */
#include "workspace/history_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <unordered_map>

#include "common/files.h"
#include "common/unicode.h"
#include "workspace/database_file.h"
#include "workspace/history_codec.h"
#include "workspace/history_retention.h"
#include "workspace/paths.h"
#include "workspace/statement.h"

namespace fv::workspace {

namespace {

// "FvHi" in the file header: a database of some other kind in the history's place is not read as
// an empty history and written into.
constexpr std::int64_t kApplicationId = 0x46764869;
// Kept in the file's user_version. A file with a higher number is refused on opening; an equal or
// lower one is accepted.
constexpr std::int64_t kSchemaVersion = 1;

// versions.blocks holds the hashes one after another, so SQL cannot follow them to blobs and
// sweep() has to decode each list. The index has the order (at, then id, newest first) in which a
// page's versions are read here.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS history_meta(name TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS blobs(hash BLOB PRIMARY KEY, codec INTEGER NOT NULL, raw_size INTEGER NOT NULL,
                                 data BLOB NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS versions(
  id INTEGER PRIMARY KEY, page TEXT NOT NULL, at INTEGER NOT NULL, reason TEXT NOT NULL,
  name TEXT, pinned INTEGER NOT NULL DEFAULT 0, title TEXT NOT NULL, node TEXT NOT NULL,
  blocks BLOB NOT NULL, bytes INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS versions_page ON versions(page, at DESC, id DESC);
CREATE TABLE IF NOT EXISTS deleted_pages(page TEXT PRIMARY KEY, at INTEGER NOT NULL) WITHOUT ROWID;
)sql";

// Given both for a missing row and for an id with another history's identity, so the caller sees
// the same answer for either.
constexpr const char* kNotFound = "version not found";
constexpr const char* kBadVersionId = "invalid version id";

Result<std::int64_t> single_integer(sqlite3* db, const char* sql) {
    auto q = TRY(Statement::create(db, sql));
    if (!TRY(q.step())) return fail("no answer from the history");
    return q.integer(0);
}

// Rolls back unless committed, so that a failure half way leaves the history as it was.
class Transaction {
  public:
    // A write transaction takes the write lock at once, so what is read inside it cannot be
    // changed by another writer before the commit. A plain BEGIN takes no lock yet; its snapshot
    // starts with the first read.
    static Result<Transaction> begin(sqlite3* db, bool write) {
        if (sqlite3_exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(sqlite3_errmsg(db));
        return Transaction(db);
    }
    // The source is left with a null handle, so its destructor does not roll back the transaction
    // that now belongs to the new object.
    Transaction(Transaction&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction() {
        if (m_db != nullptr) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Status commit() {
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(m_db));
        // Disarms the destructor. After a failed COMMIT this line is not reached, and the
        // destructor still rolls back.
        m_db = nullptr;
        return {};
    }

  private:
    explicit Transaction(sqlite3* db) : m_db(db) {}
    sqlite3* m_db;
};

// Gives exactly 16 lower-case hex digits, padded with zeros, plus the terminator in the 17th byte.
// row_of() relies on this shape to split a version id.
std::string random_identity() {
    std::random_device device;
    std::uniform_int_distribution<std::uint64_t> any;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(any(device)));
    return text;
}

struct Located {
    std::filesystem::path file;
    std::filesystem::path journal;
};

// The history file and its journal as the workspace's links resolve them; both must stay inside.
Result<Located> locate(const std::filesystem::path& workspace) {
    auto root = TRY(files::real_path(workspace));
    auto file = TRY(inside_workspace(root, kHistoryFileName));
    // SQLite names the journal after the database file, so the name is built from the resolved
    // path: if the history resolves to sub/h.db, the journal checked is sub/h.db-journal.
    auto journal = TRY(inside_workspace(root, file.lexically_relative(root).string() + "-journal"));
    return Located{file, journal};
}

std::string join_blocks_size_error() {
    return "the page is too large for its history";
}

}  // namespace

bool is_history_reason(std::string_view reason) {
    return std::find(std::begin(kHistoryReasons), std::end(kHistoryReasons), reason) != std::end(kHistoryReasons);
}

// Runs one or more statements separated by semicolons and drops any rows. It stops at the first
// failure, and statements before it stay in effect unless a surrounding transaction is rolled
// back.
Status HistoryStore::exec(const char* sql) {
    if (sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(m_db.get()));
    return {};
}

// The flag in OpenFailure decides whether open_repairing() may move the file aside. It is set for
// SQLite's damage codes, a foreign database and a missing identity, and left false for bad paths,
// files that are not regular and a newer schema.
std::expected<HistoryStore, HistoryStore::OpenFailure> HistoryStore::connect(const std::filesystem::path& workspace) {
    auto where = locate(workspace);
    if (!where) return std::unexpected(OpenFailure{where.error(), false});
    struct stat st {};
    // Not ours to move: whatever it is, it holds no history.
    if (::stat(where->file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::unexpected(OpenFailure{"the page history is not a regular file", false});
    if (::stat(where->journal.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::unexpected(OpenFailure{"the journal of the page history is not a regular file", false});

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(where->file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands back a handle even when opening fails, and that one has to be closed
    // too, so the store takes it before rc is looked at.
    HistoryStore store(raw);
    if (rc != SQLITE_OK) {
        // Without a handle there is no connection to ask for a message, so the text comes from the
        // result code alone.
        if (raw == nullptr) return std::unexpected(OpenFailure{sqlite3_errstr(rc), false});
        return std::unexpected(OpenFailure{sqlite3_errmsg(raw), is_damage_code(rc)});
    }
    // Set before the first statement touches the file, so that a lock held by another instance is
    // waited for rather than reported at once.
    sqlite3_busy_timeout(raw, kHistoryBusyTimeoutMs);
    auto damaged_now = [&](std::string text) {
        return std::unexpected(OpenFailure{std::move(text), is_damage_code(sqlite3_extended_errcode(raw))});
    };
    // A side file of a write-ahead log would travel with the folder; the rollback journal exists
    // only while a write is under way.
    if (auto ok = store.exec("PRAGMA journal_mode = DELETE"); !ok) return damaged_now(ok.error());

    // What the file holds, read in one transaction: another instance may be creating the tables
    // meanwhile, and a file seen half way (no mark yet, tables already) is no foreign database.
    enum class Kind { Fresh, Ours, Foreign };
    // The mark decides first: with ours, the number of tables does not matter. No mark and no
    // tables is what a newly created file looks like; no mark but some tables, or another mark, is
    // foreign. It opens no transaction itself, so both callers hold one around it.
    auto kind_of = [&]() -> Result<Kind> {
        auto id = TRY(single_integer(raw, "PRAGMA application_id"));
        auto tables = TRY(single_integer(raw, "SELECT count(*) FROM sqlite_schema"));
        if (id == kApplicationId) return Kind::Ours;
        return id == 0 && tables == 0 ? Kind::Fresh : Kind::Foreign;
    };
    auto kind = [&]() -> Result<Kind> {
        auto tx = TRY(Transaction::begin(raw, false));
        return kind_of();
    }();
    if (!kind) return damaged_now(kind.error());
    if (*kind == Kind::Fresh) {
        // Chosen before the first table exists, and outside a transaction, where the library
        // ignores it: incremental, so that pruning gives the freed pages back without rewriting
        // the file.
        if (auto ok = store.exec("PRAGMA auto_vacuum = INCREMENTAL"); !ok) return damaged_now(ok.error());
        auto tx = Transaction::begin(raw, true);
        if (!tx) return damaged_now(tx.error());
        // Looked at again under the write lock: two instances opening a fresh file at once create
        // the tables only once.
        kind = kind_of();
        if (!kind) return damaged_now(kind.error());
        // If another instance was quicker, the kind is now Ours: nothing is written, the
        // transaction rolls back at the end of the block, and the other instance's version and
        // identity are read below.
        if (*kind == Kind::Fresh) {
            if (auto ok = store.exec(kSchema); !ok) return damaged_now(ok.error());
            auto meta = Statement::create(raw, "INSERT INTO history_meta(name, value) VALUES ('identity', ?1)");
            if (!meta) return damaged_now(meta.error());
            if (auto ok = meta->bind(1, random_identity()).run(); !ok) return damaged_now(ok.error());
            std::string pragmas = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                  "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
            if (auto ok = store.exec(pragmas.c_str()); !ok) return damaged_now(ok.error());
            if (auto ok = tx->commit(); !ok) return damaged_now(ok.error());
        }
    }
    if (*kind == Kind::Foreign) return std::unexpected(OpenFailure{"the file is not a page history", true});
    auto version = single_integer(raw, "PRAGMA user_version");
    if (!version) return damaged_now(version.error());
    // Reported as not damaged, so that open_repairing() leaves the file where it is.
    if (*version > kSchemaVersion)
        return std::unexpected(OpenFailure{"the page history was written by a newer version", false});
    auto identity = Statement::create(raw, "SELECT value FROM history_meta WHERE name = 'identity'");
    if (!identity) return damaged_now(identity.error());
    auto row = identity->step();
    if (!row) return damaged_now(row.error());
    // Without an identity no version id could be formed or checked, so this counts as damage
    // although the file itself can be read.
    if (!*row) return std::unexpected(OpenFailure{"the page history has no identity", true});
    store.m_identity = identity->text(0);
    return store;
}

// Creates the history if there is none, but leaves a damaged file in place and only reports it.
Result<HistoryStore> HistoryStore::open(const std::filesystem::path& workspace) {
    auto store = connect(workspace);
    if (!store) return fail(store.error().text);
    return std::move(*store);
}

// Repairs at most once: if the fresh history cannot be opened either, that error is returned.
// moved_aside may be null and is written only when a file was in fact moved.
Result<HistoryStore> HistoryStore::open_repairing(const std::filesystem::path& workspace,
                                                  std::optional<std::string>* moved_aside) {
    auto store = connect(workspace);
    if (store) return std::move(*store);
    if (!store.error().damaged) return fail(store.error().text);
    std::string reason = store.error().text;
    // Keeps the message on one line of the log.
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    auto where = TRY(locate(workspace));
    // SQLite pairs a journal with its database by name alone, so the old journal has to go along
    // with the old file and not stay beside the fresh one.
    TRY(move_database_aside(where.file, {"-journal"}));
    std::cerr << "history: " << reason << ": moved the page history aside to " << kHistoryFileName
              << ".damaged and started a fresh one\n";
    if (moved_aside != nullptr) *moved_aside = reason;
    auto fresh = connect(workspace);
    if (!fresh) return fail(fresh.error().text);
    return std::move(*fresh);
}

// With identity 00ab12cd34ef5678, row 42 becomes 00ab12cd34ef5678-42. row_of() is the inverse.
std::string HistoryStore::id_of(std::int64_t row) const {
    return m_identity + "-" + std::to_string(row);
}

// Checks the shape first and the identity after it, so a malformed id and a well-formed id of
// another history give different errors. Whether the row exists is left to the caller's query.
Result<std::int64_t> HistoryStore::row_of(std::string_view version) {
    auto dash = version.find('-');
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (dash != 16 || !std::all_of(version.begin(), version.begin() + 16, hex)) return fail(kBadVersionId);
    std::string_view number = version.substr(dash + 1);
    // Eighteen digits stay below the 64-bit limit of about 9.22e18, so stoll cannot overflow.
    // Refusing a leading zero rules out row 0 and gives each row a single spelling.
    if (number.empty() || number.size() > 18 || number.front() == '0' ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fail(kBadVersionId);
    // Another workspace's version: its number may exist here too, as a different page's.
    if (version.substr(0, dash) != m_identity) return fail(kNotFound);
    return std::stoll(std::string(number));
}

// Returns an empty optional when the page's newest version already has the same content. The input
// is checked and hashed before the transaction begins, so bad input fails without taking the write
// lock.
Result<std::optional<HistoryEntry>> HistoryStore::add(const NewVersion& v) {
    TRY(check_page_id(v.page));
    if (!is_history_reason(v.reason)) return fail("invalid history reason");
    std::optional<std::string> name;
    // An empty name counts as no name, so the version is not pinned either.
    if (v.name && !v.name->empty()) name = *v.name;
    if (name && (name->size() > kMaxVersionNameBytes || !unicode::is_valid_utf8(*name)))
        return fail("invalid version name");
    // Counts the joined text: two brackets, the commas between blocks, then the blocks. Blocks of
    // 10, 20 and 30 bytes give 2 + 2 + 60 = 64; a page without blocks gives 2, for "[]".
    size_t bytes = 2 + (v.blocks.empty() ? 0 : v.blocks.size() - 1);
    // The title and the node travel back with the content when the version is read.
    size_t reply = v.title.size() + v.node.size();
    if (reply > kHistoryMaxPageBytes) return fail(join_blocks_size_error());
    for (const auto& block : v.blocks) {
        // An empty block would join into text that is not a page.
        if (block.empty()) return fail("empty block in a history version");
        bytes += block.size();
        if (bytes + reply > kHistoryMaxPageBytes) return fail(join_blocks_size_error());
    }
    std::vector<BlockHash> hashes;
    hashes.reserve(v.blocks.size());
    for (const auto& block : v.blocks) hashes.push_back(hash_block(block));
    const std::string list = encode_block_list(hashes);

    auto tx = TRY(Transaction::begin(m_db.get(), true));
    auto newest = TRY(Statement::create(
        m_db.get(), "SELECT blocks, title, node FROM versions WHERE page = ?1 ORDER BY at DESC, id DESC LIMIT 1"));
    newest.bind(1, v.page);
    // Equal hash lists mean the same blocks in the same order, so no block has to be read. The
    // reason and the name are not compared: an unchanged page gets no new row even if a name is
    // given.
    bool same =
        TRY(newest.step()) && newest.bytes(0) == list && newest.bytes(1) == v.title && newest.bytes(2) == v.node;
    newest.reset();

    // Done before the check for an unchanged page, because a page is often deleted just as it was
    // last stored and the mark must still be set. Any other reason means that the page exists
    // again and clears the mark.
    if (v.reason == "deleted") {
        auto mark =
            TRY(Statement::create(m_db.get(), "INSERT OR REPLACE INTO deleted_pages(page, at) VALUES (?1, ?2)"));
        TRY(mark.bind(1, v.page).bind(2, v.at).run());
    } else {
        auto unmark = TRY(Statement::create(m_db.get(), "DELETE FROM deleted_pages WHERE page = ?1"));
        TRY(unmark.bind(1, v.page).run());
    }
    if (same) {
        // Commits although no version is added, or the change to the deletion mark would be rolled
        // back.
        TRY(tx.commit());
        return std::optional<HistoryEntry>();
    }

    auto known = TRY(Statement::create(m_db.get(), "SELECT 1 FROM blobs WHERE hash = ?1"));
    auto insert =
        TRY(Statement::create(m_db.get(), "INSERT INTO blobs(hash, codec, raw_size, data) VALUES (?1, ?2, ?3, ?4)"));
    for (size_t i = 0; i < hashes.size(); ++i) {
        std::string_view hash(reinterpret_cast<const char*>(hashes[i].data()), hashes[i].size());
        known.bind_blob(1, hash);
        // A block that occurs twice in the page is inserted the first time and found here the
        // second time, so the primary key is not violated.
        bool have = TRY(known.step());
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // has to come before the next round.
        known.reset();
        if (have) continue;
        EncodedBlock encoded = encode_block(v.blocks[i]);
        // raw_size is the length before encoding, against which decode_block() checks its result.
        TRY(insert.bind_blob(1, hash)
                .bind(2, static_cast<std::int64_t>(encoded.codec))
                .bind(3, static_cast<std::int64_t>(v.blocks[i].size()))
                .bind_blob(4, encoded.data)
                .run());
    }
    auto row = TRY(Statement::create(m_db.get(),
                                     "INSERT INTO versions(page, at, reason, name, pinned, title, node, blocks, bytes) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    TRY(row.bind(1, v.page)
            .bind(2, v.at)
            .bind(3, v.reason)
            .bind_or_null(4, name)
            .bind(5, name ? 1 : 0)
            .bind(6, v.title)
            .bind(7, v.node)
            .bind_blob(8, list)
            .bind(9, static_cast<std::int64_t>(bytes))
            .run());
    // The id column is the table's rowid, so this is the new version's id. It belongs to this
    // connection, so inserts by another instance do not affect it.
    std::int64_t id = sqlite3_last_insert_rowid(m_db.get());
    TRY(tx.commit());
    return std::optional<HistoryEntry>(
        HistoryEntry{id_of(id), v.at, v.reason, name, static_cast<std::int64_t>(bytes), v.title});
}

// Newest first. A page without versions gives an empty list, not an error.
Result<std::vector<HistoryEntry>> HistoryStore::list(std::string_view page) {
    TRY(check_page_id(page));
    auto q = TRY(Statement::create(m_db.get(),
                                   "SELECT id, at, reason, name, bytes, title FROM versions WHERE page = ?1 "
                                   "ORDER BY at DESC, id DESC"));
    q.bind(1, page);
    std::vector<HistoryEntry> out;
    while (TRY(q.step())) {
        HistoryEntry e;
        e.id = id_of(q.integer(0));
        e.at = q.integer(1);
        e.reason = q.text(2);
        if (!q.is_null(3)) e.name = q.text(3);
        e.bytes = q.integer(4);
        e.title = q.text(5);
        out.push_back(std::move(e));
    }
    return out;
}

// Rebuilds the page as a JSON array from its blocks in list order. A missing or damaged block
// fails the whole read, so a partial page is not returned.
Result<StoredVersion> HistoryStore::read(std::string_view version) {
    std::int64_t id = TRY(row_of(version));
    // One snapshot: a prune by the other instance cannot take blocks away half way.
    auto tx = TRY(Transaction::begin(m_db.get(), false));
    auto q = TRY(Statement::create(m_db.get(),
                                   "SELECT page, blocks, title, node, at, reason, bytes FROM versions WHERE id = ?1"));
    q.bind(1, id);
    if (!TRY(q.step())) return fail(kNotFound);
    StoredVersion out;
    out.page = q.text(0);
    auto hashes = TRY(decode_block_list(q.bytes(1)));
    out.title = q.text(2);
    out.node = q.text(3);
    out.at = q.integer(4);
    out.reason = q.text(5);
    const std::int64_t bytes = q.integer(6);
    // The stored size is only a hint for the buffer. A negative or too large number is ignored,
    // and the content comes out the same without it.
    if (bytes > 0 && static_cast<std::uint64_t>(bytes) <= kHistoryMaxPageBytes)
        out.content.reserve(static_cast<size_t>(bytes));

    auto blob = TRY(Statement::create(m_db.get(), "SELECT codec, raw_size, data FROM blobs WHERE hash = ?1"));
    out.content.push_back('[');
    for (size_t i = 0; i < hashes.size(); ++i) {
        std::string_view hash(reinterpret_cast<const char*>(hashes[i].data()), hashes[i].size());
        blob.bind_blob(1, hash);
        if (!TRY(blob.step())) return fail("a block of this version is missing from the history");
        auto text = TRY(decode_block(blob.integer(0), blob.integer(1), blob.bytes(2)));
        blob.reset();
        // The key is the hash of the text, so hashing again catches changed data that still
        // decodes to the right size.
        if (hash_block(text) != hashes[i]) return fail("a stored block of the history is damaged");
        if (i > 0) out.content.push_back(',');
        out.content += text;
        if (out.content.size() > kHistoryMaxPageBytes) return fail(join_blocks_size_error());
    }
    out.content.push_back(']');
    return out;
}

// No name, or an empty one, removes the name and the pin together, after which pruning may take
// the version.
Status HistoryStore::name(std::string_view version, std::optional<std::string_view> name) {
    std::int64_t id = TRY(row_of(version));
    if (name && name->empty()) name.reset();
    if (name && (name->size() > kMaxVersionNameBytes || !unicode::is_valid_utf8(*name)))
        return fail("invalid version name");
    auto q = TRY(Statement::create(m_db.get(), "UPDATE versions SET name = ?1, pinned = ?2 WHERE id = ?3"));
    // A parameter left unbound is NULL in SQLite, which is how the name is cleared.
    if (name) q.bind(1, *name);
    q.bind(2, name ? 1 : 0).bind(3, id);
    TRY(q.run());
    // SQLite counts a matched row even if its values stay the same, so zero means that no such
    // version exists.
    if (sqlite3_changes(m_db.get()) == 0) return fail(kNotFound);
    return {};
}

// Returns the number of blocks deleted. The caller must hold a write transaction: otherwise
// another instance could add a version between mark and sweep, and its new blocks would be deleted
// as unused.
Result<std::int64_t> HistoryStore::sweep() {
    // Mark in a temporary table (kept outside the workspace, and on disk rather than in memory
    // for a large history), then sweep every block no version names.
    TRY(exec("CREATE TEMP TABLE IF NOT EXISTS live(hash BLOB PRIMARY KEY) WITHOUT ROWID; DELETE FROM temp.live"));
    auto all = TRY(Statement::create(m_db.get(), "SELECT blocks FROM versions"));
    auto mark = TRY(Statement::create(m_db.get(), "INSERT OR IGNORE INTO temp.live(hash) VALUES (?1)"));
    while (TRY(all.step())) {
        // A damaged list marks nothing, so its blocks would go: stop instead and keep them.
        auto hashes = TRY(decode_block_list(all.bytes(0)));
        for (const auto& h : hashes)
            TRY(mark.bind_blob(1, std::string_view(reinterpret_cast<const char*>(h.data()), h.size())).run());
    }
    all.reset();
    // NOT IN would match nothing if the subquery held a NULL; the primary key of a WITHOUT ROWID
    // table cannot be NULL.
    TRY(exec("DELETE FROM blobs WHERE hash NOT IN (SELECT hash FROM temp.live)"));
    // Read before the next DELETE, which replaces the count.
    std::int64_t swept = sqlite3_changes(m_db.get());
    TRY(exec("DELETE FROM temp.live"));
    return swept;
}

Status HistoryStore::remove(std::string_view version) {
    std::int64_t id = TRY(row_of(version));
    auto tx = TRY(Transaction::begin(m_db.get(), true));
    auto q = TRY(Statement::create(m_db.get(), "DELETE FROM versions WHERE id = ?1"));
    TRY(q.bind(1, id).run());
    // Has to come before sweep(), whose own deletions overwrite the count. Returning here rolls
    // the transaction back.
    if (sqlite3_changes(m_db.get()) == 0) return fail(kNotFound);
    TRY(sweep());
    TRY(exec("PRAGMA incremental_vacuum"));
    return tx.commit();
}

// For one page the blocks need a sweep, as other pages may share them; without a page no version
// is left to refer to any. The identity is kept in both cases.
Status HistoryStore::clear(std::optional<std::string_view> page) {
    if (page) TRY(check_page_id(*page));
    auto tx = TRY(Transaction::begin(m_db.get(), true));
    if (page) {
        auto versions = TRY(Statement::create(m_db.get(), "DELETE FROM versions WHERE page = ?1"));
        TRY(versions.bind(1, *page).run());
        auto mark = TRY(Statement::create(m_db.get(), "DELETE FROM deleted_pages WHERE page = ?1"));
        TRY(mark.bind(1, *page).run());
        TRY(sweep());
    } else {
        TRY(exec("DELETE FROM versions; DELETE FROM deleted_pages; DELETE FROM blobs"));
    }
    TRY(exec("PRAGMA incremental_vacuum"));
    return tx.commit();
}

// Each entry carries the id and title of the page's newest version. The inner join leaves out
// marked pages that have no versions left, as there would be nothing to bring back.
Result<std::vector<DeletedPage>> HistoryStore::deleted_pages() {
    auto q = TRY(Statement::create(m_db.get(),
                                   "SELECT d.page, d.at, v.id, v.title FROM deleted_pages d JOIN versions v ON v.id = "
                                   "(SELECT id FROM versions WHERE page = d.page ORDER BY at DESC, id DESC LIMIT 1) "
                                   "ORDER BY d.at DESC, d.page"));
    std::vector<DeletedPage> out;
    while (TRY(q.step())) {
        out.push_back(DeletedPage{q.text(0), q.text(3), q.integer(1), id_of(q.integer(2))});
    }
    return out;
}

// Works in two stages within one write transaction: thinning by age page by page, then removing
// the oldest versions of all pages until the budget is met. An error in either undoes both.
Result<PruneReport> HistoryStore::prune(const HistoryPolicy& policy) {
    PruneReport report;
    auto tx = TRY(Transaction::begin(m_db.get(), true));
    auto remove_row = TRY(Statement::create(m_db.get(), "DELETE FROM versions WHERE id = ?1"));

    {
        // Sorting by page puts a page's rows next to each other, so one pass can group them. Their
        // order within the page does not matter to versions_to_keep().
        auto all = TRY(Statement::create(m_db.get(), "SELECT id, page, at, pinned FROM versions ORDER BY page"));
        std::vector<std::int64_t> ids;
        std::vector<AgedVersion> aged;
        std::vector<std::int64_t> doomed;
        std::string page;
        // Runs whenever the page changes, so the first call finds empty lists and does nothing,
        // and the last page needs the call after the loop.
        auto thin = [&] {
            auto keep = versions_to_keep(aged, policy.now, policy.retention_days);
            for (size_t i = 0; i < keep.size(); ++i)
                if (!keep[i]) doomed.push_back(ids[i]);
            ids.clear();
            aged.clear();
        };
        while (TRY(all.step())) {
            std::string this_page = all.text(1);
            if (this_page != page) {
                thin();
                page = std::move(this_page);
            }
            ids.push_back(all.integer(0));
            aged.push_back(AgedVersion{all.integer(2), all.integer(3) != 0});
        }
        thin();
        all.reset();
        // The ids are collected first and deleted only after the scan, since SQLite does not
        // define what a running SELECT sees of rows deleted under it.
        for (auto id : doomed) TRY(remove_row.bind(1, id).run());
        report.thinned = static_cast<std::int64_t>(doomed.size());
    }
    report.blocks_swept += TRY(sweep());
    TRY(exec("PRAGMA incremental_vacuum"));

    auto used = [&]() -> Result<std::int64_t> {
        auto pages = TRY(single_integer(m_db.get(), "PRAGMA page_count"));
        auto free = TRY(single_integer(m_db.get(), "PRAGMA freelist_count"));
        auto size = TRY(single_integer(m_db.get(), "PRAGMA page_size"));
        // Free pages are left out, as they hold no data: 1000 pages with 50 free at 4096 bytes
        // make 3,891,200 bytes.
        return (pages - free) * size;
    };
    // Each round plans from what the rows hold, which leaves out the tables' own overhead, so a
    // round can fall a little short; a few rounds close the gap.
    for (int round = 0; round < 4; ++round) {
        std::int64_t excess = TRY(used()) - policy.budget_bytes;
        if (excess <= 0) break;
        std::unordered_map<std::string, std::pair<std::int64_t, std::int64_t>> blocks;  // hash -> uses, size
        {
            // Takes the stored length, not raw_size, because only the encoded bytes take up room
            // in the file.
            auto q = TRY(Statement::create(m_db.get(), "SELECT hash, length(data) FROM blobs"));
            while (TRY(q.step())) blocks.emplace(std::string(q.bytes(0)), std::pair{std::int64_t{0}, q.integer(1)});
        }
        struct Candidate {
            std::int64_t at, id, row_bytes;
            std::string list;
        };
        std::vector<Candidate> candidates;
        {
            auto q =
                TRY(Statement::create(m_db.get(),
                                      "SELECT id, at, pinned, blocks, length(title) + length(node) + length(blocks), "
                                      "row_number() OVER (PARTITION BY page ORDER BY at DESC, id DESC) FROM versions"));
            while (TRY(q.step())) {
                std::string_view list = q.bytes(3);
                auto hashes = TRY(decode_block_list(list));
                for (const auto& h : hashes) {
                    auto it = blocks.find(std::string(reinterpret_cast<const char*>(h.data()), h.size()));
                    // Uses are counted per occurrence, so a block listed twice by one version
                    // counts twice. The removal loop below counts down the same way and reaches
                    // zero only with the last use.
                    if (it != blocks.end()) ++it->second.first;
                }
                // Pinned versions and each page's newest three are skipped only after their uses
                // are counted, so a block they need cannot reach zero below.
                if (q.integer(2) != 0 || q.integer(5) <= static_cast<std::int64_t>(kKeptNewest)) continue;
                candidates.push_back(Candidate{q.integer(1), q.integer(0), q.integer(4), std::string(list)});
            }
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.at != b.at ? a.at < b.at : a.id < b.id; });
        std::int64_t freed = 0;
        std::int64_t removed = 0;
        for (const auto& c : candidates) {
            if (freed >= excess) break;
            // Estimates what a removal gives back. With an excess of 5000, a first version of 200
            // row bytes, one block of 3000 used only there and one of 4000 used twice frees 3200;
            // a second of 200 with the other use of the 4000 brings it to 7400, and the loop
            // stops.
            freed += c.row_bytes;
            for (size_t at = 0; at + sizeof(BlockHash) <= c.list.size(); at += sizeof(BlockHash)) {
                auto it = blocks.find(c.list.substr(at, sizeof(BlockHash)));
                if (it != blocks.end() && --it->second.first == 0) freed += it->second.second;
            }
            TRY(remove_row.bind(1, c.id).run());
            ++removed;
        }
        // Only exempt versions are left, so the history may stay over its budget.
        if (removed == 0) break;
        report.over_budget += removed;
        report.blocks_swept += TRY(sweep());
        TRY(exec("PRAGMA incremental_vacuum"));
    }
    TRY(tx.commit());
    return report;
}

// Reports the size of the whole file, free pages included, unlike the figure prune() holds against
// the budget.
Result<HistoryUsage> HistoryStore::usage() {
    auto pages = TRY(single_integer(m_db.get(), "PRAGMA page_count"));
    auto size = TRY(single_integer(m_db.get(), "PRAGMA page_size"));
    auto versions = TRY(single_integer(m_db.get(), "SELECT count(*) FROM versions"));
    return HistoryUsage{pages * size, versions};
}

// Writes a compact copy from one consistent state of the database. SQLite refuses a destination
// that already has content, and the statement cannot run inside a transaction. The identity is
// copied too, so version ids fit both files.
Status HistoryStore::copy_to(const std::filesystem::path& dest) {
    auto q = TRY(Statement::create(m_db.get(), "VACUUM INTO ?1"));
    return q.bind(1, dest.string()).run();
}

// An empty optional means that no problem was found, a text describes the first one, and an error
// means that the check itself could not run. The limit of 1 stops SQLite after one finding.
Result<std::optional<std::string>> HistoryStore::quick_check() {
    auto q = TRY(Statement::create(m_db.get(), "PRAGMA quick_check(1)"));
    if (!TRY(q.step())) return std::optional<std::string>();
    std::string first = q.text(0);
    if (first == "ok") return std::optional<std::string>();
    return std::optional<std::string>(first);
}

}  // namespace fv::workspace
