#include "workspace/index_db.h"

namespace fv::workspace {

namespace {

constexpr const char* kSchema =
    "CREATE VIRTUAL TABLE IF NOT EXISTS pages_fts USING fts5(id UNINDEXED, title, body);"
    "CREATE TABLE IF NOT EXISTS links (src_id TEXT NOT NULL, dst_id TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS idx_links_dst ON links(dst_id);"
    "CREATE INDEX IF NOT EXISTS idx_links_src ON links(src_id);";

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
    return db;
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
