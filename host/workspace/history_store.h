#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace fv::workspace {

// The page history's file in the root of a workspace folder, beside the index. It is kept with a
// rollback journal, so that nothing but the file itself lasts beyond a write.
inline constexpr const char* kHistoryFileName = ".fvhistory.db";

// How long a write waits for another instance of the app writing the same history. The library
// retries with growing pauses, so a writer can lose the lock several times in a row while two
// others write back to back: the wait is set well above one write, and only contention reaches it.
inline constexpr int kHistoryBusyTimeoutMs = 5000;

// The default size budget of a workspace's history.
inline constexpr std::int64_t kDefaultHistoryBudgetBytes = std::int64_t{512} << 20;

// The longest name a version may be given, in bytes.
inline constexpr size_t kMaxVersionNameBytes = 200;

// Why a version was taken. "deleted" is the last content of a page deleted for good.
inline constexpr const char* kHistoryReasons[] = {"edit",     "before-edit", "before-restore",
                                                  "restored", "import",      "deleted"};
bool is_history_reason(std::string_view reason);

// A new version as the interface sends it: one compact JSON text per top-level block, which the
// history stores without reading.
struct NewVersion {
    std::string page;
    std::vector<std::string> blocks;
    std::string title;
    std::string node;     // the page's tree node at that time, as JSON text
    std::int64_t at = 0;  // milliseconds since the epoch
    std::string reason;
    std::optional<std::string> name;
};

struct HistoryEntry {
    // "<history id>-<number>": the first part names the history file, so a version taken from
    // another workspace's list is refused instead of reading whatever has its number here.
    std::string id;
    std::int64_t at = 0;
    std::string reason;
    std::optional<std::string> name;
    std::int64_t bytes = 0;  // the length of the page's JSON text
    std::string title;
};

struct StoredVersion {
    std::string page;
    std::string content;  // "[" + the blocks joined by "," + "]"
    std::string title;
    std::string node;
    std::int64_t at = 0;
    std::string reason;
};

struct DeletedPage {
    std::string page;
    std::string title;        // of its newest version
    std::int64_t deleted_at;  // when it was deleted for good
    std::string version;      // its newest version
};

struct HistoryPolicy {
    std::int64_t now = 0;
    int retention_days = 90;
    std::int64_t budget_bytes = kDefaultHistoryBudgetBytes;
};

struct PruneReport {
    std::int64_t thinned = 0;      // versions removed by age
    std::int64_t over_budget = 0;  // versions removed for the size budget
    std::int64_t blocks_swept = 0;
};

struct HistoryUsage {
    std::int64_t bytes = 0;  // the file's size
    std::int64_t versions = 0;
};

// One connection to a workspace's ".fvhistory.db", opened for one command and closed with it.
// Two instances of the app may write the same history: every change is one immediate transaction
// that waits for the other's lock.
class HistoryStore {
  public:
    // Opens the history of the workspace folder, creating it when missing.
    static Result<HistoryStore> open(const std::filesystem::path& workspace);

    // As `open`, but a file that is not a history or is damaged is moved aside to
    // ".fvhistory.db.damaged" (only the newest is kept) and a fresh one created. `moved_aside`
    // receives the reason, for the one line the error bar shows.
    static Result<HistoryStore> open_repairing(const std::filesystem::path& workspace,
                                               std::optional<std::string>* moved_aside = nullptr);

    // Stores a version unless its blocks, title and node equal the page's newest version: then
    // nothing is stored and the answer is empty. A "deleted" version marks the page deleted for
    // good; any other version (stored or not) takes the mark away.
    Result<std::optional<HistoryEntry>> add(const NewVersion& version);

    // The page's versions, newest first.
    Result<std::vector<HistoryEntry>> list(std::string_view page);

    Result<StoredVersion> read(std::string_view version);

    // Names a version, which keeps it from pruning; no name (or "") removes the name.
    Status name(std::string_view version, std::optional<std::string_view> name);

    Status remove(std::string_view version);

    // Removes a page's history, or with no page the whole workspace's, and the blocks no other
    // version uses.
    Status clear(std::optional<std::string_view> page);

    // Pages deleted for good that still have versions, most recently deleted first.
    Result<std::vector<DeletedPage>> deleted_pages();

    // Thinning by age, then the size budget (oldest unnamed versions first, never a page's newest
    // three), then the sweep of unused blocks and the return of free pages to the file system.
    Result<PruneReport> prune(const HistoryPolicy& policy);

    Result<HistoryUsage> usage();

    // Writes a consistent copy of the whole history to `dest`, which must not exist or be empty:
    // the live file may be mid-write by another instance, so an archive never reads it directly.
    Status copy_to(const std::filesystem::path& dest);

    // The library's first complaint about the whole file, or none.
    Result<std::optional<std::string>> quick_check();

    sqlite3* handle() const { return m_db.get(); }

  private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    struct OpenFailure {
        std::string text;
        bool damaged = false;
    };
    explicit HistoryStore(sqlite3* db) : m_db(db) {}
    static std::expected<HistoryStore, OpenFailure> connect(const std::filesystem::path& workspace);
    Status exec(const char* sql);
    Result<std::int64_t> row_of(std::string_view version);
    std::string id_of(std::int64_t row) const;
    Result<std::int64_t> sweep();
    std::unique_ptr<sqlite3, Closer> m_db;
    std::string m_identity;
};

}  // namespace fv::workspace
