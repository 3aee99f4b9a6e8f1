/*
 * Runs the store's commands against a scratch workspace whose search index has been put out of
 * step, damaged, locked or replaced, and pins what they answer. A typical test saves pages, spoils
 * the index file or a page file behind the store's back, then asks `check_index` what was rebuilt
 * and which page ids are stale. It then feeds those pages back through `index_page` and searches
 * to see that the words are found again. Page files count as the truth and the index as something
 * to derive from them, so saving must succeed even when the index cannot be used. Direct SQLite
 * connections are used to set up locks, broken tables and leftover journals that the commands must
 * then cope with.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "common/json.h"
#include "store_fixture.h"
#include "workspace/index_db.h"

namespace fv::test {
namespace {

// The index check and the index-only command, and the ways an index drifts from its pages or is
// lost: a damaged file, another connection holding the lock, page files changed behind the index,
// a workspace that arrived without an index.
class IndexRepair : public StoreTest {
  protected:
    // The cheap check the interface runs after saves; `thorough` adds the index file's quick check.
    std::string check(bool thorough = false) {
        // The request is assembled by hand, so `ws_arg()` has to be a complete JSON value already.
        // The tests compare the answer as text, which makes key order and spacing part of what
        // they expect.
        return ok("check_index", "{\"path\":" + ws_arg() + ",\"thorough\":" + (thorough ? "true" : "false") + "}");
    }

    // `content` and `text` play different roles: `content` must match what the page file holds now
    // or the answer is "false", while `text` supplies the words a search finds. Callers therefore
    // pass `read_text(page(id))` or the exact string they wrote.
    std::string reindex(const std::string& id, const std::string& content, const std::string& title,
                        const std::string& text) {
        return ok("index_page", "{\"path\":" + ws_arg() + ",\"id\":" + fv::test::quoted(id) + ",\"content\":" +
                                    fv::test::quoted(content) + ",\"title\":" + fv::test::quoted(title) +
                                    ",\"text\":" + fv::test::quoted(text) + ",\"links\":[]}");
    }

    // SQLite derives the names of its side files from this one by adding "-journal" or "-wal", and
    // the tests that plant such files build their paths the same way.
    std::filesystem::path index_file() const { return ws() / ".fvindex.db"; }
    std::filesystem::path page(const std::string& id) const { return ws() / "pages" / (id + ".json"); }

    // Three saved pages, each with a word of its own.
    void three_pages() {
        // The ids are in alphabetical order, the order in which the expected stale lists name
        // them. The words start with different letters, so a search for a prefix such as "a" or
        // "Ch" can match just one page.
        save("alpha", "Alpha", "apples");
        save("bravo", "Bravo", "bananas");
        save("charlie", "Charlie", "cherries");
    }
};

std::string read_bytes(const std::filesystem::path& file) {
    // Binary mode keeps the bytes exact for comparing damaged files. A file that cannot be opened
    // reads as an empty string rather than failing.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(IndexRepair, an_index_in_step_with_its_pages_has_nothing_stale) {
    three_pages();
    EXPECT_EQ(check(), R"({"repaired":null,"stale":[]})");
}

TEST_F(IndexRepair, pages_changed_or_removed_behind_the_index_are_found_and_gone_ones_dropped) {
    three_pages();
    // Writing the file directly bypasses the store, so the index still describes the content of
    // the earlier save.
    write_text(page("alpha"), "[\"edited elsewhere\"]");
    std::filesystem::remove(page("bravo"));
    write_text(page("delta"), "[\"new file\"]");
    write_text(ws() / "pages" / "not_an_id.json", "[]");  // not a page file: ignored
    // The name has the form of a page file with the id "folder", but it is a directory, so it must
    // not turn up in the stale list.
    std::filesystem::create_directories(ws() / "pages" / "folder.json");

    // "alpha" is stale because its file changed and "delta" because the index has never seen it.
    // "bravo" is not listed: with its file gone there is nothing left to index.
    EXPECT_EQ(check(), R"({"repaired":null,"stale":["alpha","delta"]})");
    EXPECT_EQ(search("bananas"), "[]") << "the rows of a page whose file is gone are removed";
    EXPECT_EQ(search("apples"), R"([{"id":"alpha","title":"Alpha","snippet":"[apples]"}])")
        << "a stale page keeps its old rows until it is indexed again";

    EXPECT_EQ(reindex("alpha", "[\"edited elsewhere\"]", "Alpha", "edited elsewhere"), "true");
    EXPECT_EQ(reindex("delta", "[\"new file\"]", "Delta", "new file"), "true");
    EXPECT_EQ(check(), R"({"repaired":null,"stale":[]})");
    EXPECT_EQ(search("elsewhere"), R"([{"id":"alpha","title":"Alpha","snippet":"edited [elsewhere]"}])");
    EXPECT_EQ(read_text(page("alpha")), "[\"edited elsewhere\"]") << "indexing never writes the page file";
}

TEST_F(IndexRepair, indexing_words_the_file_no_longer_holds_is_refused) {
    save("alpha", "Alpha", "apples");
    write_text(page("alpha"), "[\"newer\"]");
    // Stands for a caller that read the page before it changed: the content sent is "older" while
    // the file holds "newer". The refusal is a plain "false", not an error, and the page stays on
    // the stale list for another attempt.
    EXPECT_EQ(reindex("alpha", "[\"older\"]", "Alpha", "older"), "false");
    EXPECT_EQ(search("older"), "[]");
    EXPECT_EQ(check(), R"({"repaired":null,"stale":["alpha"]})");
    EXPECT_EQ(reindex("gone", "[]", "Gone", "ghost"), "false") << "a page without a file is not indexed";
    EXPECT_EQ(search("ghost"), "[]");
    // An id that could lead out of the pages folder is an error, unlike a well-formed id without a
    // file, which only gets "false".
    EXPECT_EQ(
        error("index_page", "{\"path\":" + ws_arg() + R"(,"id":"../x","content":"","title":"","text":"","links":[]})"),
        "invalid page id");
}

TEST_F(IndexRepair, a_save_whose_index_update_fails_succeeds_and_leaves_the_page_stale) {
    save("alpha", "Alpha", "old words");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(index_file().c_str(), &db), SQLITE_OK);
        // A trigger is stored in the database file, so it also fires for the connection the store
        // uses later and aborts its insert into `page_rows`. This connection is closed before the
        // save so that a lock cannot be the cause of the failure.
        ASSERT_EQ(
            sqlite3_exec(db, "CREATE TRIGGER frozen BEFORE INSERT ON page_rows BEGIN SELECT RAISE(ABORT, 'no'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_EQ(ok("save_page", save_body("alpha", "Alpha", "new words", {}, "[\"new\"]")), "null")
        << "the page file is written, so the save is not reported as failed";
    EXPECT_EQ(read_text(page("alpha")), "[\"new\"]");
    EXPECT_EQ(check(), R"({"repaired":null,"stale":["alpha"]})");
}

TEST_F(IndexRepair, a_save_waits_for_another_connection_to_release_the_index) {
    save("alpha", "Alpha", "old words");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(index_file().c_str(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once instead of at the first write, so the save below is sure to
    // meet it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The lock goes away after 300 ms, which has to stay shorter than the time the store waits for
    // it. While the thread runs, nothing else uses `other`, and it is joined before the connection
    // is closed. Had the save given up early, "alpha" would be listed as stale at the end.
    std::thread holder([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(ok("save_page", save_body("alpha", "Alpha", "fresh words", {}, "[\"fresh\"]")), "null");
    holder.join();
    sqlite3_close(other);
    EXPECT_EQ(search("fresh"), R"([{"id":"alpha","title":"Alpha","snippet":"[fresh] words"}])");
    EXPECT_EQ(check(), R"({"repaired":null,"stale":[]})");
}

TEST_F(IndexRepair, a_save_against_an_index_locked_for_good_still_keeps_the_page) {
    save("alpha", "Alpha", "old words");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(index_file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The lock is held throughout, so neither this save nor the delete after it can reach the
    // index. Both still answer "null" because the page file itself was written and then removed.
    EXPECT_EQ(ok("save_page", save_body("alpha", "Alpha", "fresh words", {}, "[\"fresh\"]")), "null");
    EXPECT_EQ(ok("delete_page", "{\"path\":" + ws_arg() + ",\"id\":\"alpha\"}"), "null");
    // A search has nothing but the index to answer from, so here the lock does surface as an
    // error.
    EXPECT_EQ(error("search_pages", "{\"path\":" + ws_arg() + ",\"query\":\"old\"}"), "database is locked");
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The row from the first save is still there, since the later save and the delete both missed
    // the index. It goes only with the next check, which finds no page file for it.
    EXPECT_EQ(search("old"), R"([{"id":"alpha","title":"Alpha","snippet":"[old] words"}])");
    EXPECT_EQ(check(), R"({"repaired":null,"stale":[]})");
    EXPECT_EQ(search("old"), "[]") << "the check drops the rows of the page deleted while the index was locked";
}

TEST_F(IndexRepair, a_damaged_index_is_moved_aside_and_rebuilt_and_the_workspace_opens) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& db)> damage;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"random bytes", [](const auto& db) { write_text(db, std::string(8192, '\x5a')); }, "file is not a database"},
        {"a real index cut short",
         [](const auto& db) { std::filesystem::resize_file(db, std::filesystem::file_size(db) / 2); },
         "database disk image is malformed"},
        {"a page of a real index overwritten",
         [](const auto& db) {
             // Opening for both reading and writing keeps the existing content; output alone would
             // truncate the file. The write covers bytes 12288 to 16383 and leaves the database
             // header at the start intact, so the file still looks like an index at first sight.
             std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(4096 * 3);
             file << std::string(4096, '\x07');
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing, so a rebuild or a moved file from the case before cannot
        // satisfy its checks.
        std::filesystem::remove_all(ws());
        ASSERT_EQ(ok("open_workspace", "{\"path\":" + ws_arg() + "}"), R"({"version":1,"pages":[]})");
        // Sixty pages of over 400 characters each make the index large enough for halving it, or
        // overwriting its fourth block of 4096 bytes, to hit real content.
        for (int i = 0; i < 60; ++i)
            save("p" + std::to_string(i), "Page " + std::to_string(i), "words " + std::string(400, 'w'));
        c.damage(index_file());
        // Taken before the next command runs, because that command may already move the file
        // aside.
        std::string damaged = read_bytes(index_file());
        // Two leftovers are planted: a journal that must disappear, and an earlier damaged copy
        // that must give way to the new one, as the byte comparison further down shows.
        write_text(ws() / ".fvindex.db-journal", "a journal that must not be rolled into the fresh index");
        write_text(ws() / ".fvindex.db.damaged", "an older damaged index");

        EXPECT_EQ(ok("open_workspace", "{\"path\":" + ws_arg() + "}"), R"({"version":1,"pages":[]})");
        // Whichever command does the rebuild, the open above or this check, the reason has to
        // arrive in this answer.
        auto answer = json::parse(check(true));
        ASSERT_TRUE(answer) << answer.error();
        auto repaired = answer->root().find("repaired");
        ASSERT_TRUE(repaired && repaired->is_string()) << "the check reports the rebuild";
        // The exact wording is compared only for a case that names one; otherwise it is enough
        // that some reason is reported.
        if (*c.reason) {
            EXPECT_EQ(repaired->text(), c.reason);
        }
        EXPECT_EQ(answer->root().find("stale")->size(), 60u) << "every page waits to be indexed";
        EXPECT_EQ(read_bytes(ws() / ".fvindex.db.damaged"), damaged) << "the damaged file is kept aside";
        EXPECT_FALSE(std::filesystem::exists(ws() / ".fvindex.db-journal"))
            << "a journal beside a damaged index is never rolled into the fresh one";

        // The 17 characters are the length of the expected beginning. The rest is left out because
        // the stale list still holds all sixty pages at this point.
        EXPECT_EQ(check().substr(0, 17), R"({"repaired":null,)") << "the rebuild is reported once";
        EXPECT_EQ(reindex("p7", read_text(page("p7")), "Page 7", "words"), "true");
        // Just one page has been indexed since the rebuild, so it is the sole hit although all
        // sixty files contain the word.
        EXPECT_EQ(search("words"), R"([{"id":"p7","title":"Page 7","snippet":"[words]"}])");
    }
}

TEST_F(IndexRepair, an_index_rebuilt_after_damage_has_the_prefix_index_and_answers_once_refilled) {
    three_pages();
    write_text(index_file(), std::string(8192, '\x5a'));
    EXPECT_EQ(check(true), R"({"repaired":"file is not a database","stale":["alpha","bravo","charlie"]})");
    for (auto [id, title, text] : {std::tuple{"alpha", "Alpha", "apples"}, std::tuple{"bravo", "Bravo", "bananas"},
                                   std::tuple{"charlie", "Charlie", "cherries"}}) {
        EXPECT_EQ(reindex(id, read_text(page(id)), title, text), "true");
    }
    // The index is opened through its own class here because the prefix index is a property of the
    // file, which the search answers below do not reveal by themselves.
    auto db = workspace::IndexDb::open(ws());
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ(db->has_prefix_index(), Result<bool>(true));
    // "a" must match at the start of a word: "bananas" contains the letter but is not a hit. The
    // next search also shows that case is ignored, as "Ch" finds "cherries".
    EXPECT_EQ(search("a"), R"([{"id":"alpha","title":"Alpha","snippet":"[apples]"}])");
    EXPECT_EQ(search("Ch"), R"([{"id":"charlie","title":"Charlie","snippet":"[cherries]"}])");
    EXPECT_EQ(check(true), R"({"repaired":null,"stale":[]})");
}

TEST_F(IndexRepair, a_workspace_imported_from_an_archive_lists_every_page_for_indexing) {
    three_pages();
    std::string zip = (m_dir / "ws.zip").string();
    EXPECT_EQ(ok("export_workspace",
                 "{\"path\":" + ws_arg() + ",\"dest\":" + fv::test::quoted(zip) + ",\"includeHistory\":false}"),
              "null");
    std::filesystem::create_directories(m_dir / "into");
    // The answer is a JSON string holding the new folder's path. It is parsed to undo the escaping
    // and quoted again for the requests that follow.
    auto folder = json::parse(ok("import_workspace", "{\"zipPath\":" + fv::test::quoted(zip) + ",\"parent\":" +
                                                         fv::test::quoted((m_dir / "into").string()) + "}"));
    ASSERT_TRUE(folder);
    std::string imported = fv::test::quoted(std::string(folder->root().text()));
    EXPECT_EQ(ok("search_pages", "{\"path\":" + imported + ",\"query\":\"apples\"}"), "[]");
    // An index that was never there is not damage, so `repaired` stays null while every page is
    // listed.
    EXPECT_EQ(ok("check_index", "{\"path\":" + imported + ",\"thorough\":true}"),
              R"({"repaired":null,"stale":["alpha","bravo","charlie"]})");
}

TEST_F(IndexRepair, an_index_from_before_stamps_lists_its_pages_once) {
    three_pages();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(index_file().c_str(), &db), SQLITE_OK);
        // Without its stamps the index has nothing to compare the page files with, so each page
        // counts as stale. The text rows are untouched and go on answering searches.
        sqlite3_exec(db, "DROP TABLE page_stamps", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    EXPECT_EQ(check(), R"({"repaired":null,"stale":["alpha","bravo","charlie"]})");
    EXPECT_EQ(search("apples"), R"([{"id":"alpha","title":"Alpha","snippet":"[apples]"}])")
        << "until then the old rows still answer";
}

// Runs `sql` on the index file through a connection of its own.
void run_sql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // SQLite fills this in only on failure, and freeing a null pointer does nothing. The ASSERT
    // above leaves just this helper, not the test that called it.
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

TEST_F(IndexRepair, damage_inside_the_full_text_table_is_found_and_repaired_like_other_damage) {
    // The damage is met by two routes that must end in the same rebuild: directly by the thorough
    // check, or first by a search.
    for (bool search_first : {false, true}) {
        SCOPED_TRACE(search_first ? "met by a search first" : "found by the thorough check");
        std::filesystem::remove_all(ws());
        for (int i = 0; i < 60; ++i) save("p" + std::to_string(i), "Page", "words " + std::string(400, 'w'));
        // The file stays well-formed for the library's own check; only the full-text table's
        // segments are lost.
        run_sql(index_file(), "DELETE FROM pages_fts_data WHERE id > 10");
        // The search only reports the damage as an error; the rebuild and its reason still have to
        // show up in the check that follows.
        if (search_first) {
            EXPECT_EQ(error("search_pages", "{\"path\":" + ws_arg() + ",\"query\":\"words\"}"),
                      "database disk image is malformed");
        }
        auto answer = json::parse(check(true));
        ASSERT_TRUE(answer);
        auto repaired = answer->root().find("repaired");
        ASSERT_TRUE(repaired && repaired->is_string());
        EXPECT_EQ(repaired->text(), "database disk image is malformed");
        EXPECT_EQ(answer->root().find("stale")->size(), 60u);
        EXPECT_TRUE(std::filesystem::exists(ws() / ".fvindex.db.damaged"));
        EXPECT_EQ(reindex("p7", read_text(page("p7")), "Page 7", "words"), "true");
        EXPECT_EQ(search("words"), R"([{"id":"p7","title":"Page 7","snippet":"[words]"}])");
    }
}

TEST_F(IndexRepair, an_index_whose_page_list_and_rows_disagree_is_rebuilt) {
    three_pages();
    // With three pages saved, adding 1000 points the entry for "bravo" at a full-text row that
    // does not exist. Each table is sound by itself, so only comparing the two reveals the fault,
    // and the whole index is rebuilt rather than the one entry.
    run_sql(index_file(), "UPDATE page_rows SET fts_rowid = fts_rowid + 1000 WHERE id = 'bravo'");
    EXPECT_EQ(check(true), R"({"repaired":"the index's page list and its full-text rows disagree",)"
                           R"("stale":["alpha","bravo","charlie"]})");
}

// Copies the journal of a transaction that had to spill pages into its file (as a crash leaves it)
// from the index of `workspace` to `to`, and rolls the transaction back.
void copy_hot_journal(const std::filesystem::path& workspace, const std::filesystem::path& to) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((workspace / ".fvindex.db").c_str(), &db), SQLITE_OK);
    // A cache of two pages cannot hold the changes of 3000 inserted rows, so SQLite has to write
    // some to the database file before the commit. It must first put the original pages in the
    // journal, which is what makes the journal worth rolling back.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA cache_size = 2; BEGIN;"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO links (src_id, dst_id) SELECT 'spill' || i, 'x' FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The copy has to be taken while the transaction is open, since the rollback below removes the
    // journal.
    std::filesystem::copy_file(workspace / ".fvindex.db-journal", to,
                               std::filesystem::copy_options::overwrite_existing);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Guards the tests that use the copy: a journal with little more than a header would let them
    // pass without proving anything.
    ASSERT_GT(std::filesystem::file_size(to), 4096u);
}

TEST_F(IndexRepair, a_journal_of_another_index_is_never_rolled_into_this_one) {
    auto other = m_dir.path() / "other";
    ASSERT_EQ(ok("open_workspace", "{\"path\":" + fv::test::quoted(other.string()) + "}"),
              R"({"version":1,"pages":[]})");
    // Both workspaces get the same number of similar pages, so the two indexes are alike in shape
    // and the foreign journal is not an obvious misfit. The ids differ, which lets the search at
    // the end tell whose rows it sees.
    for (int i = 0; i < 40; ++i) {
        save("ours" + std::to_string(i), "Ours", "orchard words");
        ASSERT_EQ(
            ok("save_page", "{\"path\":" + fv::test::quoted(other.string()) + ",\"id\":\"theirs" + std::to_string(i) +
                                R"(","content":"[]","title":"Theirs","text":"orchard words","links":[]})"),
            "null");
    }
    copy_hot_journal(other, ws() / ".fvindex.db-journal");
    const std::string repaired = R"({"repaired":"the journal beside the index belongs to another index",)";
    // Only the beginning is compared, since the forty stale ids follow it.
    EXPECT_EQ(check(true).substr(0, repaired.size()), repaired);
    EXPECT_FALSE(std::filesystem::exists(ws() / ".fvindex.db-journal"));
    for (int i = 0; i < 40; ++i) {
        std::string id = "ours" + std::to_string(i);
        EXPECT_EQ(reindex(id, read_text(page(id)), "Ours", "orchard words"), "true");
    }
    auto hits = search("orchard");
    // Had the journal been rolled in, pages of the other index could have replaced ours and
    // brought its ids with them. The count of 40 shows that none of our own pages was lost either.
    EXPECT_EQ(hits.find("theirs"), std::string::npos) << hits;
    EXPECT_EQ(json::parse(hits)->root().size(), 40u);
}

TEST_F(IndexRepair, the_indexs_own_hot_journal_is_rolled_back_as_after_a_crash) {
    three_pages();
    auto kept = m_dir.path() / "journal";
    // The copy is kept elsewhere first and put back once the transaction has been undone, which
    // leaves the index beside a journal of its own as after a crash. Copying it back would throw
    // if a journal were still there, as no overwriting is asked for.
    copy_hot_journal(ws(), kept);
    std::filesystem::copy_file(kept, ws() / ".fvindex.db-journal");
    // Rolling back its own journal is ordinary recovery, not a repair: no reason is reported and
    // no page needs indexing again.
    EXPECT_EQ(check(true), R"({"repaired":null,"stale":[]})");
    EXPECT_FALSE(std::filesystem::exists(ws() / ".fvindex.db-journal"));
    EXPECT_EQ(search("bananas"), R"([{"id":"bravo","title":"Bravo","snippet":"[bananas]"}])");
}

TEST_F(IndexRepair, something_other_than_a_file_in_place_of_a_side_file_is_moved_aside_without_waiting_on_it) {
    for (const char* side : {"-journal", "-wal"}) {
        SCOPED_TRACE(side);
        std::filesystem::remove_all(ws());
        three_pages();
        auto fifo = ws() / (std::string(".fvindex.db") + side);
        // Opening a pipe for reading blocks until a writer turns up, so code that opened it
        // without looking at its type first would hang the test instead of failing it.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_EQ(ok("open_workspace", "{\"path\":" + ws_arg() + "}"), R"({"version":1,"pages":[]})");
        EXPECT_EQ(check(true), R"({"repaired":"a side file of the index is not a regular file",)"
                               R"("stale":["alpha","bravo","charlie"]})");
        struct stat st {};
        EXPECT_EQ(::stat(fifo.c_str(), &st), -1) << "moved aside";
        EXPECT_EQ(reindex("alpha", read_text(page("alpha")), "Alpha", "apples"), "true");
        EXPECT_EQ(search("apples"), R"([{"id":"alpha","title":"Alpha","snippet":"[apples]"}])");
    }
}

TEST_F(IndexRepair, something_other_than_a_file_in_place_of_the_index_leaves_the_workspace_open_without_it) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const auto& file) { std::filesystem::create_directories(file / "inside"); }},
        {"a pipe", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ws());
        std::filesystem::create_directories(ws());
        c.make(index_file());
        EXPECT_EQ(ok("open_workspace", "{\"path\":" + ws_arg() + "}"), R"({"version":1,"pages":[]})");
        save("alpha", "Alpha", "apples");
        EXPECT_EQ(read_text(page("alpha")), "[]") << "pages are still saved";
        // The empty stale list does not mean the index is in step: "alpha" was just saved and
        // cannot be found. With `unavailable` present, nothing could be compared.
        EXPECT_EQ(check(true), R"({"repaired":null,"stale":[],"unavailable":"the index is not a regular file"})");
        EXPECT_EQ(error("search_pages", "{\"path\":" + ws_arg() + ",\"query\":\"apples\"}"),
                  "the index is not a regular file");
        struct stat st {};
        ASSERT_EQ(::stat(index_file().c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "left where it is: it is not ours to move";
    }
}

TEST_F(IndexRepair, an_index_locked_past_the_wait_leaves_the_workspace_open_and_says_why) {
    three_pages();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(index_file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The lock is still held here, so the open has to succeed without the index. Both this call
    // and the check after it may sit out the full wait, which makes the test slow by nature.
    EXPECT_EQ(ok("open_workspace", "{\"path\":" + ws_arg() + "}"), R"({"version":1,"pages":[]})");
    EXPECT_EQ(check(true), R"({"repaired":null,"stale":[],"unavailable":"database is locked"})");
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // A lock is not treated as damage: once it is released, the same index is used as it was, with
    // no rebuild and no stale pages.
    EXPECT_EQ(check(true), R"({"repaired":null,"stale":[]})");
}

}  // namespace
}  // namespace fv::test
