#include "workspace/index_db.h"

namespace fv::workspace {

namespace {

constexpr const char* kSchema =
    "CREATE VIRTUAL TABLE IF NOT EXISTS pages_fts USING fts5(id UNINDEXED, title, body);"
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
    "INSERT OR REPLACE INTO page_rows (id, fts_rowid) SELECT id, rowid FROM pages_fts WHERE id IS NOT NULL ORDER BY rowid;"
    // Only the newest row of an id survives, as the next save of that page would have left it.
    "DELETE FROM pages_fts WHERE rowid NOT IN (SELECT fts_rowid FROM page_rows);"
    "COMMIT;";

}  // namespace

Result<IndexDb> IndexDb::open(const std::filesystem::path& workspace) {
    std::filesystem::path file = workspace / kIndexFileName;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    IndexDb db(raw);
    if (rc != SQLITE_OK) {
        if (raw == nullptr) return fail(sqlite3_errstr(rc));
        return fail(db.last_error());
    }
    if (auto ok = db.exec(kSchema); !ok) return std::unexpected(ok.error());
    if (auto ok = db.ensure_page_rows(); !ok) return std::unexpected(ok.error());
    return db;
}

Status IndexDb::ensure_page_rows() {
    sqlite3_stmt* raw = nullptr;
    const char* sql = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1";
    if (sqlite3_prepare_v2(m_db.get(), sql, -1, &raw, nullptr) != SQLITE_OK) return fail(last_error());
    sqlite3_bind_text(raw, 1, kPageRowsTable, -1, SQLITE_STATIC);
    int rc = sqlite3_step(raw);
    sqlite3_finalize(raw);
    if (rc == SQLITE_ROW) return {};
    if (rc != SQLITE_DONE) return fail(last_error());
    if (auto ok = exec(kCreatePageRows); !ok) {
        if (!sqlite3_get_autocommit(m_db.get())) exec("ROLLBACK");
        return ok;
    }
    return {};
}

Status IndexDb::exec(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message != nullptr ? message : sqlite3_errmsg(m_db.get());
        sqlite3_free(message);
        return fail(text);
    }
    return {};
}

}  // namespace fv::workspace
