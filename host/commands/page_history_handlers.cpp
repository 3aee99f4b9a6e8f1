/*
 * Serves the page-history commands: each opens the workspace's history store for its one call,
 * runs a single operation on it and answers with null or JSON. No store is kept between commands,
 * and TRY ends a command at its first error, so a store that fails to open is reported before
 * anything is changed.
 */
#include <chrono>

#include "commands/handlers.h"
#include "workspace/history_store.h"

namespace fv::commands::handlers {

namespace {

// Versions are taken by the host's clock, so that two instances on one workspace order them alike
// and the interface can't date a version into the past or the future.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Result<workspace::HistoryStore> history_of(const std::string& path) {
    return workspace::HistoryStore::open(path);
}

}  // namespace

// The one command that opens with repair; the others go through history_of and pass on its error.
Outcome history_check(std::string path) {
    std::optional<std::string> moved_aside;
    TRY(workspace::HistoryStore::open_repairing(path, &moved_aside));
    // The record writer is handed this local type and finds the field by its name, so `repaired`
    // can't be renamed here alone.
    struct {
        std::optional<std::string> repaired;
    } check{moved_aside};
    return Reply::json(records::history_check_json(check));
}

Outcome history_add(std::string path, std::string id, std::vector<std::string> blocks, std::string title,
                    std::string node, std::string reason) {
    auto history = TRY(history_of(path));
    // The entry is filled by position, and its time is read only after the store has opened.
    auto added = TRY(history.add({std::move(id), std::move(blocks), std::move(title), std::move(node), now_ms(),
                                  std::move(reason), std::nullopt}));
    // Success without an entry is an outcome of its own: null says nothing was added, while a
    // failure has already returned above.
    if (!added) return Reply::null();
    return Reply::json(records::history_entry_json(*added));
}

Outcome history_list(std::string path, std::string id) {
    auto history = TRY(history_of(path));
    auto entries = TRY(history.list(id));
    return Reply::json(records::history_entries_json(entries));
}

Outcome history_read(std::string path, std::string version) {
    auto history = TRY(history_of(path));
    auto stored = TRY(history.read(version));
    return Reply::json(records::history_version_json(stored));
}

Outcome history_name(std::string path, std::string version, std::string name) {
    auto history = TRY(history_of(path));
    // An empty name reaches the store as nullopt, not as a name of no characters.
    TRY(history.name(version, name.empty() ? std::nullopt : std::optional<std::string_view>(name)));
    return Reply::null();
}

Outcome history_delete(std::string path, std::string version) {
    auto history = TRY(history_of(path));
    TRY(history.remove(version));
    return Reply::null();
}

Outcome history_clear_page(std::string path, std::string id) {
    auto history = TRY(history_of(path));
    TRY(history.clear(id));
    return Reply::null();
}

Outcome history_clear(std::string path) {
    auto history = TRY(history_of(path));
    // nullopt stands where history_clear_page passes an id, so the call isn't tied to one page.
    TRY(history.clear(std::nullopt));
    return Reply::null();
}

Outcome history_deleted_pages(std::string path) {
    auto history = TRY(history_of(path));
    auto pages = TRY(history.deleted_pages());
    return Reply::json(records::deleted_history_pages_json(pages));
}

Outcome history_usage(std::string path) {
    auto history = TRY(history_of(path));
    auto usage = TRY(history.usage());
    return Reply::json(records::history_usage_json(usage));
}

Outcome history_prune(std::string path, std::uint64_t retention_days, std::uint64_t budget_bytes) {
    // Both ends are allowed: 7 and 3650 pass, 6 and 3651 are refused. The range also keeps the
    // cast to int below from changing the value.
    if (retention_days < 7 || retention_days > 3650) return fail("retention must be 7 to 3650 days");
    // The store takes a signed size, and anything above INT64_MAX would turn negative in the cast;
    // a budget of 0 passes.
    if (budget_bytes > static_cast<std::uint64_t>(INT64_MAX)) return fail("invalid history budget");
    auto history = TRY(history_of(path));
    auto report =
        TRY(history.prune({now_ms(), static_cast<int>(retention_days), static_cast<std::int64_t>(budget_bytes)}));
    return Reply::json(records::history_prune_json(report));
}

}  // namespace fv::commands::handlers
