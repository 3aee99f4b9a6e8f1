#include "workspace/search_index.h"

#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <numeric>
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
    if (!stamp) return run(db, "DELETE FROM page_stamps WHERE id = ?1", id);
    auto write = TRY(
        Statement::create(db.handle(), "INSERT OR REPLACE INTO page_stamps (id, size, mtime_ns) VALUES (?1, ?2, ?3)"));
    return write.bind(1, id).bind(2, sqlite3_int64{stamp->size}).bind(3, sqlite3_int64{stamp->mtime_ns}).run();
}

using Clock = std::chrono::steady_clock;

// Why a search's progress handler stopped it.
enum class Stop { None, Writer, Superseded, TooLong };

struct SearchWatch {
    const SearchSuperseded* superseded = nullptr;
    // Cleared once a writer held its turn past the wait: the search then runs through, and the
    // writer waits for the library's lock as it would for another process.
    bool give_way = true;
    Clock::duration used{};
    Clock::time_point started{};
    Stop why = Stop::None;
};

int watch_search(void* context) {
    auto* watch = static_cast<SearchWatch*>(context);
    if (*watch->superseded && (*watch->superseded)()) {
        watch->why = Stop::Superseded;
    } else if (watch->give_way && IndexTurns::shared().writer_waiting()) {
        watch->why = Stop::Writer;
    } else if (watch->used + (Clock::now() - watch->started) > kSearchTimeLimit) {
        watch->why = Stop::TooLong;
    } else {
        return 0;
    }
    return 1;
}

// The query with each term once: a term repeated in an AND query changes neither the hits nor the
// marks of the snippet, but every copy costs the snippet of each hit another pass over its words.
std::string without_repeated_terms(const std::string& query) {
    std::string once;
    std::unordered_set<std::string_view> seen;
    std::string_view rest = query;
    while (!rest.empty()) {
        size_t space = rest.find(' ');
        std::string_view term = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (!seen.insert(term).second) continue;
        if (!once.empty()) once.push_back(' ');
        once += term;
    }
    return once;
}

// Virtual machine steps between two looks at the watch: a snippet is one step however long it
// takes, so the watch is looked at after nearly every row.
constexpr int kWatchSteps = 8;

}  // namespace

std::optional<PageStamp> stamp_of(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return PageStamp{static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

Status index_page(IndexDb& db, std::string_view id, std::string_view title, std::string_view text,
                  const std::vector<std::string>& links, std::optional<PageStamp> stamp) {
    auto transaction = TRY(PageTransaction::begin(db));

    TRY(delete_fts_row(db, id));
    auto insert = TRY(Statement::create(db.handle(), "INSERT INTO pages_fts (id, title, body) VALUES (?1, ?2, ?3)"));
    TRY(insert.bind(1, id).bind(2, title).bind(3, text).run());
    sqlite3_int64 rowid = sqlite3_last_insert_rowid(db.handle());
    auto remember =
        TRY(Statement::create(db.handle(), "INSERT OR REPLACE INTO page_rows (id, fts_rowid) VALUES (?1, ?2)"));
    TRY(remember.bind(1, id).bind(2, rowid).run());

    TRY(run(db, "DELETE FROM links WHERE src_id = ?1", id));
    auto link = TRY(Statement::create(db.handle(), "INSERT INTO links (src_id, dst_id) VALUES (?1, ?2)"));
    // Repeats are found by sorting the entries' positions, 4 bytes an entry, rather than with a
    // set of nodes ten times that: a page may carry millions of links.
    std::vector<uint32_t> order(links.size());
    std::iota(order.begin(), order.end(), uint32_t{0});
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        int c = links[a].compare(links[b]);
        return c < 0 || (c == 0 && a < b);
    });
    std::vector<bool> repeat(links.size());
    for (size_t i = 1; i < order.size(); ++i) {
        if (links[order[i]] == links[order[i - 1]]) repeat[order[i]] = true;
    }
    order = {};
    for (size_t i = 0; i < links.size(); ++i) {
        if (links[i] == id || repeat[i]) continue;
        TRY(link.bind(1, id).bind(2, links[i]).run());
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

Result<std::vector<SearchHit>> search_pages(const std::filesystem::path& workspace, std::string_view typed,
                                            const SearchSuperseded& superseded) {
    std::string query = without_repeated_terms(build_fts_query(typed));
    if (query.empty()) return std::vector<SearchHit>();
    auto& turns = IndexTurns::shared();
    auto is_superseded = [&] { return superseded && superseded(); };
    std::string damage;
    {
        // Outlives the connection, which points at it until it is closed.
        SearchWatch watch;
        watch.superseded = &superseded;
        // A writer turn is held for one command; one held longer than a save's wait for the lock
        // (a connection kept open by mistake, a check of a huge index) must not stall search.
        const auto limit = std::chrono::milliseconds(kIndexBusyTimeoutMs);
        auto wait = [&] {
            auto waited = turns.wait_for_writers(limit, is_superseded);
            if (waited == IndexTurns::Wait::StillHeld) watch.give_way = false;
            return waited != IndexTurns::Wait::GaveUp;
        };
        if (!wait()) return fail(std::string(kSearchSupersededError));
        auto db = TRY(IndexDb::open(workspace, IndexUse::Read));
        sqlite3_progress_handler(db.handle(), kWatchSteps, watch_search, &watch);
        for (;;) {
            if (watch.give_way && !wait()) return fail(std::string(kSearchSupersededError));
            watch.why = Stop::None;
            watch.started = Clock::now();
            auto hits = query_pages(db, query);
            watch.used += Clock::now() - watch.started;
            if (hits) return hits;
            switch (watch.why) {
                case Stop::Writer:
                    continue;
                case Stop::Superseded:
                    return fail(std::string(kSearchSupersededError));
                case Stop::TooLong:
                    return fail(std::string(kSearchTooLongError));
                case Stop::None:
                    break;
            }
            if (!db.last_failure_is_damage()) return hits;
            damage = hits.error();
            break;
        }
    }
    // Damage inside the full-text table shows only when a query reads it; every later search would
    // fail the same way, so the index is rebuilt now and the check reports it.
    if (auto fresh = IndexDb::rebuild(workspace, damage); !fresh) {
        std::cerr << "index: " << damage << ": could not rebuild the index: " << fresh.error() << "\n";
    }
    return fail(damage);
}

Result<std::vector<SearchHit>> backlinks(const std::filesystem::path& workspace, std::string_view id) {
    auto db = TRY(IndexDb::open(workspace, IndexUse::Read));
    return query_backlinks(db, id);
}

}  // namespace fv::workspace
