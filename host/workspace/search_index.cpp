/*
 * Keeps the SQLite search index in step with saved and deleted pages and answers searches and
 * backlink queries from it. A page is spread over four tables: its text in `pages_fts`, the rowid
 * of that text in `page_rows`, its links in `links` and its file version in `page_stamps`. Changes
 * to a page run inside a PageTransaction, so the four move together or not at all. The functions
 * that take a workspace path open the index and hand over to the ones that take an IndexDb.
 */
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
        TRY(db.exec("SAVEPOINT fv_page"));
        return PageTransaction(db);
    }
    // Emptying the source leaves one owner, so the moved-from object's destructor does not roll
    // back a savepoint that is still in use.
    PageTransaction(PageTransaction&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    PageTransaction(const PageTransaction&) = delete;
    PageTransaction& operator=(const PageTransaction&) = delete;
    // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE has to follow to
    // remove it. After `commit` or a move there is nothing left to do.
    ~PageTransaction() {
        // A failed statement may already have ended the transaction; then these fail harmlessly.
        if (m_db != nullptr) m_db->exec("ROLLBACK TO fv_page; RELEASE fv_page");
    }

    Status commit() {
        IndexDb* db = m_db;
        // Cleared before the release, so the destructor does nothing whatever the outcome below.
        m_db = nullptr;
        if (auto ok = db->exec("RELEASE fv_page"); !ok) {
            // Releasing an outermost savepoint is a real commit and can fail, for instance on a
            // busy database, which leaves the transaction open. Autocommit being off shows that a
            // transaction is still there, and the page's changes are then undone here.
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
    auto select = TRY(Statement::create(db.handle(), "SELECT fts_rowid FROM page_rows WHERE id = ?1"));
    select.bind(1, id);
    auto row = TRY(select.step());
    if (!row) return std::optional<sqlite3_int64>();
    return std::optional<sqlite3_int64>(select.integer(0));
}

// The rowid is looked up in `page_rows`, so this must run while that row still exists. The row
// itself is left for the caller to replace or delete.
Status delete_fts_row(IndexDb& db, std::string_view id) {
    auto rowid = TRY(find_fts_row(db, id));
    if (!rowid) return {};
    auto remove = TRY(Statement::create(db.handle(), "DELETE FROM pages_fts WHERE rowid = ?1"));
    return remove.bind(1, *rowid).run();
}

Status run(IndexDb& db, const char* sql, std::string_view value) {
    auto statement = TRY(Statement::create(db.handle(), sql));
    return statement.bind(1, value).run();
}

Status write_stamp(IndexDb& db, std::string_view id, std::optional<PageStamp> stamp) {
    // Without a stamp the old one is deleted, so no earlier file version is left to match.
    if (!stamp) return run(db, "DELETE FROM page_stamps WHERE id = ?1", id);
    auto write = TRY(Statement::create(db.handle(),
                                       "INSERT OR REPLACE INTO page_stamps (id, size, mtime_ns) VALUES (?1, ?2, ?3)"));
    return write.bind(1, id).bind(2, sqlite3_int64{stamp->size}).bind(3, sqlite3_int64{stamp->mtime_ns}).run();
}

}  // namespace

std::optional<PageStamp> stamp_of(const std::filesystem::path& file) {
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Seconds become nanoseconds in 64 bits: 2 s and 5 ns give 2,000,000,005.
    return PageStamp{static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

Status index_page(IndexDb& db, std::string_view id, std::string_view title, std::string_view text,
                  const std::vector<std::string>& links, std::optional<PageStamp> stamp) {
    auto transaction = TRY(PageTransaction::begin(db));

    // The insert below makes a new row each time, so without this delete a page saved twice would
    // be found twice.
    TRY(delete_fts_row(db, id));
    auto insert = TRY(Statement::create(db.handle(), "INSERT INTO pages_fts (id, title, body) VALUES (?1, ?2, ?3)"));
    TRY(insert.bind(1, id).bind(2, title).bind(3, text).run());
    // Read before the insert into `page_rows`, which could change the value on this connection.
    sqlite3_int64 rowid = sqlite3_last_insert_rowid(db.handle());
    auto remember =
        TRY(Statement::create(db.handle(), "INSERT OR REPLACE INTO page_rows (id, fts_rowid) VALUES (?1, ?2)"));
    TRY(remember.bind(1, id).bind(2, rowid).run());

    TRY(run(db, "DELETE FROM links WHERE src_id = ?1", id));
    auto link = TRY(Statement::create(db.handle(), "INSERT INTO links (src_id, dst_id) VALUES (?1, ?2)"));
    std::unordered_set<std::string_view> seen;
    for (const auto& target : links) {
        // For page "b" with links "a", "b", "a" only the first "a" is stored: "b" is the page
        // itself and the second "a" is already in `seen`. The views in `seen` stay valid because
        // `links` is not changed here.
        if (target == id || !seen.insert(target).second) continue;
        TRY(link.bind(1, id).bind(2, target).run());
    }
    TRY(write_stamp(db, id, stamp));
    return transaction.commit();
}

Status remove_page(IndexDb& db, std::string_view id) {
    auto transaction = TRY(PageTransaction::begin(db));
    TRY(delete_fts_row(db, id));
    TRY(run(db, "DELETE FROM page_rows WHERE id = ?1", id));
    TRY(run(db, "DELETE FROM page_stamps WHERE id = ?1", id));
    // ?1 stands in both places, so one bound value covers the links in either direction.
    TRY(run(db, "DELETE FROM links WHERE src_id = ?1 OR dst_id = ?1", id));
    return transaction.commit();
}

Result<std::vector<SearchHit>> query_pages(IndexDb& db, const std::string& fts_query) {
    // Matched terms stand in square brackets, in an excerpt of at most 12 tokens.
    auto select = TRY(Statement::create(db.handle(),
                                    "SELECT id, title, snippet(pages_fts, 2, '[', ']', '\xE2\x80\xA6', 12) "
                                    "FROM pages_fts WHERE pages_fts MATCH ?1 LIMIT ?2"));
    select.bind(1, fts_query).bind(2, sqlite3_int64{kMaxSearchHits});
    std::vector<SearchHit> hits;
    while (hits.size() < kMaxSearchHits) {
        auto row = TRY(select.step());
        if (!row) break;
        hits.push_back({select.text(0), select.text(1), select.text(2)});
    }
    return hits;
}

Result<std::vector<SearchHit>> query_backlinks(IndexDb& db, std::string_view id) {
    // The title comes from the full-text row found by rowid, so the cost depends on the number
    // of links to the page, not on the number of pages.
    auto select = TRY(Statement::create(db.handle(),
                                    "SELECT DISTINCT l.src_id, f.title FROM links l "
                                    "JOIN page_rows r ON r.id = l.src_id "
                                    "JOIN pages_fts f ON f.rowid = r.fts_rowid "
                                    "WHERE l.dst_id = ?1 AND l.src_id != ?1 ORDER BY f.title"));
    select.bind(1, id);
    std::vector<SearchHit> hits;
    for (;;) {
        auto row = TRY(select.step());
        if (!row) break;
        hits.push_back({select.text(0), select.text(1), ""});
    }
    return hits;
}

Status index_saved_page(const std::filesystem::path& workspace, std::string_view id, std::string_view title,
                        std::string_view text, const std::vector<std::string>& links, std::optional<PageStamp> stamp) {
    auto db = TRY(IndexDb::open(workspace));
    return index_page(db, id, title, text, links, stamp);
}

Status remove_page_from_index(const std::filesystem::path& workspace, std::string_view id) {
    auto db = TRY(IndexDb::open(workspace));
    return remove_page(db, id);
}

Result<std::vector<SearchHit>> search_pages(const std::filesystem::path& workspace, std::string_view typed) {
    std::string query = build_fts_query(typed);
    // Input with nothing searchable, such as "!?", gives no hits, and the index is not opened for
    // it.
    if (query.empty()) return std::vector<SearchHit>();
    auto db = TRY(IndexDb::open(workspace));
    return query_pages(db, query);
}

Result<std::vector<SearchHit>> backlinks(const std::filesystem::path& workspace, std::string_view id) {
    auto db = TRY(IndexDb::open(workspace));
    return query_backlinks(db, id);
}

// All three members are written for each hit, so a backlink carries an empty `snippet`.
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
