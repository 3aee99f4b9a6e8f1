#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/expected.h"
#include "workspace/index_file.h"
#include "workspace/index_turns.h"

namespace fv::workspace {

// How long a command waits for another connection (a second instance of the app, the server) to
// release the index. Short enough that a page save still finishes well inside the few seconds the
// window grants the last save when it closes.
inline constexpr int kIndexBusyTimeoutMs = 1000;

// An index written before the prefix indexes existed gets them as a workspace opens only up to this
// many pages: every page is tokenized again meanwhile, roughly half a second per thousand pages.
inline constexpr std::int64_t kPrefixUpgradeMaxPages = 3000;

// What a connection is opened for. One that only reads (search, backlinks) holds no writer turn, so
// searches need not give way to it (see IndexTurns).
enum class IndexUse { Write, Read };

// One connection to a workspace's ".fvindex.db", opened for one command and closed with it.
class IndexDb {
  public:
    // Opens (creating when missing) the index of the workspace folder and runs the schema batch.
    static Result<IndexDb> open(const std::filesystem::path& workspace, IndexUse use = IndexUse::Write);

    // As `open`, but an index that is not a database or is malformed is moved aside (with its side
    // files) and a fresh one created, which remembers why until `take_repair_note` reads it. The
    // index is derived data: the pages refill it.
    static Result<IndexDb> open_repairing(const std::filesystem::path& workspace);

    // Moves the index and its side files aside and creates a fresh one that remembers `reason`.
    static Result<IndexDb> rebuild(const std::filesystem::path& workspace, const std::string& reason);

    // The reason the index was last rebuilt, once: the note is removed as it is read.
    Result<std::optional<std::string>> take_repair_note();

    // A cheap consistency check of the whole file; the library's first complaint, or none.
    Result<std::optional<std::string>> quick_check();

    // Checks what the file-level check cannot see: that the full-text table's index agrees with
    // its rows, and that the id lookup table and the full-text rows name the same pages (rows
    // rolled in from another index's journal break both). The first complaint, or none.
    enum class TablesCheck { Lookup, WithFullText };
    Result<std::optional<std::string>> tables_check(TablesCheck depth);

    // Whether the full-text table answers one- and two-letter prefixes from prefix indexes of its
    // own. Tables written before them lack them and still answer every query, only more slowly.
    Result<bool> has_prefix_index();

    // Gives a table without the prefix indexes them, unless it holds more than `max_pages` pages, since
    // every page's text is tokenized again meanwhile. True when it was added.
    Result<bool> add_prefix_index(std::int64_t max_pages);

    sqlite3* handle() const { return m_db.get(); }
    std::string last_error() const { return sqlite3_errmsg(m_db.get()); }
    // True when the last failure says the file is not a database or is malformed.
    bool last_failure_is_damage() const;

    // Runs a batch of statements without parameters.
    Status exec(const char* sql);

  private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    struct OpenFailure {
        std::string text;
        bool damaged = false;
    };
    explicit IndexDb(sqlite3* db) : m_db(db) {}
    static std::expected<IndexDb, OpenFailure> connect(const std::filesystem::path& workspace, IndexUse use);
    // Gives an index without an identity one of its own (see `kIdentityOffset`).
    Status ensure_identity();
    Status exec_schema();
    Status exec_own_tables();
    // Creates and fills the id lookup table the first time an index without it is opened.
    Status ensure_page_rows();
    // Declared before the connection so that the turn is released only once the connection is closed.
    IndexTurns::WriterTurn m_turn;
    std::unique_ptr<sqlite3, Closer> m_db;
    int m_last_code = SQLITE_OK;
};

}  // namespace fv::workspace
