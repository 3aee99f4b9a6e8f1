// The page history's commands as the interface calls them: through the real command table, with
// the arguments as JSON text, on real workspace folders.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "archive_test_support.h"
#include "common/files.h"
#include "store_fixture.h"
#include "workspace/history_codec.h"
#include "workspace/history_store.h"

namespace fv::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One block as compact JSON text. The text must be valid UTF-8, as dump throws on anything else;
// tests that need broken bytes write their JSON by hand.
std::string block(const std::string& id, const std::string& text) {
    return json{{"id", id},
                {"type", "paragraph"},
                {"props", json::object()},
                {"content", json::array({{{"type", "text"}, {"text", text}, {"styles", json::object()}}})},
                {"children", json::array()}}
        .dump();
}

// Builds the page content the history should give back: the block texts go in unchanged between
// commas and brackets, so "a" and "b" give [a,b] and no blocks give [].
std::string joined(const std::vector<std::string>& blocks) {
    std::string out = "[";
    for (size_t i = 0; i < blocks.size(); ++i) out += (i ? "," : "") + blocks[i];
    return out + "]";
}

// Counts the rows over a connection of its own, past the commands, so it shows what is really in
// the file. Opening read-only means that a missing file is not created but fails the expectation.
// The result is -1 when the query fails, which no expected count can equal by chance.
std::int64_t versions_in(const fs::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << file;
    sqlite3_stmt* stmt = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM versions", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int64(stmt, 0);
    // Both calls accept a null pointer, and a connection must be closed even when opening it
    // failed, so the cleanup needs no conditions.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

// The order of a directory listing is unspecified, so the names are sorted to be compared with a
// fixed list. Subfolders are named but not entered.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test begins with its workspace opened through the command. The helpers build the JSON
// bodies by hand rather than from a json object, so that tests can put in values of the wrong type
// or broken text.
class HistoryCommands : public StoreTest {
  protected:
    void SetUp() override { ok("open_workspace", "{\"path\":" + ws_arg() + "}"); }

    // The blocks travel as an array of strings, each holding the JSON text of one block, and the
    // node is likewise a string with JSON inside. An empty where means the fixture's own
    // workspace.
    std::string add_body(const std::string& id, const std::vector<std::string>& blocks,
                         const std::string& reason = "edit", const std::string& title = "Title",
                         const std::string& node = R"({"id":"p","title":"Title"})", const fs::path& where = {}) const {
        return "{\"path\":" + test::quoted((where.empty() ? ws() : where).string()) + ",\"id\":" + test::quoted(id) +
               ",\"blocks\":" + string_array(blocks) + ",\"title\":" + test::quoted(title) +
               ",\"node\":" + test::quoted(node) + ",\"reason\":" + test::quoted(reason) + "}";
    }
    // The stored version's id; fails the test when nothing was stored.
    std::string add(const std::string& id, const std::vector<std::string>& blocks, const fs::path& where = {}) {
        auto answer = json::parse(ok("history_add", add_body(id, blocks, "edit", "Title", "{}", where)));
        EXPECT_TRUE(answer.is_object()) << answer.dump();
        // The command answers null when the content equals the stored version. The expectation
        // above then fails, and the empty id returned keeps the test from throwing here.
        return answer.is_object() ? answer["id"].get<std::string>() : std::string();
    }
    json list(const std::string& id) {
        return json::parse(ok("history_list", "{\"path\":" + ws_arg() + ",\"id\":" + test::quoted(id) + "}"));
    }
    // The text in more is inserted as it is before the closing brace, so it must be empty or begin
    // with a comma, as in ,"name":"n".
    std::string on_version(const std::string& version, const std::string& more = "") const {
        return "{\"path\":" + ws_arg() + ",\"version\":" + test::quoted(version) + more + "}";
    }
    std::string path_only() const { return "{\"path\":" + ws_arg() + "}"; }
    json check() { return json::parse(ok("history_check", path_only())); }
    std::string export_body(const fs::path& dest, bool history) const {
        return "{\"path\":" + ws_arg() + ",\"dest\":" + test::quoted(dest.string()) +
               ",\"includeHistory\":" + (history ? "true" : "false") + "}";
    }
};

// Collects bad arguments for all commands first and runs them together, then checks that the one
// version stored at the start is still the only one and unchanged.
TEST_F(HistoryCommands, hostile_arguments_are_refused_with_one_line_and_change_nothing) {
    const std::string kept = add("p", {block("1", "kept")});

    TempDir other_dir;
    const fs::path other = other_dir / "other";
    ok("open_workspace", "{\"path\":" + test::quoted(other.string()) + "}");
    const std::string theirs = add("p", {block("1", "their secret")}, other);
    // A version id is an identity, a hyphen and a row number. With equal row numbers in both
    // workspaces, the identity alone tells the two versions apart, so a lookup by row would return
    // the wrong workspace's content and be caught below.
    ASSERT_EQ(theirs.substr(theirs.rfind('-')), kept.substr(kept.rfind('-'))) << "the same row number in both";

    struct Case {
        std::string what;
        std::string command;
        std::string body;
        std::string error;  // empty: any one-line text
    };
    std::vector<Case> cases;
    // Climbing paths, separators, a dot, a space, a non-ASCII letter and percent signs must all be
    // refused as page ids, also by the commands that only read or delete.
    for (std::string id : {"", "../manifest", "../../etc/passwd", "pages/p", "p.json", "p q", "\xC3\xA9", "%2e%2e"}) {
        cases.push_back({"page id " + id, "history_add", add_body(id, {block("1", "x")}), "invalid page id"});
        cases.push_back({"page id " + id, "history_list", "{\"path\":" + ws_arg() + ",\"id\":" + test::quoted(id) + "}",
                         "invalid page id"});
        cases.push_back({"page id " + id, "history_clear_page",
                         "{\"path\":" + ws_arg() + ",\"id\":" + test::quoted(id) + "}", "invalid page id"});
    }
    const std::string identity = kept.substr(0, kept.rfind('-'));
    // Variations on a real id: no row, row 0, a fraction, a negative number, path parts around it,
    // and a row of twenty digits, which is more than a signed 64-bit number can hold.
    for (std::string version : {std::string(""), std::string("1"), identity, identity + "-", identity + "-0",
                                identity + "-1.5", identity + "--1", "../" + identity + "-1", identity + "-1/../2",
                                identity + "-99999999999999999999", std::string("GGGGGGGGGGGGGGGG-1")}) {
        for (const char* command : {"history_read", "history_delete"})
            cases.push_back({"version " + version, command, on_version(version), "invalid version id"});
        cases.push_back(
            {"version " + version, "history_name", on_version(version, ",\"name\":\"n\""), "invalid version id"});
    }
    for (const char* command : {"history_read", "history_delete"})
        cases.push_back({"another workspace's version", command, on_version(theirs), "version not found"});
    cases.push_back(
        {"another workspace's version", "history_name", on_version(theirs, ",\"name\":\"n\""), "version not found"});
    // This id is well formed and has the right identity, but the row does not exist. It therefore
    // gets a different error from the malformed ids above.
    cases.push_back({"missing version", "history_read", on_version(identity + "-999"), "version not found"});

    for (std::string reason : {"", "Edit", "sync", "edit ", "deleted\n"})
        cases.push_back(
            {"reason " + reason, "history_add", add_body("p", {block("1", "y")}, reason), "invalid history reason"});
    cases.push_back(
        {"empty block", "history_add", add_body("p", {block("1", "y"), ""}), "empty block in a history version"});
    cases.push_back({"oversize block", "history_add",
                     add_body("p", {std::string(workspace::kHistoryMaxPageBytes + 1, 'x')}),
                     "the page is too large for its history"});
    // The title alone is exactly at the limit, so it is the block beside it that takes the page
    // over: the parts are counted together and not one by one.
    cases.push_back({"oversize title", "history_add",
                     add_body("p", {block("1", "y")}, "edit", std::string(workspace::kHistoryMaxPageBytes, 't')),
                     "the page is too large for its history"});

    cases.push_back(
        {"long name", "history_name",
         on_version(kept, ",\"name\":" + test::quoted(std::string(workspace::kMaxVersionNameBytes + 1, 'n'))),
         "invalid version name"});
    // 200 characters, but 201 bytes: the limit is in bytes.
    cases.push_back(
        {"long name of two-byte characters", "history_name",
         on_version(kept, ",\"name\":" + test::quoted(std::string(workspace::kMaxVersionNameBytes / 2 + 1, 'x') +
                                                      "\xC3\xA9" + std::string(98, 'y'))),
         "invalid version name"});
    // The byte C3 announces a second byte of a two-byte character, but 28 is a plain parenthesis.
    // The case after it is valid ASCII whose escape names half of a surrogate pair, so it passes a
    // check of the raw bytes and must fail when decoded.
    cases.push_back({"invalid UTF-8 name", "history_name", on_version(kept, ",\"name\":\"a\xC3\x28\""), ""});
    cases.push_back({"lone surrogate name", "history_name", on_version(kept, ",\"name\":\"\\ud800\""), ""});

    // The values are inserted without quotes of their own, so number types differ too: 7.5 is a
    // fraction, 1e9 is written as a floating-point number and "90" is a string. The budget stays
    // at 1000, so the retention is what gets refused.
    for (std::string days : {"0", "6", "3651", "-1", "1e9", "7.5", "\"90\""})
        cases.push_back({"retention " + days, "history_prune",
                         "{\"path\":" + ws_arg() + ",\"retentionDays\":" + days + ",\"budgetBytes\":1000}", ""});
    // 18446744073709551615 is the largest unsigned 64-bit number; read as a signed one it would
    // turn into -1, so it must be refused and not wrapped.
    for (std::string budget : {"-1", "18446744073709551615", "\"512\""})
        cases.push_back({"budget " + budget, "history_prune",
                         "{\"path\":" + ws_arg() + ",\"retentionDays\":90,\"budgetBytes\":" + budget + "}", ""});
    cases.push_back(
        {"blocks not strings", "history_add",
         "{\"path\":" + ws_arg() + ",\"id\":\"p\",\"blocks\":[{}],\"title\":\"t\",\"node\":\"{}\",\"reason\":\"edit\"}",
         ""});

    for (const auto& c : cases) {
        std::string text = error(c.command, c.body);
        // An empty expected error means that the wording is left open, but there must be some text
        // and it must fit on one line.
        if (c.error.empty()) {
            EXPECT_FALSE(text.empty()) << c.what;
            EXPECT_EQ(text.find('\n'), std::string::npos) << c.what << ": " << text;
        } else {
            EXPECT_EQ(text, c.error) << c.what;
        }
    }
    // Nothing was stored, named, pruned or removed, here or in the other workspace.
    auto entries = list("p");
    ASSERT_EQ(entries.size(), 1u) << entries.dump();
    EXPECT_EQ(entries[0]["id"], kept);
    EXPECT_TRUE(entries[0]["name"].is_null());
    EXPECT_EQ(json::parse(ok("history_read", on_version(kept)))["content"], joined({block("1", "kept")}));
    EXPECT_EQ(json::parse(ok("history_usage", path_only()))["versions"], 1);
    // Read straight from the file of the other workspace, as the refused deletions and renames
    // named its version too.
    EXPECT_EQ(versions_in(other / ".fvhistory.db"), 1);
    EXPECT_FALSE(fs::exists(ws() / "pages" / "p.json")) << "history never writes a page";
}

// Stores a page whose text would show any re-encoding, then adds it again with small differences
// to find out what counts as a new version.
TEST_F(HistoryCommands, a_version_reads_back_byte_for_byte_and_an_unchanged_one_is_not_stored) {
    // Text as the interface's JSON.stringify writes it: raw non-ASCII, escapes it keeps, and a
    // block that is not even an object, which the host stores without reading.
    const std::vector<std::string> blocks = {
        block("1",
              "Gr\xC3\xBC\xC3\x9F"
              "e \"quoted\" back\\slash \xF0\x9F\x98\x80 \xE2\x80\xA8 tab\t"),
        R"({"id":"2","type":"codeBlock","props":{"language":"json"},"content":[{"type":"text","text":"{\"a\":[1,2]}","styles":{}}],"children":[{"id":"3"}]})",
        "null",
        block("4", std::string(100'000, 'z')),
    };
    const std::string node = R"({"id":"p","title":"Grüße","icon":"📝","cover":"assets/p-1.png","tags":["a"]})";
    auto added = json::parse(ok("history_add", add_body("p", blocks, "before-edit", "Grüße", node)));
    ASSERT_TRUE(added.is_object());
    EXPECT_EQ(added["reason"], "before-edit");
    EXPECT_EQ(added["title"], "Grüße");
    EXPECT_TRUE(added["name"].is_null());
    // The size counts the joined array, with its brackets and commas, and not just the blocks.
    EXPECT_EQ(added["bytes"], joined(blocks).size());

    auto read = json::parse(ok("history_read", on_version(added["id"])));
    // Compared as strings and not as parsed JSON, where another order of keys or another way of
    // escaping would pass unnoticed.
    EXPECT_EQ(read["content"].get<std::string>(), joined(blocks));
    EXPECT_EQ(read["node"].get<std::string>(), node);
    EXPECT_EQ(read["title"], "Grüße");
    EXPECT_EQ(read["page"], "p");
    EXPECT_EQ(read["at"], added["at"]);

    // The same content again, under any reason but "deleted", is the same version.
    EXPECT_EQ(ok("history_add", add_body("p", blocks, "edit", "Grüße", node)), "null");
    EXPECT_EQ(ok("history_add", add_body("p", blocks, "restored", "Grüße", node)), "null");
    EXPECT_EQ(list("p").size(), 1u);
    // A change of the node alone (a new icon) is a new version.
    EXPECT_NE(ok("history_add", add_body("p", blocks, "edit", "Grüße", R"({"id":"p","icon":"x"})")), "null");
    EXPECT_EQ(list("p").size(), 2u);
    // A page without blocks reads back as an empty page.
    auto empty = json::parse(ok("history_add", add_body("p", {}, "edit")));
    EXPECT_EQ(json::parse(ok("history_read", on_version(empty["id"])))["content"], "[]");
}

// Damage is found by whichever command comes first, but the repair belongs to history_check: the
// listing only fails, saving a page goes on, and the check then moves the file aside and says so.
TEST_F(HistoryCommands, a_damaged_history_is_moved_aside_and_reported_once_while_pages_still_save) {
    add("p", {block("1", "lost with the file")});
    // The whole file becomes 8192 letters, so there is no SQLite header left to recognise.
    write_text(ws() / ".fvhistory.db", std::string(8192, 'g'));

    std::string failed = error("history_list", "{\"path\":" + ws_arg() + ",\"id\":\"p\"}");
    EXPECT_EQ(failed.find('\n'), std::string::npos);
    EXPECT_EQ(ok("save_page", save_body("p", "T", "words", {}, joined({block("1", "saved")}))), "null");

    auto first = check();
    ASSERT_TRUE(first["repaired"].is_string()) << first.dump();
    EXPECT_FALSE(first["repaired"].get<std::string>().empty());
    EXPECT_EQ(first["repaired"].get<std::string>().find('\n'), std::string::npos);
    // The damaged bytes are kept under the new name, so a repair destroys nothing that might still
    // be recovered.
    EXPECT_EQ(read_text(ws() / ".fvhistory.db.damaged"), std::string(8192, 'g'));
    EXPECT_EQ(check().dump(), R"({"repaired":null})") << "reported once";
    EXPECT_EQ(check().dump(), R"({"repaired":null})");
    EXPECT_TRUE(list("p").empty());
    add("p", {block("1", "after the repair")});
    EXPECT_EQ(list("p").size(), 1u);
    // The page was saved while the history was damaged, and neither the repair nor the new version
    // may have touched it.
    EXPECT_EQ(read_text(ws() / "pages" / "p.json"), joined({block("1", "saved")}));
}

// Root writes wherever the access rights say it may not, so the history is made unwritable by
// what stands in its place: a folder where its file or journal belongs.
TEST_F(HistoryCommands, a_history_that_cannot_be_written_fails_alone_and_pages_still_save) {
    struct Case {
        const char* what;
        const char* folder;
        const char* error;
    } cases[] = {
        {"a folder in the history's place", ".fvhistory.db", "the page history is not a regular file"},
        {"a folder in the journal's place", ".fvhistory.db-journal",
         "the journal of the page history is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case without a history, so that in the second one the folder at the
        // journal's name is the sole obstacle.
        fs::remove_all(ws() / ".fvhistory.db");
        fs::create_directories(ws() / c.folder);
        // The file inside makes the folder more than an empty one that could be removed by a plain
        // delete, and its content is checked at the end of the case.
        write_text(ws() / c.folder / "keep", "the user's");
        EXPECT_EQ(error("history_check", path_only()), c.error);
        EXPECT_EQ(error("history_add", add_body("p", {block("1", "x")})), c.error);
        EXPECT_EQ(error("history_list", "{\"path\":" + ws_arg() + ",\"id\":\"p\"}"), c.error);
        EXPECT_EQ(error("history_usage", path_only()), c.error);
        EXPECT_EQ(ok("save_page", save_body("p", "T", "words", {}, "[1]")), "null");
        EXPECT_EQ(ok("read_page", "{\"path\":" + ws_arg() + ",\"id\":\"p\"}"), "\"[1]\"");
        EXPECT_EQ(read_text(ws() / c.folder / "keep"), "the user's") << "nothing moved aside";
        fs::remove_all(ws() / c.folder);
    }
}

// The workspace folder takes no new file while its pages folder still does: for root an immutable
// folder (which binds root too), for anyone else one without write permission.
TEST_F(HistoryCommands, a_workspace_folder_that_takes_no_new_file_fails_history_with_one_line) {
    // Saving once before the folder is locked puts the page and whatever else a save creates in
    // place, so the save under the lock does not fail for want of them.
    ok("save_page", save_body("p", "T", "words", {}, "[0]"));
    // With the file gone, history_check and history_add would have to create it, which is what the
    // locked folder prevents.
    fs::remove(ws() / ".fvhistory.db");
    bool immutable = ::geteuid() == 0;
    if (immutable) {
        auto made = run_process({"chattr", "+i", ws().string()});
        if (made.status != 0) GTEST_SKIP() << "root writes anywhere, and this file system has no immutable folders";
    } else {
        ASSERT_EQ(::chmod(ws().c_str(), 0555), 0);
    }
    // Results are only collected while the folder is locked and are judged after it is unlocked. A
    // failed assertion in between would leave the test with a folder whose files the cleanup
    // cannot delete.
    std::string check_text = error("history_check", path_only());
    std::string add_text = error("history_add", add_body("p", {block("1", "x")}));
    auto saved = call("save_page", save_body("p", "T", "words", {}, "[1]"));
    if (immutable)
        run_process({"chattr", "-i", ws().string()});
    else
        ::chmod(ws().c_str(), 0755);
    for (const auto& text : {check_text, add_text}) {
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(ws() / ".fvhistory.db"));
    EXPECT_TRUE(saved) << saved.error();
    EXPECT_EQ(read_text(ws() / "pages" / "p.json"), "[1]");
}

TEST_F(HistoryCommands, a_linked_history_leading_outside_the_workspace_is_refused) {
    TempDir elsewhere;
    // A real, readable history stands outside, so a command that followed the link would succeed
    // and show it; a refusal can then only come from the check of where the link leads.
    auto outside = workspace::HistoryStore::open(elsewhere.path());
    ASSERT_TRUE(outside) << outside.error();
    ASSERT_TRUE(outside->add({"p", {block("1", "someone else's")}, "t", "{}", 1, "edit", std::nullopt}));
    const auto before = read_text(elsewhere / ".fvhistory.db");
    // A journal written or deleted through the link would destroy a file of the user's.
    write_text(elsewhere / "notes.txt", "the user's notes");

    for (const char* link : {".fvhistory.db", ".fvhistory.db-journal"}) {
        SCOPED_TRACE(link);
        fs::remove(ws() / ".fvhistory.db");
        // The database link leads to the valid history and the journal link to the notes, so each
        // name is tried with a target that would suffer if it were followed.
        fs::create_symlink(elsewhere / (link == std::string(".fvhistory.db") ? link : "notes.txt"), ws() / link);
        const std::string expected = std::string(link) + " leads outside the workspace";
        EXPECT_EQ(error("history_check", path_only()), expected);
        EXPECT_EQ(error("history_list", "{\"path\":" + ws_arg() + ",\"id\":\"p\"}"), expected);
        EXPECT_EQ(error("history_add", add_body("p", {block("1", "mine")})), expected);
        EXPECT_EQ(error("history_clear", path_only()), expected);
        EXPECT_EQ(read_text(elsewhere / ".fvhistory.db"), before);
        EXPECT_EQ(read_text(elsewhere / "notes.txt"), "the user's notes");
        EXPECT_TRUE(fs::is_symlink(ws() / link)) << "the link is not moved aside";
        // Removed so that the next round meets its own link alone; otherwise the error would still
        // name the first.
        fs::remove(ws() / link);
    }
}

TEST_F(HistoryCommands, archives_leave_the_databases_out_unless_the_history_is_asked_for) {
    ok("save_page", save_body("p", "T", "words", {}, joined({block("1", "now")})));
    std::vector<std::string> ids;
    // The text differs in every round, since the same content twice would be answered with null
    // and leave fewer than five versions.
    for (int i = 0; i < 5; ++i) ids.push_back(add("p", {block("1", "v" + std::to_string(i))}));
    ASSERT_TRUE(json::parse(ok("history_name", on_version(ids[1], ",\"name\":\"kept\""))).is_null());
    for (const char* side : {".fvhistory.db-journal", ".fvhistory.db.damaged", ".fvhistory.db.damaged-journal",
                             ".fvindex.db-journal", ".fvindex.db.damaged"})
        write_text(ws() / side, "side file");
    fs::create_directories(ws() / "sub");
    // It has the history's name but lies in a subfolder, so it is an ordinary file of the user's
    // and must be in both archives.
    write_text(ws() / "sub" / ".fvhistory.db", "not the history");

    TempDir out;
    const fs::path without = out / "without.zip";
    const fs::path with = out / "with.zip";
    ok("export_workspace", export_body(without, false));
    ok("export_workspace", export_body(with, true));
    EXPECT_EQ(names_in(out.path()), (std::vector<std::string>{"with.zip", "without.zip"})) << "no copy left behind";

    // Unpacks an archive into the out folder and returns the path the command answers with, so the
    // test does not have to guess the name of the new workspace.
    auto imported = [&](const fs::path& zip) {
        auto answer = ok("import_workspace", "{\"zipPath\":" + test::quoted(zip.string()) +
                                                 ",\"parent\":" + test::quoted(out.path().string()) + "}");
        return fs::path(json::parse(answer).get<std::string>());
    };
    const fs::path plain = imported(without);
    // Neither the databases nor their side files are in the archive made without history, while
    // the subfolder is complete.
    EXPECT_EQ(names_in(plain), (std::vector<std::string>{"manifest.json", "pages", "sub"}));
    EXPECT_EQ(read_text(plain / "sub" / ".fvhistory.db"), "not the history");

    const fs::path full = imported(with);
    EXPECT_EQ(names_in(full), (std::vector<std::string>{".fvhistory.db", "manifest.json", "pages", "sub"}));
    EXPECT_EQ(versions_in(full / ".fvhistory.db"), 5);
    // The imported history is the workspace's own: listed, read and named as before.
    auto entries = json::parse(ok("history_list", "{\"path\":" + test::quoted(full.string()) + ",\"id\":\"p\"}"));
    ASSERT_EQ(entries.size(), 5u);
    // The list runs from newest to oldest: with five versions, index 0 is v4 and index 3 is v1,
    // the one named through ids[1].
    EXPECT_EQ(entries[3]["name"], "kept");
    // The id was given out by the original workspace and still works in the import, so the
    // identity in it travels inside the database file.
    auto read = json::parse(
        ok("history_read", "{\"path\":" + test::quoted(full.string()) + ",\"version\":" + test::quoted(ids[4]) + "}"));
    EXPECT_EQ(read["content"], joined({block("1", "v4")}));
    EXPECT_EQ(check().dump(), R"({"repaired":null})");
}

TEST_F(HistoryCommands, the_archived_history_is_one_snapshot_and_its_copy_goes_in_every_outcome) {
    add("p", {block("1", "committed")});
    TempDir out;
    {
        // Another instance is mid-write: its version is not committed and must not be archived.
        auto writer = workspace::HistoryStore::open(ws());
        ASSERT_TRUE(writer) << writer.error();
        // BEGIN IMMEDIATE takes the write lock, and the row stays uncommitted during the export.
        // The export must therefore manage beside a writer and copy the last committed state, not
        // the file's bytes as they happen to be.
        ASSERT_EQ(sqlite3_exec(writer->handle(),
                               "BEGIN IMMEDIATE; INSERT INTO versions(page, at, reason, title, node, blocks, bytes) "
                               "VALUES ('q', 2, 'edit', 't', '{}', x'', 2)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ok("export_workspace", export_body(out / "a.zip", true));
        sqlite3_exec(writer->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ok("import_workspace", "{\"zipPath\":" + test::quoted((out / "a.zip").string()) +
                               ",\"parent\":" + test::quoted((out / "in").string()) + "}");
    // One version, the committed one. The import made both the parent folder "in" and a workspace
    // folder named after a.zip.
    EXPECT_EQ(versions_in(out / "in" / "a" / ".fvhistory.db"), 1);

    // A workspace file the archive cannot hold fails the export after the copy was made.
    const fs::path huge = ws() / "huge.bin";
    {
        int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // 5 GiB is more than the 4 GiB an entry of a plain zip can describe, so the export fails
        // on this file.
        ASSERT_EQ(::ftruncate(fd, off_t{5} << 30), 0);  // sparse: no disk is used
        ::close(fd);
    }
    fs::create_directories(out / "failed");
    EXPECT_EQ(error("export_workspace", export_body(out / "failed" / "b.zip", true)),
              "Large file option has not been set");
    EXPECT_TRUE(names_in(out / "failed").empty()) << "neither the archive nor the history's copy stays";
    fs::remove(huge);

    // Into the workspace itself: the copy is not archived as a file of the workspace.
    ok("export_workspace", export_body(ws() / "self.zip", true));
    auto listing = run_python("import sys, zipfile\nprint('\\n'.join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))",
                              {(ws() / "self.zip").string()});
    // The history appears once, under its own name. Neither the archive being written nor the
    // temporary copy of the database is listed, though both lie in the folder being archived.
    EXPECT_EQ(listing.output, ".fvhistory.db\nmanifest.json\n");
    for (const auto& name : names_in(ws())) EXPECT_FALSE(files::is_temp_name(name)) << name;

    // No history: none is made for the archive.
    TempDir bare;
    const fs::path fresh = bare / "fresh";
    ok("open_workspace", "{\"path\":" + test::quoted(fresh.string()) + "}");
    ok("export_workspace", "{\"path\":" + test::quoted(fresh.string()) +
                               ",\"dest\":" + test::quoted((out / "c.zip").string()) + ",\"includeHistory\":true}");
    // Asking for a history that does not exist is no error and leaves no file behind in the
    // workspace.
    EXPECT_FALSE(fs::exists(fresh / ".fvhistory.db"));
    // A history that cannot be opened fails the export that asked for it, and only that one.
    fs::create_directories(fresh / ".fvhistory.db");
    EXPECT_EQ(error("export_workspace", "{\"path\":" + test::quoted(fresh.string()) + ",\"dest\":" +
                                            test::quoted((out / "d.zip").string()) + ",\"includeHistory\":true}"),
              "the page history is not a regular file");
    ok("export_workspace", "{\"path\":" + test::quoted(fresh.string()) +
                               ",\"dest\":" + test::quoted((out / "d.zip").string()) + ",\"includeHistory\":false}");
    // d.zip is there thanks to the second export, the one without history. No stray copy from the
    // failed one stands beside it.
    EXPECT_EQ(names_in(out.path()), (std::vector<std::string>{"a.zip", "c.zip", "d.zip", "failed", "in"}));
}

}  // namespace
}  // namespace fv::test
