/*
 * Checks the page history store, its block codec and its thinning rule against real database files
 * in temporary folders. A test typically builds a NewVersion with version(), stores it through the
 * fixture's add() and compares what read() returns with joined(), the page JSON rebuilt from the
 * same blocks. Two helpers query the tables through the store's own handle, to see which blocks
 * are really kept. Times are passed in, both for versions and for pruning, so the age of a version
 * does not depend on the clock. Later tests damage the file, fill or lock the disk, and let
 * several threads or a killed process write to it.
 */
#include "workspace/history_store.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "test_support.h"
#include "workspace/history_codec.h"
#include "workspace/history_retention.h"

namespace fv::test {
namespace {

using workspace::HistoryEntry;
using workspace::HistoryPolicy;
using workspace::HistoryStore;
using workspace::kDayMs;
using workspace::kHourMs;
using workspace::NewVersion;

constexpr std::int64_t kNow = 1'800'000'000'000;  // a fixed "now", in milliseconds

// A block's compact JSON as the interface writes it.
std::string block(const std::string& id, const std::string& text) {
    // The text is inserted as it stands, without escaping, so a caller who wants valid JSON must
    // pass text that is already escaped. Random bytes may go in too, because the tests treat a
    // block as plain bytes.
    return R"({"id":")" + id + R"(","type":"paragraph","props":{},"content":[{"type":"text","text":")" + text +
           R"(","styles":{}}],"children":[]})";
}

// Rebuilds the page JSON that read() must return: the blocks in order with single commas and no
// spaces, and "[]" for no blocks. Its length is also the expected HistoryEntry::bytes.
std::string joined(const std::vector<std::string>& blocks) {
    std::string out = "[";
    for (size_t i = 0; i < blocks.size(); ++i) out += (i ? "," : "") + blocks[i];
    return out + "]";
}

// Title and node depend on the page alone, so two calls with the same page and blocks differ at
// most in time and reason, which the store does not count as a change. No name is set, so the
// version starts out unpinned.
NewVersion version(const std::string& page, std::vector<std::string> blocks, std::int64_t at = kNow,
                   const std::string& reason = "edit") {
    NewVersion v;
    v.page = page;
    v.blocks = std::move(blocks);
    v.title = "Title of " + page;
    v.node = R"({"id":")" + page + R"(","title":"Title of )" + page + R"(","icon":null,"tags":[]})";
    v.at = at;
    v.reason = reason;
    return v;
}

// For queries that give one integer in their first row; a NULL there reads as 0.
std::int64_t count(HistoryStore& store, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(store.handle(), sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW) << sql;
    std::int64_t n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

// Every block the versions name is stored, and every stored block is named by some version.
void expect_no_orphans_and_nothing_missing(HistoryStore& store) {
    std::set<std::string> named;
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(store.handle(), "SELECT blocks FROM versions", -1, &stmt, nullptr), SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // SQLite returns a null pointer for an empty blob, which is what a version of an empty
        // page may hold; the fallback to "" keeps the string constructor from being given null.
        std::string list(static_cast<const char*>(sqlite3_column_blob(stmt, 0)) ?: "",
                         static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        // The list is a run of 32-byte hashes without separators, so 64 bytes name two blocks.
        for (size_t at = 0; at < list.size(); at += 32) named.insert(list.substr(at, 32));
    }
    sqlite3_finalize(stmt);
    std::set<std::string> stored;
    ASSERT_EQ(sqlite3_prepare_v2(store.handle(), "SELECT hash FROM blobs", -1, &stmt, nullptr), SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        stored.insert(std::string(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), 32));
    sqlite3_finalize(stmt);
    // Comparing the sets checks both directions at once. Blocks named by several versions collapse
    // to one entry, just as they are stored once.
    EXPECT_EQ(named, stored);
}

// Each test gets a folder of its own. Calling open() again within a test gives a second,
// independent store on the same file.
class History : public ::testing::Test {
  protected:
    std::filesystem::path ws() const { return m_dir.path(); }
    HistoryStore open() {
        auto store = HistoryStore::open(ws());
        EXPECT_TRUE(store) << store.error();
        return std::move(*store);
    }
    // The result has two layers: an error when the add failed, and an empty optional when the
    // version equals the newest one and was skipped. Tests that expect a skip therefore call
    // store.add() directly.
    HistoryEntry add(HistoryStore& store, const NewVersion& v) {
        auto entry = store.add(v);
        EXPECT_TRUE(entry) << entry.error();
        EXPECT_TRUE(entry && *entry) << "the version was not stored";
        return entry && *entry ? **entry : HistoryEntry{};
    }
    std::string content(HistoryStore& store, const std::string& id) {
        auto v = store.read(id);
        EXPECT_TRUE(v) << v.error();
        return v ? v->content : std::string();
    }
    TempDir m_dir;
};

TEST_F(History, reading_a_version_back_gives_exactly_the_pages_json) {
    std::string big(5000, 'x');
    struct Case {
        const char* what;
        std::vector<std::string> blocks;
    } cases[] = {
        {"an empty page", {}},
        {"one small block", {"{}"}},
        {"blocks around the raw limit", {std::string(64, 'a'), std::string(65, 'b'), std::string(63, 'c')}},
        {"a compressible block", {block("b1", big), block("b2", "short")}},
        {"an incompressible block", {block("photo", random_bytes(20000))}},
        {"text with escapes and other scripts", {block("e", R"(say \"hi\"\n\u0000 \\ Grüße 日本語 🙂)")}},
        {"bytes the JSON text would never hold", {std::string("a\0b", 3), std::string("\xff\xfe", 2)}},
    };
    auto store = open();
    for (const auto& c : cases) {
        // The distance from the start of the array is the case's index, so each version is one
        // millisecond newer than the one before and the order of the list is certain.
        auto entry = add(store, version("page-1", c.blocks, kNow + static_cast<std::int64_t>(&c - cases)));
        EXPECT_EQ(content(store, entry.id), joined(c.blocks)) << c.what;
        // bytes is the length of the page JSON, not the space its compressed or shared blocks take
        // in the file.
        EXPECT_EQ(entry.bytes, static_cast<std::int64_t>(joined(c.blocks).size())) << c.what;
    }
    // The same again through a fresh connection: nothing depends on what the writer kept in memory.
    auto again = open();
    auto list = again.list("page-1");
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The list runs from newest to oldest and the cases from oldest to newest: with seven
        // cases, case 0 is at position 6.
        auto v = again.read((*list)[std::size(cases) - 1 - i].id);
        ASSERT_TRUE(v) << v.error();
        EXPECT_EQ(v->content, joined(cases[i].blocks)) << cases[i].what;
        EXPECT_EQ(v->page, "page-1");
        EXPECT_EQ(v->title, "Title of page-1");
        EXPECT_EQ(v->node, version("page-1", {}).node);
        EXPECT_EQ(v->reason, "edit");
    }
}

TEST_F(History, a_block_is_stored_once_across_versions_and_pages) {
    auto store = open();
    std::string photo = block("photo", random_bytes(50000));
    add(store, version("page-a", {block("1", "one"), photo}, kNow));
    add(store, version("page-a", {block("1", "one, edited"), photo}, kNow + 1));
    add(store, version("page-b", {photo, block("1", "one")}, kNow + 2));
    // Six blocks were passed in, but only three differ: "one", "one, edited" and the photo. The
    // order of blocks in a page plays no part in sharing them.
    EXPECT_EQ(count(store, "SELECT count(*) FROM blobs"), 3);
    EXPECT_EQ(count(store, "SELECT count(*) FROM versions"), 3);
    // The photo's random bytes hardly compress, so a second copy would bring the sum to about
    // 100,000 bytes or more.
    EXPECT_LT(count(store, "SELECT sum(length(data)) FROM blobs"), 2 * 50000) << "the photo is kept once";
}

TEST_F(History, a_version_equal_to_the_newest_is_not_stored) {
    auto store = open();
    std::vector<std::string> a = {block("1", "a")};
    std::vector<std::string> b = {block("1", "b")};
    add(store, version("p", a, kNow));
    // Neither the later time nor the other reason makes this a new version.
    auto same = store.add(version("p", a, kNow + 1, "before-edit"));
    ASSERT_TRUE(same) << same.error();
    EXPECT_FALSE(*same) << "the same blocks, title and node again";

    add(store, version("p", b, kNow + 2));
    add(store, version("p", a, kNow + 3));  // equal to an older one only: stored
    auto retitled = version("p", a, kNow + 4);
    retitled.title = "Renamed";
    add(store, retitled);
    // Keeps the title "Renamed" of the newest version, so the node is the only difference and must
    // be enough by itself.
    auto reiconed = version("p", a, kNow + 5);
    reiconed.title = "Renamed";
    reiconed.node = R"({"icon":"🙂"})";
    add(store, reiconed);
    add(store, version("q", a, kNow + 6));  // another page's history starts on its own
    // Seven adds, of which the second was skipped.
    EXPECT_EQ(count(store, "SELECT count(*) FROM versions"), 6);
}

TEST_F(History, versions_are_listed_newest_first_with_what_the_panel_shows) {
    auto store = open();
    auto first = add(store, version("p", {block("1", "a")}, kNow - kHourMs, "before-edit"));
    auto named = version("p", {block("1", "ab")}, kNow);
    named.name = "Draft for review";
    auto second = add(store, named);
    // Newer than both versions of "p", so it would come first if the list did not filter by page.
    add(store, version("other", {block("1", "x")}, kNow + 5));
    auto list = store.list("p");
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].id, second.id);
    EXPECT_EQ((*list)[0].name, std::optional<std::string>("Draft for review"));
    EXPECT_EQ((*list)[0].reason, "edit");
    EXPECT_EQ((*list)[0].at, kNow);
    EXPECT_EQ((*list)[0].bytes, static_cast<std::int64_t>(joined({block("1", "ab")}).size()));
    EXPECT_EQ((*list)[1].id, first.id);
    EXPECT_EQ((*list)[1].reason, "before-edit");
    EXPECT_EQ((*list)[1].name, std::nullopt);
    EXPECT_EQ((*list)[1].title, "Title of p");
    // A page without versions gives an empty list, not an error.
    auto none = store.list("never-saved");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(History, naming_pins_a_version_and_an_empty_name_unpins_it) {
    auto store = open();
    auto v = add(store, version("p", {block("1", "a")}));
    ASSERT_TRUE(store.name(v.id, "Before the rewrite"));
    // The table holds one row, so the query needs no condition to find the version.
    EXPECT_EQ(count(store, "SELECT pinned FROM versions"), 1);
    EXPECT_EQ(store.list("p")->front().name, std::optional<std::string>("Before the rewrite"));
    ASSERT_TRUE(store.name(v.id, ""));
    EXPECT_EQ(count(store, "SELECT pinned FROM versions"), 0);
    EXPECT_EQ(store.list("p")->front().name, std::nullopt);
    EXPECT_EQ(store.name(v.id, std::string(workspace::kMaxVersionNameBytes + 1, 'n')).error(), "invalid version name");
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the name is
    // refused although it is short.
    EXPECT_EQ(store.name(v.id, std::string("\xc3\x28")).error(), "invalid version name");
}

TEST_F(History, thinning_keeps_the_newest_of_each_hour_day_and_week_up_to_the_retention_age) {
    using workspace::AgedVersion;
    using workspace::versions_to_keep;
    // Times are counted back from an exact hour, so every bucket starts where the case says.
    const std::int64_t now = (kNow / (7 * kDayMs)) * (7 * kDayMs) + 3 * kDayMs;
    // now is a whole number of days, three days past a multiple of seven. Counted in weeks from
    // the epoch, 40 and 41 days ago fall in the same week and 50 days ago in the week before it.
    auto ago = [&](std::int64_t ms) { return now - ms; };
    // Cases that hold ago(1), ago(2) and ago(3) use up the rule of the newest three with them, so
    // the other versions are judged by their age tier or name alone.
    struct Case {
        const char* what;
        // The second member, true in some cases, marks a named version.
        std::vector<AgedVersion> versions;
        int retention_days;
        // One flag for each version, in the order given and not in the order of time.
        std::vector<bool> kept;
    } cases[] = {
        {"a rarely edited page keeps its newest three however old",
         {{ago(400 * kDayMs)}, {ago(300 * kDayMs)}, {ago(200 * kDayMs)}, {ago(500 * kDayMs)}},
         90,
         {true, true, true, false}},
        {"everything from the last day",
         {{ago(1)}, {ago(2)}, {ago(3)}, {ago(4)}, {ago(23 * kHourMs)}},
         90,
         {true, true, true, true, true}},
        {"one an hour from a day to a week: the newest of the hour",
         {{ago(1)}, {ago(2)}, {ago(3)}, {ago(30 * kHourMs + 10)}, {ago(30 * kHourMs + 20)}, {ago(31 * kHourMs + 10)}},
         90,
         {true, true, true, true, false, true}},
        {"one a day from a week to thirty days",
         {{ago(1)},
          {ago(2)},
          {ago(3)},
          {ago(10 * kDayMs + kHourMs)},
          {ago(10 * kDayMs + 5 * kHourMs)},
          {ago(11 * kDayMs + kHourMs)}},
         90,
         {true, true, true, true, false, true}},
        {"one a week up to the retention age, nothing beyond it",
         {{ago(1)}, {ago(2)}, {ago(3)}, {ago(40 * kDayMs)}, {ago(41 * kDayMs)}, {ago(50 * kDayMs)}, {ago(95 * kDayMs)}},
         90,
         {true, true, true, true, false, true, false}},
        {"a named version is never pruned",
         {{ago(1)}, {ago(2)}, {ago(3)}, {ago(1000 * kDayMs), true}, {ago(40 * kDayMs)}, {ago(40 * kDayMs + 1), true}},
         90,
         {true, true, true, true, true, true}},
        {"a short retention age drops the daily tier beyond it",
         {{ago(1)}, {ago(2)}, {ago(3)}, {ago(6 * kDayMs)}, {ago(8 * kDayMs)}},
         7,
         {true, true, true, true, false}},
        {"retention below the least setting counts as seven days",
         {{ago(1)}, {ago(2)}, {ago(3)}, {ago(6 * kDayMs)}},
         1,
         {true, true, true, true}},
        {"versions given out of order are judged by their times",
         {{ago(31 * kHourMs + 10)}, {ago(30 * kHourMs + 20)}, {ago(1)}, {ago(30 * kHourMs + 10)}, {ago(2)}, {ago(3)}},
         90,
         {true, false, true, true, true, true}},
        {"a clock ahead of now counts as recent",
         {{now + kDayMs}, {ago(1)}, {ago(2)}, {ago(30 * kHourMs + 10)}, {ago(30 * kHourMs + 20)}},
         90,
         {true, true, true, true, false}},
        {"no versions", {}, 90, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(versions_to_keep(c.versions, now, c.retention_days), c.kept) << c.what;
}

TEST_F(History, pruning_thins_each_page_and_sweeps_the_blocks_left_unused) {
    auto store = open();
    // Forty hourly versions two days ago, each with a block of its own: one per hour stays, older
    // minutes of the same hour go.
    for (int i = 0; i < 40; ++i) {
        // Each pair of i shares an hour: i = 0 and 1 lie 10 and 20 minutes before the two-day
        // mark, i = 2 and 3 lie an hour and 10 or 20 minutes before it. kNow is an exact hour, so
        // a pair does not straddle two hours, and the even i is the newer one.
        std::int64_t at = kNow - 2 * kDayMs - (i / 2) * kHourMs - (1 + i % 2) * 600'000;
        add(store, version("p", {block("1", "edit " + std::to_string(i)), block("2", "shared")}, at));
    }
    // Both are far beyond the 90 days, so only the rule of the newest three can hold them.
    add(store, version("q", {block("1", "old")}, kNow - 200 * kDayMs));
    add(store, version("q", {block("1", "older")}, kNow - 201 * kDayMs));
    auto report = store.prune(HistoryPolicy{kNow, 90, workspace::kDefaultHistoryBudgetBytes});
    ASSERT_TRUE(report) << report.error();
    // The newest three are kept whatever their hours, and they cover two hours.
    EXPECT_EQ(store.list("p")->size(), 21u);
    EXPECT_EQ(store.list("q")->size(), 2u) << "a page keeps its newest three";
    // The 40 versions cover 20 hours, and one stays for each. The newest three are i = 0, 1 and 2,
    // of which only i = 1 would have gone, so 21 stay and 19 go.
    EXPECT_EQ(report->thinned, 19);
    // Each thinned version takes its own "edit" block with it; the "shared" block stays because
    // the remaining versions name it.
    EXPECT_EQ(report->blocks_swept, 19);
    expect_no_orphans_and_nothing_missing(store);
    auto kept = store.list("p");
    for (const auto& e : *kept) EXPECT_TRUE(store.read(e.id)) << e.id;
}

TEST_F(History, over_the_budget_the_oldest_unnamed_versions_go_first_never_a_pages_newest_three) {
    auto store = open();
    std::vector<std::string> ids;
    for (int i = 0; i < 30; ++i) {
        // Recent, so that thinning keeps them all and only the budget removes any.
        auto v = version(i % 2 ? "odd" : "even", {block("photo", random_bytes(40'000))}, kNow - 100 * (30 - i));
        if (i == 0) v.name = "Keep me";
        // Ids are collected from oldest to newest: version 0 is 3,000 ms old and version 29 is 100
        // ms old. Even numbers belong to one page and odd ones to the other.
        ids.push_back(add(store, v).id);
    }
    auto before = store.usage();
    ASSERT_TRUE(before);
    // Thirty photos of 40,000 random bytes come to about 1.2 MB, three times the budget, so many
    // versions have to go.
    const std::int64_t budget = 400'000;
    auto report = store.prune(HistoryPolicy{kNow, 90, budget});
    ASSERT_TRUE(report) << report.error();
    auto after = store.usage();
    ASSERT_TRUE(after);
    EXPECT_LE(after->bytes, budget + 64 * 1024) << "within the budget, give or take the tables' own pages";
    EXPECT_LT(after->versions, before->versions);
    EXPECT_EQ(report->thinned, 0);
    // Removals for the budget are counted apart from thinning, so here they account for the whole
    // difference.
    EXPECT_EQ(report->over_budget, before->versions - after->versions);

    std::set<std::string> left;
    for (const char* page : {"odd", "even"}) {
        auto list = store.list(page);
        for (const auto& e : *list) left.insert(e.id);
    }
    EXPECT_TRUE(left.count(ids[0])) << "a named version is never removed";
    // Numbers 24, 26 and 28 are the newest of "even", and 25, 27 and 29 the newest of "odd".
    for (int i = 24; i < 30; ++i) EXPECT_TRUE(left.count(ids[i])) << "each page's newest three stay: " << i;
    // The removed ones are the oldest: once one is kept, every newer one is too.
    bool keeping = false;
    // Starts at 1 because version 0 is the oldest and stays for its name, which would break the
    // rule checked here.
    for (int i = 1; i < 30; ++i) {
        if (left.count(ids[i]))
            keeping = true;
        else
            EXPECT_FALSE(keeping) << "version " << i << " went while an older one stayed";
    }
    expect_no_orphans_and_nothing_missing(store);

    // One byte can never be reached, so pruning must stop at what it may not remove and still
    // succeed: the named version and twice three newest make 7.
    auto tiny = store.prune(HistoryPolicy{kNow, 90, 1});
    ASSERT_TRUE(tiny) << tiny.error();
    EXPECT_EQ(store.usage()->versions, 7) << "only the named one and the newest three of each page are left";
}

TEST_F(History, removing_and_clearing_leave_no_unused_blocks_and_give_the_space_back) {
    auto store = open();
    std::string shared = block("s", "shared by both pages");
    auto a1 = add(store, version("a", {shared, block("1", random_bytes(30'000))}, kNow));
    add(store, version("a", {shared, block("1", "edit")}, kNow + 1));
    add(store, version("b", {shared, block("2", random_bytes(30'000))}, kNow + 2));
    auto full = store.usage()->bytes;

    // Only the random block of a1 becomes unused; the shared block is still named by the two other
    // versions.
    ASSERT_TRUE(store.remove(a1.id));
    EXPECT_EQ(store.remove(a1.id).error(), "version not found");
    EXPECT_EQ(store.read(a1.id).error(), "version not found");
    expect_no_orphans_and_nothing_missing(store);
    EXPECT_LT(store.usage()->bytes, full) << "the freed pages go back to the file system";

    ASSERT_TRUE(store.clear("a"));
    EXPECT_TRUE(store.list("a")->empty());
    EXPECT_EQ(store.list("b")->size(), 1u);
    // Clearing "a" must not take the block that "b" shares with it. The version is read back and
    // its start compared: the opening bracket and then the whole shared block.
    EXPECT_EQ(content(store, store.list("b")->front().id).substr(0, shared.size() + 1), "[" + shared);
    expect_no_orphans_and_nothing_missing(store);

    // nullopt means the history of every page, so the block table must end up empty too.
    ASSERT_TRUE(store.clear(std::nullopt));
    EXPECT_EQ(store.usage()->versions, 0);
    EXPECT_EQ(count(store, "SELECT count(*) FROM blobs"), 0);
}

TEST_F(History, pages_deleted_for_good_are_listed_until_they_come_back_or_lose_their_history) {
    auto store = open();
    add(store, version("gone", {block("1", "last words")}, kNow));
    // The "deleted" version equals the newest one: nothing new is stored, but the page is marked.
    auto same = store.add(version("gone", {block("1", "last words")}, kNow + 10, "deleted"));
    ASSERT_TRUE(same) << same.error();
    EXPECT_FALSE(*same);
    add(store, version("later", {block("1", "x")}, kNow + 20));
    add(store, version("later", {block("1", "final")}, kNow + 30, "deleted"));
    add(store, version("alive", {block("1", "y")}, kNow + 40));

    // The page deleted last comes first: "later" was marked at kNow + 30 and "gone" at kNow + 10.
    // "alive" was never marked and is absent.
    auto deleted = store.deleted_pages();
    ASSERT_TRUE(deleted) << deleted.error();
    ASSERT_EQ(deleted->size(), 2u);
    EXPECT_EQ((*deleted)[0].page, "later");
    EXPECT_EQ((*deleted)[0].deleted_at, kNow + 30);
    EXPECT_EQ(content(store, (*deleted)[0].version), joined({block("1", "final")}));
    EXPECT_EQ((*deleted)[1].page, "gone");
    EXPECT_EQ((*deleted)[1].title, "Title of gone");

    // Restored from its last version: the same content, not stored again, yet no longer deleted.
    auto back = store.add(version("later", {block("1", "final")}, kNow + 50, "restored"));
    ASSERT_TRUE(back) << back.error();
    // Clearing a page's history also drops its mark, since there is no version left to restore.
    // With "later" back, the list is empty.
    ASSERT_TRUE(store.clear("gone"));
    EXPECT_TRUE(store.deleted_pages()->empty());
}

TEST_F(History, hostile_input_is_refused_with_one_line_and_stores_nothing) {
    auto store = open();
    auto kept = add(store, version("p", {block("1", "a")}));
    // A version id is an identity, a dash and a number. Cutting at the last dash gives the store's
    // real identity, so the cases below can go wrong in the number alone.
    const std::string identity = kept.id.substr(0, kept.id.rfind('-'));

    for (const char* bad : {"", "../p", "p/q", "p.json", "p q", "p\n", "ü"}) {
        EXPECT_EQ(store.add(version(bad, {block("1", "a")})).error(), "invalid page id") << bad;
        EXPECT_EQ(store.list(bad).error(), "invalid page id") << bad;
        // The explicit string_view keeps the empty id apart from nullopt: it must be refused, not
        // taken as a request to clear every page.
        EXPECT_EQ(store.clear(std::string_view(bad)).error(), "invalid page id") << bad;
    }
    // A badly formed id and an unknown one get different errors. Zero, a leading zero, trailing
    // characters and a number too large for 64 bits are badly formed, so a version has just one
    // spelling of its id; a well-formed id with a number or identity that does not exist is "not
    // found".
    struct VersionCase {
        std::string id;
        const char* error;
    } ids[] = {
        {"", "invalid version id"},
        {"1", "invalid version id"},
        {identity + "-", "invalid version id"},
        {identity + "-0", "invalid version id"},
        {identity + "-01", "invalid version id"},
        {identity + "-1x", "invalid version id"},
        {identity + "--1", "invalid version id"},
        {identity + "-99999999999999999999", "invalid version id"},
        {"-1", "invalid version id"},
        {identity + "-999", "version not found"},
        {"0123456789abcdef-1", "version not found"},
    };
    for (const auto& c : ids) {
        EXPECT_EQ(store.read(c.id).error(), c.error) << c.id;
        EXPECT_EQ(store.name(c.id, "n").error(), c.error) << c.id;
        EXPECT_EQ(store.remove(c.id).error(), c.error) << c.id;
    }

    EXPECT_EQ(store.add(version("p", {block("1", "b")}, kNow, "whatever")).error(), "invalid history reason");
    // The first block is valid, yet it must not be stored either; the count of one block at the
    // end shows that the version was refused as a whole.
    EXPECT_EQ(store.add(version("p", {block("1", "b"), ""})).error(), "empty block in a history version");
    auto long_name = version("p", {block("1", "b")});
    long_name.name = std::string(workspace::kMaxVersionNameBytes + 1, 'n');
    EXPECT_EQ(store.add(long_name).error(), "invalid version name");
    // Over the limit by the joining commas alone.
    std::vector<std::string> huge(4, std::string(workspace::kHistoryMaxPageBytes / 4, 'x'));
    EXPECT_EQ(store.add(version("p", huge)).error(), "the page is too large for its history");
    auto long_title = version("p", {block("1", "b")});
    // The block is small here, so the title alone must count towards the size limit.
    long_title.title = std::string(workspace::kHistoryMaxPageBytes, 't');
    EXPECT_EQ(store.add(long_title).error(), "the page is too large for its history");

    // After the refusals above, the one version from the start and its one block are still all
    // there is.
    EXPECT_EQ(store.usage()->versions, 1);
    EXPECT_EQ(count(store, "SELECT count(*) FROM blobs"), 1);
    EXPECT_EQ(content(store, kept.id), joined({block("1", "a")}));
}

TEST_F(History, a_version_from_another_workspace_is_not_read_as_this_ones) {
    TempDir other;
    auto theirs = HistoryStore::open(other.path());
    ASSERT_TRUE(theirs) << theirs.error();
    auto their_version = theirs->add(version("p", {block("1", "their secret")}));
    ASSERT_TRUE(their_version && *their_version);

    auto store = open();
    add(store, version("p", {block("1", "ours")}));  // the same row number here
    // Both stores hold a first version of page "p", so the numbers agree and only the identity in
    // the id tells them apart. Without that check, read() would return our content for their id
    // and remove() would delete it.
    EXPECT_EQ(store.read((*their_version)->id).error(), "version not found");
    EXPECT_EQ(store.remove((*their_version)->id).error(), "version not found");
    EXPECT_EQ(store.list("p")->size(), 1u);
}

TEST_F(History, a_damaged_history_is_moved_aside_and_a_fresh_one_started) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> damage;
    } cases[] = {
        {"not a database", [](const auto& f) { write_text(f, std::string(8192, 'g')); }},
        {"another kind of database",
         [](const auto& f) {
             // The old file is removed first, so SQLite creates a valid database that merely lacks
             // the history's tables.
             std::filesystem::remove(f);
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notes(x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a history with its header overwritten",
         [](const auto& f) {
             std::string bytes = read_text(f);
             // An SQLite header is 100 bytes long and starts with a 16-byte signature. The
             // signature stays, so the file still looks like a database at first sight.
             for (size_t i = 16; i < 100 && i < bytes.size(); ++i) bytes[i] = '\x7f';
             write_text(f, bytes);
         }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto file = dir.path() / workspace::kHistoryFileName;
        {
            // The inner scope closes the store before the file is damaged, so no open connection
            // holds on to the old content.
            auto store = HistoryStore::open(dir.path());
            ASSERT_TRUE(store) << store.error();
            ASSERT_TRUE(store->add(version("p", {block("1", "a")})));
        }
        c.damage(file);
        // Read before either open, so the later comparison also shows that the failed plain open
        // changed nothing.
        const std::string damaged_bytes = read_text(file);

        EXPECT_FALSE(HistoryStore::open(dir.path())) << c.what << ": the plain open does not repair";
        std::optional<std::string> why;
        auto store = HistoryStore::open_repairing(dir.path(), &why);
        ASSERT_TRUE(store) << c.what << ": " << store.error();
        // why is filled in when a file was moved aside; the tests below expect it to stay empty
        // when nothing was moved.
        ASSERT_TRUE(why) << c.what;
        EXPECT_EQ(why->find('\n'), std::string::npos);
        EXPECT_EQ(read_text(dir.path() / ".fvhistory.db.damaged"), damaged_bytes) << c.what << ": kept as it was";
        EXPECT_EQ(store->usage()->versions, 0) << c.what;
        EXPECT_TRUE(store->add(version("p", {block("1", "after")}))) << c.what;
        EXPECT_FALSE(store->quick_check().value()) << c.what;
    }
}

TEST_F(History, something_else_in_the_historys_place_is_left_alone) {
    // A directory cannot be a damaged history, so even the repairing open must fail, without
    // moving it and without setting why.
    std::filesystem::create_directory(ws() / workspace::kHistoryFileName);
    std::optional<std::string> why;
    auto store = HistoryStore::open_repairing(ws(), &why);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), "the page history is not a regular file");
    EXPECT_FALSE(why);
    EXPECT_TRUE(std::filesystem::is_directory(ws() / workspace::kHistoryFileName));
}

TEST_F(History, an_empty_file_becomes_a_fresh_history_without_being_moved) {
    // SQLite takes a file of zero bytes for a new, empty database, so there is nothing in it to
    // keep aside.
    write_text(ws() / workspace::kHistoryFileName, "");
    std::optional<std::string> why;
    auto store = HistoryStore::open_repairing(ws(), &why);
    ASSERT_TRUE(store) << store.error();
    EXPECT_FALSE(why);
    EXPECT_FALSE(std::filesystem::exists(ws() / ".fvhistory.db.damaged"));
}

TEST_F(History, writes_leave_no_side_file_in_the_workspace) {
    auto store = open();
    for (int i = 0; i < 5; ++i) add(store, version("p", {block("1", std::to_string(i))}, kNow + i));
    // With a budget of one byte, pruning removes two of the five versions, so deletion is covered
    // as well as adding.
    ASSERT_TRUE(store.prune(HistoryPolicy{kNow, 90, 1}));
    std::vector<std::string> names;
    // The store is still open here, so a journal or log file kept for as long as the connection
    // lives would show up as a second name.
    for (const auto& entry : std::filesystem::directory_iterator(ws())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{".fvhistory.db"});
}

// As root the folder's access rights do not bind, so the read-only case mounts a small disk and
// remounts it read-only; the full-disk case fills that disk.
TEST_F(History, a_folder_that_refuses_writes_makes_history_fail_without_losing_what_it_holds) {
    SmallDisk disk(ws() / "small", 2 << 20);
    FV_SKIP_UNLESS_MOUNTED(disk);
    const auto folder = ws() / "small";
    std::string kept_id;
    {
        // The scope ends before the remount, because Linux refuses to make a mount read-only while
        // a file on it is open for writing.
        auto store = HistoryStore::open(folder);
        ASSERT_TRUE(store) << store.error();
        auto entry = store->add(version("p", {block("1", "kept")}));
        ASSERT_TRUE(entry && *entry);
        kept_id = (*entry)->id;
        // Fill the disk: a version that needs new pages fails, and the older one still reads.
        write_text(folder / "filler", random_bytes((2 << 20) - (96 << 10)));
        // The filler takes all but 96 KiB of the 2 MiB disk, so 400,000 random bytes cannot fit.
        auto refused = store->add(version("p", {block("1", random_bytes(400'000))}));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().find('\n'), std::string::npos);
        // The refused version must have left no row behind, and the same store must go on reading
        // after the failure.
        EXPECT_EQ(store->list("p")->size(), 1u);
        EXPECT_EQ(store->read(kept_id)->content, joined({block("1", "kept")}));
        std::filesystem::remove(folder / "filler");
    }
    // With MS_REMOUNT the source and file system type are ignored, so both may be null.
    ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
    {
        auto store = HistoryStore::open(folder);
        ASSERT_TRUE(store) << "an existing history still opens for reading: " << store.error();
        EXPECT_FALSE(store->add(version("p", {block("1", "new")})));
        EXPECT_EQ(store->read(kept_id)->content, joined({block("1", "kept")}));
    }
    // This disk becomes read-only before any history exists on it, so opening would have to create
    // the file, which cannot work.
    SmallDisk empty(ws() / "empty", 1 << 20);
    ASSERT_EQ(::mount(nullptr, (ws() / "empty").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    std::optional<std::string> why;
    auto none = HistoryStore::open_repairing(ws() / "empty", &why);
    ASSERT_FALSE(none) << "no history can be created there";
    EXPECT_FALSE(why) << "an unwritable folder is not damage";
    EXPECT_EQ(none.error().find('\n'), std::string::npos);
}

TEST_F(History, two_writers_on_one_workspace_lose_no_version) {
    constexpr int kEach = 60;
    auto writer = [&](const std::string& page, std::string& error) {
        // Each thread opens a store of its own, so the writers meet at the database file and not
        // at a shared object.
        auto store = HistoryStore::open(ws());
        if (!store) {
            error = store.error();
            return;
        }
        for (int i = 0; i < kEach; ++i) {
            // Page name and i make the first block unique, so a skipped version cannot be a
            // duplicate and is reported as an error. All three writers also store the same second
            // block, which puts them in competition for one row.
            auto entry =
                store->add(version(page, {block("1", page + std::to_string(i)), block("s", "shared")}, kNow + i));
            if (!entry || !*entry) {
                error = entry ? "not stored" : entry.error();
                return;
            }
        }
    };
    std::string e1, e2, e3;
    std::thread t1(writer, "one", std::ref(e1));
    std::thread t2(writer, "two", std::ref(e2));
    std::thread t3(writer, "one-too", std::ref(e3));
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(e1, "");
    EXPECT_EQ(e2, "");
    EXPECT_EQ(e3, "");
    auto store = open();
    EXPECT_EQ(store.usage()->versions, 3 * kEach);
    // Three times 60 blocks of their own and the one shared block: 181.
    EXPECT_EQ(count(store, "SELECT count(*) FROM blobs"), 3 * kEach + 1);
}

TEST_F(History, instances_opening_a_fresh_history_at_once_all_open_the_same_one) {
    for (int round = 0; round < 40; ++round) {
        TempDir dir;
        // Sized before the threads start, so the vectors never reallocate, and each thread writes
        // only its own elements.
        std::vector<std::string> errors(6), identities(6);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < errors.size(); ++t) {
            threads.emplace_back([&, t] {
                std::optional<std::string> why;
                // A file that another thread is still setting up must not be mistaken for a
                // damaged one; why would then be set, and one thread's history would be moved away
                // from the others.
                auto store = HistoryStore::open_repairing(dir.path(), &why);
                if (!store)
                    errors[t] = store.error();
                else if (why)
                    errors[t] = "moved aside: " + *why;
                else if (auto e = store->add(version("p", {block("1", std::to_string(t))}, kNow + t)); !e)
                    errors[t] = e.error();
                else
                    identities[t] = (*e)->id.substr(0, 16);
            });
        }
        for (auto& t : threads) t.join();
        for (size_t t = 0; t < errors.size(); ++t) EXPECT_EQ(errors[t], "") << "round " << round;
        // The identity is the first 16 characters of a version id. One distinct value means that
        // all six threads wrote to the same history; a second one would mean that a fresh file had
        // replaced another.
        EXPECT_EQ(std::set<std::string>(identities.begin(), identities.end()).size(), 1u) << "round " << round;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / ".fvhistory.db.damaged")) << "round " << round;
    }
}

TEST_F(History, a_writer_killed_mid_write_leaves_a_readable_history) {
    {
        // Closed again before the fork, because an SQLite connection must not be carried into a
        // child process.
        auto store = open();
        add(store, version("p", {block("1", "before the kill")}, kNow));
    }
    for (int round = 0; round < 3; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = HistoryStore::open(ws());
            // _exit skips destructors and exit handlers, so the child does not remove the parent's
            // temporary folder or run the test framework's shutdown.
            if (!store) ::_exit(2);
            for (int i = 0;; ++i) {
                (void)store->add(
                    version("p", {block("1", random_bytes(20'000)), block("2", std::to_string(i))}, kNow + 1 + i));
                // The budget holds about 15 blocks of 20,000 bytes, so after a while each pruning
                // deletes versions and sweeps blocks, and the kill can land there as well as in an
                // add.
                if (i % 7 == 0) (void)store->prune(HistoryPolicy{kNow + i, 90, 300'000});
            }
        }
        // Waits 150, 220 and 290 ms, so the rounds stop the writer at different points.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child's loop has no end, so a normal exit can only mean that it could not open the
        // history and left with status 2.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ran until it was killed";

        auto store = open();
        EXPECT_FALSE(store.quick_check().value()) << "round " << round;
        auto list = store.list("p");
        ASSERT_TRUE(list) << list.error();
        ASSERT_FALSE(list->empty());
        for (const auto& e : *list) EXPECT_TRUE(store.read(e.id)) << "round " << round << ": " << e.id;
        // Adding and removing touch versions and blocks together. A kill between the two must not
        // leave a version without its blocks, or blocks without a version.
        expect_no_orphans_and_nothing_missing(store);
    }
}

TEST(HistoryCodec, block_lists_and_blocks_that_do_not_decode_are_refused) {
    // 31 bytes are not a whole number of 32-byte hashes, while an empty list is valid and stands
    // for an empty page.
    EXPECT_FALSE(workspace::decode_block_list(std::string(31, 'h')));
    EXPECT_EQ(workspace::decode_block_list("")->size(), 0u);
    // The arguments are the codec number, the size of the decoded block and the stored bytes.
    // Codec 0 keeps the bytes as they are, so four bytes cannot make a block of five; number 2 is
    // no known codec.
    EXPECT_FALSE(workspace::decode_block(0, 5, "four"));
    EXPECT_FALSE(workspace::decode_block(2, 4, "four"));
    EXPECT_FALSE(workspace::decode_block(1, 4, "four")) << "not deflate data";
    EXPECT_FALSE(workspace::decode_block(1, -1, "")) << "a negative size";
    // 2^40 bytes is 1 TiB: the size comes from the database, so it must be checked before memory
    // is reserved for it.
    EXPECT_FALSE(workspace::decode_block(1, std::int64_t{1} << 40, "x")) << "an unbounded buffer is never asked for";
    auto encoded = workspace::encode_block(std::string(1000, 'z'));
    EXPECT_EQ(encoded.codec, workspace::BlockCodec::Deflate);
    // The data is intact and only the size is off by one, so decoding must compare the length it
    // gets and not just cut the output short.
    EXPECT_FALSE(workspace::decode_block(1, 999, encoded.data)) << "the stored size must match";
    EXPECT_EQ(*workspace::decode_block(1, 1000, encoded.data), std::string(1000, 'z'));
}

}  // namespace
}  // namespace fv::test
