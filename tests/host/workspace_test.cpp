/*
 * Exercises the workspace functions on real temporary folders: opening, reading and saving the
 * manifest, the stamp that guards a save, the folder lock and the clearing of left-over temporary
 * files. Most tests call open_workspace first, because it creates the pages folder, the manifest
 * and the index that later steps need. They then save, or change files directly as another program
 * would, and compare the bytes on disk, the manifest read back or the error. JSON and error texts
 * are compared in full, so member order, wording and positions are part of what is checked.
 */
#include "workspace/workspace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <thread>

#include "common/files.h"
#include "test_support.h"
#include "workspace/index_db.h"

namespace fv::workspace {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

// Two-space indent and no newline at the end. The same text is expected from a fresh workspace and
// from writing a default Manifest, so both have to change together.
const char* kDefaultManifest = "{\n  \"version\": 1,\n  \"pages\": []\n}";

// Lists the index's schema as "table links" or "index idx_links_dst", sorted by name so that two
// lists can be compared directly. The database is opened read-only, so looking at it can't create
// or change it. The filter drops the helper tables full-text search keeps under pages_fts_ names;
// pages_fts itself stays, as the pattern needs at least one more character.
std::vector<std::string> schema_objects(const std::filesystem::path& db_file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT type || ' ' || name FROM sqlite_schema WHERE name NOT LIKE 'pages_fts_%' ORDER BY name",
                       -1, &stmt, nullptr);
    std::vector<std::string> out;
    // The text SQLite returns is only valid until the next step, so each row is copied into a
    // string at once.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

TEST(OpenWorkspace, an_empty_folder_becomes_a_workspace_with_the_default_manifest_byte_for_byte) {
    TempDir dir;
    auto manifest = open_workspace(dir.path());
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->version, 1u);
    EXPECT_TRUE(manifest->pages.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "pages"));
    EXPECT_EQ(read_text(dir / "manifest.json"), kDefaultManifest);
    EXPECT_EQ(manifest_to_compact_json(*manifest), R"({"version":1,"pages":[]})");
    auto objects = schema_objects(dir / ".fvindex.db");
    EXPECT_NE(std::find(objects.begin(), objects.end(), "table pages_fts"), objects.end());
    EXPECT_NE(std::find(objects.begin(), objects.end(), "table links"), objects.end());
    EXPECT_NE(std::find(objects.begin(), objects.end(), "index idx_links_dst"), objects.end());
    EXPECT_NE(std::find(objects.begin(), objects.end(), "index idx_links_src"), objects.end());
}

TEST(OpenWorkspace, opening_again_changes_nothing) {
    TempDir dir;
    ASSERT_TRUE(open_workspace(dir.path()));
    auto before = schema_objects(dir / ".fvindex.db");
    // Compact, with pages before version: writing it back in the usual form would change the bytes
    // even though the data stayed the same.
    write_text(dir / "manifest.json", "{\"pages\":[],\"version\":3}");
    auto again = open_workspace(dir.path());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->version, 3u);
    EXPECT_EQ(read_text(dir / "manifest.json"), "{\"pages\":[],\"version\":3}") << "reading never rewrites";
    EXPECT_EQ(schema_objects(dir / ".fvindex.db"), before);
}

TEST(OpenWorkspace, a_missing_path_is_created_with_its_parents) {
    TempDir dir;
    auto manifest = open_workspace(dir / "a/b/c");
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_TRUE(std::filesystem::exists(dir / "a/b/c/manifest.json"));
}

TEST(OpenWorkspace, failures_name_the_cause_and_keep_what_was_done) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        std::string error;
    };
    const Case cases[] = {
        {"manifest that is a folder", [](auto& ws) { std::filesystem::create_directories(ws / "manifest.json"); },
         "Is a directory"},
        {"manifest that is not JSON", [](auto& ws) { write_text(ws / "manifest.json", "{\"version\": 1,"); },
         "EOF while parsing a value at line 1 column 14"},
        {"manifest without pages", [](auto& ws) { write_text(ws / "manifest.json", "{\n  \"version\": 1\n}"); },
         "missing field `pages` at line 3 column 1"},
        {"manifest that is not UTF-8",
         [](auto& ws) { write_text(ws / "manifest.json", "{\"version\":1,\"pages\":[],\"x\":\"\xff\"}"); },
         "stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::filesystem::path ws = dir / "ws";
        std::filesystem::create_directories(ws);
        c.prepare(ws);
        auto result = open_workspace(ws);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
        // The pages folder is created before the manifest is read, so it is there even when the
        // manifest fails.
        EXPECT_TRUE(std::filesystem::is_directory(ws / "pages")) << c.name;
    }
}

TEST(OpenWorkspace, a_damaged_index_is_set_aside_instead_of_keeping_the_pages_out_of_reach) {
    TempDir dir;
    std::filesystem::create_directories(dir / "ws");
    // These bytes lack the header of a SQLite file, so the index can't be read as a database. The
    // old file is kept under another name with its content unchanged.
    write_text(dir / "ws/.fvindex.db", std::string(4096, 'x'));
    auto result = open_workspace(dir / "ws");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(read_text(dir / "ws/.fvindex.db.damaged"), std::string(4096, 'x'));
    auto objects = schema_objects(dir / "ws/.fvindex.db");
    EXPECT_NE(std::find(objects.begin(), objects.end(), "table pages_fts"), objects.end()) << "a fresh index";
}

TEST(ManifestStamp, a_guarded_save_writes_only_over_the_manifest_it_was_based_on) {
    TempDir dir;
    // A missing manifest gives an empty stamp and not an error.
    EXPECT_EQ(manifest_stamp(dir.path()).value(), "") << "no manifest yet";
    ASSERT_TRUE(open_workspace(dir.path()));
    std::string opened = manifest_stamp(dir.path()).value();
    ASSERT_NE(opened, "");
    EXPECT_EQ(manifest_stamp(dir.path()).value(), opened) << "reading does not change it";

    Manifest mine;
    mine.pages.push_back({.id = "mine", .title = "Mine"});
    // Two results are nested here: the outer one fails when the save itself goes wrong, while
    // saved->saved is false when the manifest has changed since the stamp was taken.
    auto saved = save_manifest_if_unchanged(dir.path(), mine, opened);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(saved->saved);
    EXPECT_NE(saved->stamp, opened);
    // The returned stamp is that of the file just written, so a caller can base the next save on
    // it without asking again.
    EXPECT_EQ(saved->stamp, manifest_stamp(dir.path()).value());

    // Another writer (a second instance, or an editor) replaces the file in place.
    write_text(dir / "manifest.json", "{\"version\":1,\"pages\":[{\"id\":\"theirs\",\"title\":\"Theirs\"}]}");
    auto refused = save_manifest_if_unchanged(dir.path(), mine, saved->stamp);
    ASSERT_TRUE(refused) << refused.error();
    EXPECT_FALSE(refused->saved);
    // A refusal brings the stamp of the manifest now on disk, which is what a retry needs.
    EXPECT_EQ(refused->stamp, manifest_stamp(dir.path()).value());
    EXPECT_EQ(read_text(dir / "manifest.json"), "{\"version\":1,\"pages\":[{\"id\":\"theirs\",\"title\":\"Theirs\"}]}")
        << "the other writer's manifest is not overwritten";

    // The guard compares stamps and merges nothing: with the newer stamp the save goes through and
    // "theirs" is replaced by "mine".
    auto retried = save_manifest_if_unchanged(dir.path(), mine, refused->stamp);
    ASSERT_TRUE(retried && retried->saved);
    EXPECT_EQ(open_workspace(dir.path())->pages.at(0).id, "mine");

    std::filesystem::remove(dir / "manifest.json");
    EXPECT_FALSE(save_manifest_if_unchanged(dir.path(), mine, retried->stamp)->saved)
        << "a manifest removed since is a change too";
}

// The stamp follows the bytes: two writes within one tick of the clock (where the replaced file's
// inode is often handed to the next one) still differ, and the same bytes written again keep it.
TEST(ManifestStamp, follows_the_content_rather_than_the_file) {
    TempDir dir;
    ASSERT_TRUE(open_workspace(dir.path()));
    std::set<std::string> seen;
    // The ids run from n1000 to n1199, all of one length, so each write has the same size and only
    // its content differs. insert() reports false in second when a stamp was seen before.
    for (int i = 0; i < 200; ++i) {
        Manifest m;
        m.pages.push_back({.id = "n" + std::to_string(1000 + i), .title = "Same size"});
        ASSERT_TRUE(save_manifest(dir.path(), m));
        EXPECT_TRUE(seen.insert(manifest_stamp(dir.path()).value()).second) << "write " << i;
    }
    std::string before = manifest_stamp(dir.path()).value();
    std::string text = read_text(dir / "manifest.json");
    // Removing the file first makes sure that a new one is created, so only the equal bytes can
    // keep the stamp the same.
    std::filesystem::remove(dir / "manifest.json");
    write_text(dir / "manifest.json", text);
    EXPECT_EQ(manifest_stamp(dir.path()).value(), before);
}

// Another process (here another descriptor, which excludes the same way) holding the workspace's
// lock holds every manifest write back until it lets go; a write can't wait for ever.
TEST(ManifestLock, a_manifest_write_waits_while_another_writer_holds_the_workspace) {
    TempDir dir;
    ASSERT_TRUE(open_workspace(dir.path()));
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Taken while the lock is held: reading the stamp doesn't wait for it, only writing does.
    std::string stamp = manifest_stamp(dir.path()).value();
    Manifest mine;
    mine.pages.push_back({.id = "mine", .title = "Mine"});
    // The save blocks, so it runs on its own thread while this one checks the file and then lets
    // go of the lock.
    std::thread writer([&] {
        auto saved = save_manifest_if_unchanged(dir.path(), mine, stamp);
        EXPECT_TRUE(saved && saved->saved);
    });
    // Gives the writer time to reach the lock. Its own waiting limit has to be longer than this,
    // or the save would fail instead of going through after the release.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(read_text(dir / "manifest.json"), kDefaultManifest) << "nothing written while the lock is held";
    ::flock(fd, LOCK_UN);
    // The save is only sure to be finished after the join, so the manifest is read after it.
    writer.join();
    EXPECT_EQ(open_workspace(dir.path())->pages.at(0).id, "mine");

    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // With the lock held again, a short limit shows the other outcome: after 50 ms the attempt
    // ends with the busy error.
    auto busy = files::FolderLock::take(dir.path(), std::chrono::milliseconds(50));
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(), files::kFolderBusyError);
    ::close(fd);
    // Closing the only descriptor of that open file released its lock, so the same call now
    // succeeds.
    EXPECT_TRUE(files::FolderLock::take(dir.path(), std::chrono::milliseconds(50)));
}

TEST(OpenWorkspace, a_read_only_parent_reports_the_system_error) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores permission bits";
    TempDir dir;
    // Mode 0555 allows entering and listing the folder but not creating anything in it, so making
    // ws inside it fails.
    std::filesystem::create_directories(dir / "locked");
    ::chmod((dir / "locked").c_str(), 0555);
    auto result = open_workspace(dir / "locked/ws");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Permission denied");
}

// Temporary files left by writes that died are cleared from the folders where files get replaced;
// young ones (maybe another instance's write under way), look-alikes and anything else stay. Names
// of the older ".<name>.tmp-<ten letters>" form stay too: a user's own file can look like that.
TEST(OpenWorkspace, stale_temporary_files_are_removed_and_everything_else_kept) {
    TempDir dir;
    // "old" moves the file's time back an hour; "removed" is what opening the workspace should do
    // with it.
    struct Case {
        const char* rel;
        bool old;
        bool removed;
    };
    // A name matches only as ".fv-tmp-" followed by exactly 20 lower-case hex digits. The
    // look-alikes miss by one thing each: capitals, 19 digits, 21 digits, a "g", or no leading
    // dot. The file in notes has a matching name and age but lies in a folder that is not cleared.
    const Case cases[] = {
        {".fv-tmp-0123456789abcdef0123", true, true},
        {"pages/.fv-tmp-00000000000000000000", true, true},
        {"assets/.fv-tmp-ffffffffffffffffffff", true, true},
        {"pages/.fv-tmp-0123456789abcdef4567", false, false},
        {"pages/.fv-tmp-0123456789ABCDEF0123", true, false},
        {"pages/.fv-tmp-0123456789abcdef012", true, false},
        {"pages/.fv-tmp-0123456789abcdef01234", true, false},
        {"pages/.fv-tmp-0123456789abcdefg123", true, false},
        {"pages/fv-tmp-0123456789abcdef01234", true, false},
        {"notes/.fv-tmp-0123456789abcdef0123", true, false},
        {".draft.tmp-notes12345", true, false},
        {".manifest.json.tmp-abcdefghij", true, false},
        {"pages/.p-1.json.tmp-0123456789", true, false},
        {"pages/p.json", true, false},
    };
    const timespec long_ago[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    for (const auto& c : cases) {
        std::filesystem::create_directories((dir / c.rel).parent_path());
        write_text(dir / c.rel, "x");
        // The time is set after the write, as writing would make the file young again.
        if (c.old) {
            ASSERT_EQ(::utimensat(AT_FDCWD, (dir / c.rel).c_str(), long_ago, 0), 0);
        }
    }
    // A folder and a link named like a temporary file are not ours to remove.
    std::filesystem::create_directories(dir / "pages" / ".fv-tmp-aaaaaaaaaaaaaaaaaaaa");
    // The link points to p.json, which exists, so it can't be taken for a dangling one.
    std::filesystem::create_symlink("p.json", dir / "pages" / ".fv-tmp-bbbbbbbbbbbbbbbbbbbb");

    ASSERT_TRUE(open_workspace(dir.path()));

    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir / c.rel), !c.removed) << c.rel;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "pages" / ".fv-tmp-aaaaaaaaaaaaaaaaaaaa"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "pages" / ".fv-tmp-bbbbbbbbbbbbbbbbbbbb"));
}

TEST(SaveManifest, writes_the_pretty_form_with_every_rule_of_member_order_and_omission) {
    TempDir dir;
    ASSERT_TRUE(open_workspace(dir.path()));
    Manifest m;
    m.version = 7;
    PageNode folder{.id = "f1", .title = "Folder", .kind = "folder"};
    PageNode page{.id = "p1",
                  .title = "Ünïcödé \"quoted\"\n\x01",
                  .icon = "📘",
                  .cover = "assets/p1-abcdefgh.png",
                  .tags = {"draft", "x"}};
    // push_back copies, so the folder needs its child before it goes into the manifest itself.
    folder.children.push_back(page);
    m.pages.push_back(folder);
    // The index is 2^64 - 1, the largest value 64 bits hold; a detour through a double or a signed
    // number would change it.
    m.trash.push_back({.node = {.id = "t1", .title = "Gone", .kind = "board"},
                       .parent_id = std::nullopt,
                       .index = 18446744073709551615ull,
                       .deleted_at = 1700000000000});
    m.min_app_version = "0.14.0";
    ASSERT_TRUE(save_manifest(dir.path(), m));
    // Icon, cover and tags are left out where they are not set, as for f1 and t1, while kind and
    // children are always written, even an empty list. A trash entry without a parent says so with
    // null.
    const char* expected = R"({
  "version": 7,
  "pages": [
    {
      "id": "f1",
      "title": "Folder",
      "kind": "folder",
      "children": [
        {
          "id": "p1",
          "title": "Ünïcödé \"quoted\"\n\u0001",
          "kind": "page",
          "icon": "📘",
          "cover": "assets/p1-abcdefgh.png",
          "tags": [
            "draft",
            "x"
          ],
          "children": []
        }
      ]
    }
  ],
  "trash": [
    {
      "node": {
        "id": "t1",
        "title": "Gone",
        "kind": "board",
        "children": []
      },
      "parentId": null,
      "index": 18446744073709551615,
      "deletedAt": 1700000000000
    }
  ],
  "minAppVersion": "0.14.0"
})";
    EXPECT_EQ(read_text(dir / "manifest.json"), expected);
    auto back = open_workspace(dir.path());
    ASSERT_TRUE(back) << back.error();
    // Reading the file back must give an equal manifest, so none of the omissions lose anything.
    EXPECT_EQ(*back, m);
}

TEST(SaveManifest, leaves_no_temporary_file_and_keeps_the_permissions) {
    TempDir dir;
    ASSERT_TRUE(open_workspace(dir.path()));
    ::chmod((dir / "manifest.json").c_str(), 0640);
    // The permissions were changed to 0640 just before, so a file written anew with default ones
    // would show.
    ASSERT_TRUE(save_manifest(dir.path(), Manifest{}));
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".fvindex.db", "manifest.json", "pages"}));
    struct stat st {};
    ::stat((dir / "manifest.json").c_str(), &st);
    // st_mode also holds the file type; the mask leaves just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Unlike open_workspace, which creates missing folders, a save expects the workspace to be there.
TEST(SaveManifest, a_missing_workspace_folder_is_an_error_and_nothing_is_created) {
    TempDir dir;
    auto result = save_manifest(dir / "gone", Manifest{});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

TEST(ManifestReading, follows_the_member_rules) {
    struct Case {
        const char* text;
        const char* error;  // nullptr: reads fine
    };
    // The first four rows read fine: unknown members are skipped at any level shown, order doesn't
    // matter, parentId may be missing and icon may be null. A bad number is reported at its last
    // character, so -1 after {"version": ends at column 13. 4294967296 is 2^32, one more than a
    // u32 holds.
    const Case cases[] = {
        {R"({"pages":[],"version":1,"unknown":{"x":[1,2]}})", nullptr},
        {R"({"version":1,"pages":[{"title":"T","id":"a","extra":true}]})", nullptr},
        {R"({"version":1,"pages":[],"trash":[{"node":{"id":"a","title":"A"},"index":0,"deletedAt":5}]})", nullptr},
        {R"({"version":1,"pages":[{"id":"a","title":"A","icon":null}]})", nullptr},
        {R"({"version":1,"version":2,"pages":[]})", "duplicate field `version` at line 1 column 24"},
        {R"({"version":1,"pages":[{"id":"a","id":"b","title":"A"}]})", "duplicate field `id` at line 1 column 38"},
        {R"({"version":1})", "missing field `pages` at line 1 column 13"},
        {R"({"pages":[]})", "missing field `version` at line 1 column 12"},
        {R"({"version":1,"pages":[{"title":"A"}]})", "missing field `id` at line 1 column 35"},
        {R"({"version":1,"pages":[],"trash":[{"node":{"id":"a","title":"A"},"deletedAt":5}]})",
         "missing field `index` at line 1 column 78"},
        {R"({"version":-1,"pages":[]})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        {R"({"version":4294967296,"pages":[]})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
        {R"({"version":1.5,"pages":[]})", "invalid type: floating point `1.5`, expected u32 at line 1 column 14"},
        {R"({"version":"1","pages":[]})", "invalid type: string \"1\", expected u32 at line 1 column 14"},
        {R"({"version":1,"pages":{}})", "invalid type: map, expected a sequence at line 1 column 23"},
        {R"({"version":1,"pages":[],"trash":[{"node":{"id":"a","title":"A"},"index":-3,"deletedAt":5}]})",
         "invalid value: integer `-3`, expected u64 at line 1 column 74"},
        {R"({"version":1,"pages":[{"id":"a","title":"A","tags":["x",2]}]})",
         "invalid type: integer `2`, expected a string at line 1 column 57"},
        {R"({"version":1,"pages":[]} x)", "trailing characters at line 1 column 26"},
        {R"([])", "invalid type: sequence, expected struct Manifest at line 1 column 2"},
    };
    for (const auto& c : cases) {
        // Parses the text alone, without a workspace or any file.
        auto result = parse_manifest(c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(result) << c.text << ": " << result.error();
        } else {
            ASSERT_FALSE(result) << c.text;
            EXPECT_EQ(result.error(), c.error) << c.text;
        }
    }
}

TEST(ManifestReading, defaults_fill_in_and_unknown_members_vanish_on_the_next_save) {
    TempDir dir;
    ASSERT_TRUE(open_workspace(dir.path()));
    write_text(
        dir / "manifest.json",
        R"({"future":1,"version":1,"pages":[{"id":"a","title":"A"}],"trash":[{"node":{"id":"b","title":"B"},"index":2,"deletedAt":9}]})");
    auto m = open_workspace(dir.path());
    ASSERT_TRUE(m) << m.error();
    // The file gave no kind, children or parentId, so these values are the defaults.
    EXPECT_EQ(m->pages[0].kind, "page");
    EXPECT_TRUE(m->pages[0].children.empty());
    EXPECT_FALSE(m->trash[0].parent_id.has_value());
    // Only what was parsed is written, so "future" is lost here, while the defaults now appear in
    // the file.
    ASSERT_TRUE(save_manifest(dir.path(), *m));
    std::string text = read_text(dir / "manifest.json");
    EXPECT_EQ(text.find("future"), std::string::npos);
    EXPECT_NE(text.find("\"parentId\": null"), std::string::npos);
    EXPECT_NE(text.find("\"children\": []"), std::string::npos);
}

TEST(ManifestReading, an_empty_bin_is_not_written) {
    Manifest m;
    // The empty trash list leaves no "trash" member at all, whereas an empty pages list is written
    // as [].
    EXPECT_EQ(manifest_to_pretty_json(m), kDefaultManifest);
}

}  // namespace
}  // namespace fv::workspace
