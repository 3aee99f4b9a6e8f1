#include "workspace/search_index.h"

#include <sys/stat.h>

#include <optional>
#include <unordered_set>

#include "common/json.h"
#include "workspace/statement.h"

namespace fv::workspace {

namespace {

// One page's statements commit together. A savepoint rather than BEGIN, so a caller that indexes
// many pages in its own transaction can still use this.
class PageTransaction {
  public:
    static Result<PageTransaction> begin(IndexDb& db) {
        if (auto ok = db.exec("SAVEPOINT fv_page"); !ok) return std::unexpected(ok.error());
        return PageTransaction(db);
    }
    PageTransaction(PageTransaction&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    PageTransaction(const PageTransaction&) = delete;
    PageTransaction& operator=(const PageTransaction&) = delete;
    ~PageTransaction() {
        // A failed statement may already have ended the transaction; then these fail harmlessly.
        if (m_db != nullptr) m_db->exec("ROLLBACK TO fv_page; RELEASE fv_page");
    }

    Status commit() {
        IndexDb* db = m_db;
        m_db = nullptr;
        if (auto ok = db->exec("RELEASE fv_page"); !ok) {
            if (!sqlite3_get_autocommit(db->handle())) db->exec("ROLLBACK TO fv_page; RELEASE fv_page");
            return ok;
        }
        return {};
    }

  private:
    explicit PageTransaction(IndexDb& db) : m_db(&db) {}
    IndexDb* m_db;
};

// The page's row in the full-text table, found through the id lookup table instead of a scan.
Result<std::optional<sqlite3_int64>> find_fts_row(IndexDb& db, std::string_view id) {
    auto select = Statement::create(db.handle(), "SELECT fts_rowid FROM page_rows WHERE id = ?1");
    if (!select) return std::unexpected(select.error());
    select->bind(1, id);
    auto row = select->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<sqlite3_int64>();
    return std::optional<sqlite3_int64>(select->integer(0));
}

Status delete_fts_row(IndexDb& db, std::string_view id) {
    auto rowid = find_fts_row(db, id);
    if (!rowid) return std::unexpected(rowid.error());
    if (!*rowid) return {};
    auto remove = Statement::create(db.handle(), "DELETE FROM pages_fts WHERE rowid = ?1");
    if (!remove) return std::unexpected(remove.error());
    return remove->bind(1, **rowid).run();
}

Status run(IndexDb& db, const char* sql, std::string_view value) {
    auto statement = Statement::create(db.handle(), sql);
    if (!statement) return std::unexpected(statement.error());
    return statement->bind(1, value).run();
}

Status write_stamp(IndexDb& db, std::string_view id, std::optional<PageStamp> stamp) {
    if (!stamp) return run(db, "DELETE FROM page_stamps WHERE id = ?1", id);
    auto write =
        Statement::create(db.handle(), "INSERT OR REPLACE INTO page_stamps (id, size, mtime_ns) VALUES (?1, ?2, ?3)");
    if (!write) return std::unexpected(write.error());
    return write->bind(1, id).bind(2, sqlite3_int64{stamp->size}).bind(3, sqlite3_int64{stamp->mtime_ns}).run();
}

}  // namespace

std::optional<PageStamp> stamp_of(const std::filesystem::path& file) {
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return PageStamp{static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

Status index_page(IndexDb& db, std::string_view id, std::string_view title, std::string_view text,
                  const std::vector<std::string>& links, std::optional<PageStamp> stamp) {
    auto transaction = PageTransaction::begin(db);
    if (!transaction) return std::unexpected(transaction.error());

    if (auto ok = delete_fts_row(db, id); !ok) return ok;
    auto insert = Statement::create(db.handle(), "INSERT INTO pages_fts (id, title, body) VALUES (?1, ?2, ?3)");
    if (!insert) return std::unexpected(insert.error());
    if (auto ok = insert->bind(1, id).bind(2, title).bind(3, text).run(); !ok) return ok;
    sqlite3_int64 rowid = sqlite3_last_insert_rowid(db.handle());
    auto remember = Statement::create(db.handle(), "INSERT OR REPLACE INTO page_rows (id, fts_rowid) VALUES (?1, ?2)");
    if (!remember) return std::unexpected(remember.error());
    if (auto ok = remember->bind(1, id).bind(2, rowid).run(); !ok) return ok;

    if (auto ok = run(db, "DELETE FROM links WHERE src_id = ?1", id); !ok) return ok;
    auto link = Statement::create(db.handle(), "INSERT INTO links (src_id, dst_id) VALUES (?1, ?2)");
    if (!link) return std::unexpected(link.error());
    std::unordered_set<std::string_view> seen;
    for (const auto& target : links) {
        if (target == id || !seen.insert(target).second) continue;
        if (auto ok = link->bind(1, id).bind(2, target).run(); !ok) return ok;
    }
    if (auto ok = write_stamp(db, id, stamp); !ok) return ok;
    return transaction->commit();
}

Status remove_page(IndexDb& db, std::string_view id) {
    auto transaction = PageTransaction::begin(db);
    if (!transaction) return std::unexpected(transaction.error());
    if (auto ok = delete_fts_row(db, id); !ok) return ok;
    if (auto ok = run(db, "DELETE FROM page_rows WHERE id = ?1", id); !ok) return ok;
    if (auto ok = run(db, "DELETE FROM page_stamps WHERE id = ?1", id); !ok) return ok;
    if (auto ok = run(db, "DELETE FROM links WHERE src_id = ?1 OR dst_id = ?1", id); !ok) return ok;
    return transaction->commit();
}

Result<std::vector<SearchHit>> query_pages(IndexDb& db, const std::string& fts_query) {
    auto select = Statement::create(db.handle(),
                                    "SELECT id, title, snippet(pages_fts, 2, '[', ']', '\xE2\x80\xA6', 12) "
                                    "FROM pages_fts WHERE pages_fts MATCH ?1 LIMIT ?2");
    if (!select) return std::unexpected(select.error());
    select->bind(1, fts_query).bind(2, sqlite3_int64{kMaxSearchHits});
    std::vector<SearchHit> hits;
    while (hits.size() < kMaxSearchHits) {
        auto row = select->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        hits.push_back({select->text(0), select->text(1), select->text(2)});
    }
    return hits;
}

Result<std::vector<SearchHit>> query_backlinks(IndexDb& db, std::string_view id) {
    // The title comes from the full-text row found by rowid, so the cost depends on the number
    // of links to the page, not on the number of pages.
    auto select = Statement::create(db.handle(),
                                    "SELECT DISTINCT l.src_id, f.title FROM links l "
                                    "JOIN page_rows r ON r.id = l.src_id "
                                    "JOIN pages_fts f ON f.rowid = r.fts_rowid "
                                    "WHERE l.dst_id = ?1 AND l.src_id != ?1 ORDER BY f.title");
    if (!select) return std::unexpected(select.error());
    select->bind(1, id);
    std::vector<SearchHit> hits;
    for (;;) {
        auto row = select->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        hits.push_back({select->text(0), select->text(1), ""});
    }
    return hits;
}

Status index_saved_page(const std::filesystem::path& workspace, std::string_view id, std::string_view title,
                        std::string_view text, const std::vector<std::string>& links, std::optional<PageStamp> stamp) {
    auto db = IndexDb::open(workspace);
    if (!db) return std::unexpected(db.error());
    return index_page(*db, id, title, text, links, stamp);
}

Status remove_page_from_index(const std::filesystem::path& workspace, std::string_view id) {
    auto db = IndexDb::open(workspace);
    if (!db) return std::unexpected(db.error());
    return remove_page(*db, id);
}

Result<std::vector<SearchHit>> search_pages(const std::filesystem::path& workspace, std::string_view typed) {
    std::string query = build_fts_query(typed);
    if (query.empty()) return std::vector<SearchHit>();
    auto db = IndexDb::open(workspace);
    if (!db) return std::unexpected(db.error());
    return query_pages(*db, query);
}

Result<std::vector<SearchHit>> backlinks(const std::filesystem::path& workspace, std::string_view id) {
    auto db = IndexDb::open(workspace);
    if (!db) return std::unexpected(db.error());
    return query_backlinks(*db, id);
}

std::string hits_to_json(const std::vector<SearchHit>& hits) {
    json::Writer out(json::Writer::Style::Compact);
    out.begin_array();
    for (const auto& hit : hits) {
        out.begin_object();
        out.key("id");
        out.string(hit.id);
        out.key("title");
        out.string(hit.title);
        out.key("snippet");
        out.string(hit.snippet);
        out.end_object();
    }
    out.end_array();
    return out.take();
}

}  // namespace fv::workspace
