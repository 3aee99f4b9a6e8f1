/*
 * Runs commands on a workspace whose files or folders have been swapped for symbolic links, and
 * checks both the answer and the files at the far end. The fixture opens a real workspace first
 * and puts a text file and a SQLite database in a separate folder, which stands for the user's own
 * data. Tests then plant links, send commands through ok() or error(), and compare outside_files()
 * from before and after. The last test does the reverse and shows that links staying inside are
 * followed.
 */
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "store_fixture.h"

namespace fv::test {
namespace {

namespace fs = std::filesystem;

// A workspace that came from a clone, a shared folder or an unpacked archive can carry links. The
// workspace's own files (pages, manifest, index) are read and written where a link inside the
// workspace leads; a link that leads out is refused and the user's file out there stays untouched.
class WorkspaceLinks : public StoreTest {
  protected:
    // Runs before each test and again by hand for each row of the table below, so it has to build
    // everything from nothing. Opening the workspace creates the pages folder, manifest and index
    // that the tests then replace with links.
    void SetUp() override {
        fs::create_directories(outside());
        write_text(secret(), kSecret);
        make_database(user_db());
        ASSERT_EQ(ok("open_workspace", path_body()).substr(0, 12), "{\"version\":1");
    }
    fs::path outside() const { return m_dir / "outside"; }
    fs::path secret() const { return outside() / "secret.txt"; }
    // Another program's database, which an index opened through a link would gain our tables in.
    fs::path user_db() const { return outside() / "user.db"; }
    // The table and its row give the database content of its own, so a table added through a link
    // changes the bytes that outside_files() compares.
    static void make_database(const fs::path& file) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // ws_arg() goes in without quoted(), because it already is a JSON literal.
    std::string path_body() const { return "{\"path\":" + ws_arg() + "}"; }
    std::string page_body(const std::string& id) const {
        return "{\"path\":" + ws_arg() + ",\"id\":" + quoted(id) + "}";
    }
    // The extra text lands just before the closing brace, so it must start with a comma:
    // ,"stamp":"" turns a save_manifest body into one for save_manifest_if_unchanged.
    std::string manifest_body(const std::string& extra = "") const {
        return "{\"path\":" + ws_arg() + R"(,"manifest":{"version":1,"pages":[{"id":"a","title":"A"}]})" + extra + "}";
    }
    // Every name in the folder outside, with its content: nothing may appear or change there.
    std::map<std::string, std::string> outside_files() const {
        // Keys are relative paths such as "pages/p.json". A file SQLite created beside user.db
        // would show up as an additional key, a changed file as a different value. Empty folders
        // are not recorded.
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(outside())) {
            if (entry.is_regular_file())
                out[entry.path().lexically_relative(outside()).string()] = read_text(entry.path());
        }
        return out;
    }
    static constexpr const char* kSecret = "the user's own file";
};

TEST_F(WorkspaceLinks, links_leading_out_are_refused_and_nothing_is_written_where_they_lead) {
    // The body is a function, so it is built when its row runs and not when the table is.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string command;
        std::function<std::string()> body;
        std::string error;
    };
    // A fresh workspace has no p.json, so the link can be made directly. The manifest and index
    // exist already and must be removed first, as create_symlink fails on a name that is taken.
    auto link_page = [this] { fs::create_symlink(secret(), ws() / "pages" / "p.json"); };
    // Here p.json itself is an ordinary file and only the folder above it is a link, so looking at
    // the last part of the path alone would not notice that it leads out.
    auto link_pages = [this] {
        fs::create_directories(outside() / "pages");
        write_text(outside() / "pages" / "p.json", "their page");
        fs::remove_all(ws() / "pages");
        fs::create_directory_symlink(outside() / "pages", ws() / "pages");
    };
    auto link_manifest = [this] {
        fs::remove(ws() / "manifest.json");
        fs::create_symlink(secret(), ws() / "manifest.json");
    };
    auto link_index = [this] {
        fs::remove(ws() / ".fvindex.db");
        fs::create_symlink(user_db(), ws() / ".fvindex.db");
    };
    // The index stays a real file and only its side file is a link. SQLite keeps its rollback
    // journal under this name, so a write to the index would otherwise go through the link.
    auto link_journal = [this] { fs::create_symlink(secret(), ws() / ".fvindex.db-journal"); };
    auto page = [this] { return page_body("p"); };
    auto save = [this] { return save_body("p", "P", "words", {}, "[\"new\"]"); };
    auto path = [this] { return path_body(); };
    auto manifest = [this] { return manifest_body(); };
    auto guarded = [this] { return manifest_body(",\"stamp\":\"\""); };
    auto search = [this] { return "{\"path\":" + ws_arg() + ",\"query\":\"words\"}"; };
    const std::string page_out = "pages/p.json leads outside the workspace";
    const std::string manifest_out = "manifest.json leads outside the workspace";
    const std::string index_out = ".fvindex.db leads outside the workspace";
    // With the pages folder linked, saving and reading name the page file in the error, while
    // deleting and opening name the folder. Deleting a page whose own file is a link is no error
    // and has its own test below.
    const Case cases[] = {
        {"page file", link_page, "save_page", save, page_out},
        {"page file", link_page, "read_page", page, page_out},
        {"pages folder", link_pages, "save_page", save, page_out},
        {"pages folder", link_pages, "read_page", page, page_out},
        {"pages folder", link_pages, "delete_page", page, "pages leads outside the workspace"},
        {"pages folder", link_pages, "open_workspace", path, "pages leads outside the workspace"},
        {"manifest", link_manifest, "open_workspace", path, manifest_out},
        {"manifest", link_manifest, "save_manifest", manifest, manifest_out},
        {"manifest", link_manifest, "manifest_stamp", path, manifest_out},
        {"manifest", link_manifest, "save_manifest_if_unchanged", guarded, manifest_out},
        {"index", link_index, "search_pages", search, index_out},
        {"index", link_index, "backlinks", page, index_out},
        {"index journal", link_journal, "search_pages", search, ".fvindex.db-journal leads outside the workspace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.command);
        // remove_all deletes a link and not what it points to, so clearing the workspace can't
        // reach outside; that folder is then cleared by itself.
        fs::remove_all(ws());
        fs::remove_all(outside());
        SetUp();
        c.arrange();
        // The snapshot comes after arrange(), because link_pages puts files of its own outside.
        auto before = outside_files();
        EXPECT_EQ(error(c.command, c.body()), c.error);
        EXPECT_EQ(outside_files(), before);
    }
}

// An index that can't be opened leaves the workspace usable: it opens without search, and the
// check says why once, as for any index that can't be opened.
TEST_F(WorkspaceLinks, a_workspace_whose_index_links_out_opens_without_it_and_says_why) {
    fs::remove(ws() / ".fvindex.db");
    fs::create_symlink(user_db(), ws() / ".fvindex.db");
    auto before = outside_files();
    EXPECT_EQ(ok("open_workspace", path_body()).substr(0, 12), "{\"version\":1");
    // "repaired" stays null: an index that leads out is reported as unavailable and not set aside
    // and rebuilt like a damaged one.
    EXPECT_EQ(ok("check_index", "{\"path\":" + ws_arg() + ",\"thorough\":true}"),
              R"({"repaired":null,"stale":[],"unavailable":".fvindex.db leads outside the workspace"})");
    EXPECT_EQ(outside_files(), before);
}

TEST_F(WorkspaceLinks, a_page_saved_with_its_index_linked_out_is_kept_and_the_database_outside_untouched) {
    fs::remove(ws() / ".fvindex.db");
    fs::create_symlink(user_db(), ws() / ".fvindex.db");
    auto before = outside_files();
    // The page is kept even though its index can't be updated, as for any index failure.
    EXPECT_EQ(ok("save_page", save_body("p", "P", "words", {}, "[\"kept\"]")), "null");
    // Page q was never saved; deleting it succeeds as well, even with the index out of use.
    EXPECT_EQ(ok("delete_page", page_body("q")), "null");
    EXPECT_EQ(read_text(ws() / "pages" / "p.json"), "[\"kept\"]");
    EXPECT_EQ(outside_files(), before);
}

TEST_F(WorkspaceLinks, deleting_a_page_whose_file_links_out_removes_only_the_link) {
    fs::create_symlink(secret(), ws() / "pages" / "p.json");
    EXPECT_EQ(ok("delete_page", page_body("p")), "null");
    // symlink_status looks at the link itself. A plain exists() follows it and would also say
    // false for a link left behind after its target was deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(ws() / "pages" / "p.json")));
    EXPECT_EQ(read_text(secret()), kSecret);
}

TEST_F(WorkspaceLinks, a_link_to_nothing_is_replaced_by_the_file_and_nothing_appears_where_it_pointed) {
    fs::remove(ws() / "manifest.json");
    // planted.json is never created, so the link dangles. The stamp then reads as for a missing
    // manifest, and a save that simply opened the path for writing would create the file outside.
    fs::create_symlink(outside() / "planted.json", ws() / "manifest.json");
    EXPECT_EQ(ok("manifest_stamp", path_body()), "\"\"");
    EXPECT_EQ(ok("save_manifest", manifest_body()), "null");
    EXPECT_FALSE(fs::exists(outside() / "planted.json"));
    EXPECT_FALSE(fs::is_symlink(ws() / "manifest.json"));
    EXPECT_NE(read_text(ws() / "manifest.json").find("\"a\""), std::string::npos);
}

TEST_F(WorkspaceLinks, stale_temporary_files_are_not_cleared_from_a_folder_outside) {
    // UTIME_OMIT leaves the access time alone; the modification time goes back an hour, so age is
    // no reason for the files to be kept.
    const timespec long_ago[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    for (const char* name : {".fv-tmp-0123456789abcdef0123", ".c.png.tmp-abcdefghij"}) {
        write_text(outside() / name, "x");
        ASSERT_EQ(::utimensat(AT_FDCWD, (outside() / name).c_str(), long_ago, 0), 0);
    }
    // assets is one of the folders cleared on opening, so through this link the clean-up would
    // reach the two old files.
    fs::create_directory_symlink(outside(), ws() / "assets");
    auto before = outside_files();
    ok("open_workspace", path_body());
    EXPECT_EQ(outside_files(), before);
}

// Links that stay inside the workspace (and a workspace path that is itself a link) work as before.
TEST_F(WorkspaceLinks, links_that_stay_inside_keep_working) {
    fs::create_directories(ws() / "store" / "pages");
    fs::create_directories(ws() / "meta");
    fs::rename(ws() / "manifest.json", ws() / "meta" / "manifest.json");
    fs::create_symlink("meta/manifest.json", ws() / "manifest.json");
    fs::remove_all(ws() / "pages");
    fs::create_directory_symlink("store/pages", ws() / "pages");
    // A relative target counts from the folder that really holds the link:
    // store/pages/../other.json is store/other.json. Worked out from the path pages/q.json it
    // would wrongly be other.json at the top of the workspace.
    fs::create_symlink("../other.json", ws() / "store" / "pages" / "q.json");
    write_text(ws() / "store" / "other.json", "[\"old\"]");
    fs::rename(ws() / ".fvindex.db", ws() / "meta" / "index.db");
    fs::create_symlink("meta/index.db", ws() / ".fvindex.db");
    // The workspace is now reached through a link too, so inside and outside can only be told
    // apart once the workspace path itself is resolved.
    fs::create_directory_symlink(ws(), m_dir / "ws-link");
    const std::string via_link = quoted((m_dir / "ws-link").string());

    ok("open_workspace", "{\"path\":" + via_link + "}");
    // The answer is a JSON string with its quotes, so it goes into the next body as it is.
    std::string stamp = ok("manifest_stamp", "{\"path\":" + via_link + "}");
    EXPECT_EQ(ok("save_manifest_if_unchanged",
                 "{\"path\":" + via_link + R"(,"manifest":{"version":1,"pages":[{"id":"q","title":"Q"}]},"stamp":)" +
                     stamp + "}")
                  .substr(0, 14),
              "{\"saved\":true,");
    // The save replaced the file the link leads to and left the link in place.
    EXPECT_TRUE(fs::is_symlink(ws() / "manifest.json"));
    EXPECT_NE(read_text(ws() / "meta" / "manifest.json").find("\"q\""), std::string::npos);

    save("p", "Plan", "words");
    EXPECT_EQ(ok("save_page", save_body("q", "Q", "words", {}, "[\"new\"]")), "null");
    EXPECT_TRUE(fs::is_symlink(ws() / "store" / "pages" / "q.json"));
    EXPECT_EQ(read_text(ws() / "store" / "other.json"), "[\"new\"]");
    // The page's text comes back as a JSON string, hence the second layer of escaping around
    // ["new"].
    EXPECT_EQ(ok("read_page", page_body("q")), "\"[\\\"new\\\"]\"");
    EXPECT_EQ(read_text(ws() / "store" / "pages" / "p.json"), "[]");
    EXPECT_NE(search("words").find("\"id\":\"p\""), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(ws() / ".fvindex.db"));
}

}  // namespace
}  // namespace fv::test
