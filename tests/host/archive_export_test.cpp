/*
 * Exports workspace folders to ZIP archives and checks the results on real files in a temporary
 * folder. A fixture keeps the workspace and the archive side by side; a test lays out files, links
 * or pipes, exports them, and has Python's zipfile list the archive as JSON, independently of the
 * program's own importer. Some tests also restore the archive or check it with unzip. Failures are
 * matched by their exact text and, in some tests, by what remains on disk. The last test drives
 * the ZIP writer directly, without a workspace.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "archive_test_support.h"
#include "cloud/archive/archive.h"
#include "cloud/archive/zip_writer.h"
#include "test_support.h"

namespace fv::cloud {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_process;
using test::run_python;
using test::TempDir;

// Python's zipfile as the independent reader: every entry with its metadata and content (hex).
constexpr const char* kListArchive = R"(
import sys, zipfile, json
with zipfile.ZipFile(sys.argv[1]) as z:
    entries = [{"name": i.filename, "date": list(i.date_time), "method": i.compress_type,
                "mode": i.external_attr >> 16, "system": i.create_system, "flags": i.flag_bits,
                "data": z.read(i).hex()} for i in z.infolist()]
    print(json.dumps({"bad": z.testzip(), "entries": entries}))
)";

// Gives lower-case hex with the high half of each byte first, as Python's bytes.hex() does: "leaf"
// becomes 6c656166. The loop variable is unsigned because a plain char of 0xC3 may be negative and
// would index before the table.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Returns a value, so it cannot use ASSERT, which needs a void function. After a failed script the
// code goes on to parse(), which throws on output that is not JSON and so ends the test.
nlohmann::json list_archive(const fs::path& zip) {
    auto result = run_python(kListArchive, {zip.string()});
    EXPECT_EQ(result.status, 0) << result.output;
    return nlohmann::json::parse(result.output);
}

std::vector<std::string> entry_names(const nlohmann::json& listing) {
    std::vector<std::string> names;
    for (const auto& e : listing["entries"]) names.push_back(e["name"]);
    return names;
}

// GoogleTest builds a new fixture for each test, so no files carry over. With the workspace and
// the archive as siblings under m_tmp, a test can count the entries there to find what an export
// left behind.
class ArchiveExport : public ::testing::Test {
  protected:
    fs::path ws() const { return m_tmp / "ws"; }
    fs::path zip() const { return m_tmp / "out.zip"; }

    void make_file(const std::string& rel, const std::string& content) {
        fs::path path = ws() / rel;
        fs::create_directories(path.parent_path());
        test::write_text(path, content);
    }

    void SetUp() override { fs::create_directories(ws()); }

    // Exports the workspace and lists the archive's entry names in byte order.
    std::vector<std::string> archived_names() {
        auto ok = zip_workspace(ws(), zip());
        EXPECT_TRUE(ok) << ok.error();
        auto names = entry_names(list_archive(zip()));
        // Entries follow the file system's listing order, which may differ between machines, so
        // they are sorted before a comparison with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_tmp;
};

TEST_F(ArchiveExport, every_entry_is_deflate_with_fixed_time_and_mode_and_independent_readers_agree) {
    std::string big;
    // 7919 shares no divisor with 1000, so the numbers run through 0 to 999 in scattered order,
    // 200 times over, and the page comes to 4,778,000 bytes. The largest product, 199999 * 7919 =
    // 1,583,792,081, still fits a 32-bit int.
    for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i * 7919 % 1000) + " of a long page\n";
    // The list holds files only and the count below must equal it, so an entry for a folder such
    // as pages/ would fail the test. The last name is split because a hex escape takes in every
    // hex digit after it, here the "be" of "ber".
    const std::vector<std::pair<std::string, std::string>> files = {
        {"manifest.json", R"({"version":1,"pages":[]})"},
        {"pages/p1.json", "{\"type\":\"doc\"}"},
        {".hidden", "dot files are ordinary files"},
        {"assets/empty.png", ""},
        {"assets/big.txt", big},
        {"nested/deeper/still/leaf.txt", "leaf"},
        {"\xC3\x9C"
         "ber.json",
         "non-ASCII name"},
    };
    for (const auto& [rel, content] : files) make_file(rel, content);
    ::chmod((ws() / "pages/p1.json").c_str(), 0600);  // the file's own mode is not what the entry records

    ASSERT_TRUE(zip_workspace(ws(), zip()));

    auto listing = list_archive(zip());
    EXPECT_TRUE(listing["bad"].is_null());
    ASSERT_EQ(listing["entries"].size(), files.size());
    for (const auto& e : listing["entries"]) {
        SCOPED_TRACE(e["name"].get<std::string>());
        EXPECT_EQ(e["date"], nlohmann::json({1980, 1, 1, 0, 0, 0}));
        EXPECT_EQ(e["method"], 8);
        // The script takes the upper 16 bits of the external attributes, where Unix writers put
        // the mode: 0100000 for a regular file plus 0644. pages/p1.json must show this too,
        // although it has 0600 on disk.
        EXPECT_EQ(e["mode"], 0100644);
        EXPECT_EQ(e["system"], 3);
        EXPECT_EQ(e["flags"].get<int>() & 0x08, 0);  // sizes in the local header, no data descriptor
        auto expected = std::find_if(files.begin(), files.end(), [&](auto& f) { return f.first == e["name"]; });
        ASSERT_NE(expected, files.end());
        EXPECT_EQ(e["data"], hex(expected->second));
    }

    auto tested = run_process({"unzip", "-tq", zip().string()});
    EXPECT_EQ(tested.status, 0) << tested.output;
    auto listed = run_process({"unzip", "-l", zip().string()});
    size_t dated = 0;
    for (size_t at = 0; (at = listed.output.find("1980-01-01 00:00", at)) != std::string::npos; ++at) ++dated;
    EXPECT_EQ(dated, files.size()) << listed.output;
}

TEST_F(ArchiveExport, names_are_relative_text_with_slashes) {
    // On Linux a backslash is an ordinary character, so this makes one file directly in the
    // workspace. In the next name the invalid byte 0xFF has to come out as U+FFFD, the bytes EF BF
    // BD.
    make_file("a\\b.json", "backslash in a file name");
    make_file("bad\xFF.json", "not UTF-8");
    make_file("sub/x.json", "x");

    EXPECT_EQ(archived_names(), (std::vector<std::string>{"a/b.json", "bad\xEF\xBF\xBD.json", "sub/x.json"}));

    // The backslash name unpacks as a folder holding a file.
    auto imported = import_workspace(zip(), m_tmp.path());
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(read_text(fs::path(*imported) / "a" / "b.json"), "backslash in a file name");
}

// The index is rebuilt from the pages and the history stays on the device unless asked for; a side
// file without its database restores nothing, and a damaged copy may hold deleted text.
TEST_F(ArchiveExport, only_the_root_databases_and_their_side_files_are_left_out) {
    for (std::string database : {".fvindex.db", ".fvhistory.db"}) {
        // The empty suffix stands for the database itself. Each of the two databases gets six
        // files to leave out and three to keep; with the page that is 19 files, of which 7 are
        // archived.
        for (std::string side : {"", "-journal", "-wal", "-shm", ".damaged", ".damaged-journal"})
            make_file(database + side, "database");
        make_file("sub/" + database, "not the database");
        make_file(database + ".bak", "the user's copy");
        make_file(database + "-journal.txt", "the user's notes");
    }
    make_file("pages/p.json", "{}");

    EXPECT_EQ(archived_names(),
              (std::vector<std::string>{".fvhistory.db-journal.txt", ".fvhistory.db.bak", ".fvindex.db-journal.txt",
                                        ".fvindex.db.bak", "pages/p.json", "sub/.fvhistory.db", "sub/.fvindex.db"}));
}

TEST_F(ArchiveExport, entries_follow_the_depth_first_listing_order) {
    for (std::string rel : {"b.json", "a/1.json", "a/z/2.json", "c.json", "a/0.json", "d/e/f/3.json", "0.json"}) {
        make_file(rel, rel);
    }
    // The order comes from the file system, so the expectation is a walk of the same tree instead
    // of a fixed list. The archive is written outside the workspace and does not disturb that
    // order. Folders are dropped because they get no entries.
    std::vector<std::string> expected;
    for (auto it = fs::recursive_directory_iterator(ws()); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file()) expected.push_back(fs::relative(it->path(), ws()).string());
    }

    ASSERT_TRUE(zip_workspace(ws(), zip()));

    EXPECT_EQ(entry_names(list_archive(zip())), expected);
}

TEST_F(ArchiveExport, empty_workspaces_and_empty_folders_give_an_archive_without_entries) {
    ASSERT_TRUE(zip_workspace(ws(), zip()));
    EXPECT_TRUE(list_archive(zip())["entries"].empty());

    // Folders get no entry of their own, so those without files vanish from the archive and a
    // restore does not bring them back.
    fs::create_directories(ws() / "empty" / "deeper");
    fs::create_directories(ws() / "pages");
    ASSERT_TRUE(zip_workspace(ws(), zip()));
    EXPECT_TRUE(list_archive(zip())["entries"].empty());
}

TEST_F(ArchiveExport, links_to_folders_are_left_out_and_links_to_files_archived_only_inside_the_workspace) {
    make_file("pages/p.json", "page");
    make_file("notes/n.txt", "note");
    fs::create_directories(m_tmp / "outside");
    test::write_text(m_tmp / "outside" / "shared.txt", "shared");
    fs::create_directory_symlink(ws(), ws() / "pages" / "loop");  // back to the root
    fs::create_directory_symlink("..", ws() / "pages" / "up");    // relative, also the root
    fs::create_directory_symlink(m_tmp / "outside", ws() / "linked");
    fs::create_symlink(m_tmp / "outside" / "shared.txt", ws() / "file-link.txt");
    // A relative target is resolved from the folder that holds the link, here m_tmp, so via-link
    // reaches the outside folder in two steps.
    fs::create_directory_symlink("outside", m_tmp / "ws-escape");  // a relative link leading out
    fs::create_directory_symlink(m_tmp / "ws-escape", ws() / "via-link");
    fs::create_symlink("notes/n.txt", ws() / "note-link.txt");

    EXPECT_EQ(archived_names(), (std::vector<std::string>{"note-link.txt", "notes/n.txt", "pages/p.json"}));
}

// Links named to come before and after the folder in any listing order: whichever the walk meets
// first, the folder is archived under its own name and a restore gives it back unrenamed.
TEST_F(ArchiveExport, a_folder_with_links_to_it_is_archived_under_its_own_name_and_restored_as_it_was) {
    make_file("inner/page.json", "page");
    make_file("inner/deep/leaf.json", "leaf");
    make_file("other/o.json", "o");
    // Three of these names sort before "inner" and three after it. Were a link followed, the
    // folder's files would appear under the link's name.
    for (std::string name : {"alias", "0-link", "a", "inner-link", "m", "zz"}) {
        fs::create_directory_symlink("inner", ws() / name);
    }
    fs::create_directory_symlink("../inner", ws() / "other" / "back");
    fs::create_directory_symlink(ws() / "inner" / "deep", ws() / "other" / "deep-link");

    EXPECT_EQ(archived_names(), (std::vector<std::string>{"inner/deep/leaf.json", "inner/page.json", "other/o.json"}));

    fs::create_directories(m_tmp / "restored");
    auto imported = import_workspace(zip(), m_tmp / "restored");
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(read_text(fs::path(*imported) / "inner" / "page.json"), "page");
    EXPECT_EQ(read_text(fs::path(*imported) / "inner" / "deep" / "leaf.json"), "leaf");
    EXPECT_FALSE(fs::exists(fs::path(*imported) / "alias"));
}

TEST_F(ArchiveExport, temporary_files_of_interrupted_writes_are_never_archived) {
    make_file("pages/p.json", "page");
    make_file("pages/.fv-tmp-0123456789abcdef0123", "half a page");
    make_file(".fv-tmp-00000000000000000000", "half a manifest");
    make_file("assets/.fv-tmp-ffffffffffffffffffff", "half a cover");
    // Has the same length as the name that is left out above, so the case of the letters alone
    // decides that it is kept.
    make_file("pages/.fv-tmp-0123456789ABCDEF0123", "not ours: upper case");
    make_file(".draft.tmp-notes12345", "not ours: the user's own");

    EXPECT_EQ(archived_names(), (std::vector<std::string>{".draft.tmp-notes12345", "pages/.fv-tmp-0123456789ABCDEF0123",
                                                          "pages/p.json"}));
}

TEST_F(ArchiveExport, an_archive_written_inside_the_workspace_leaves_itself_out) {
    make_file("pages/p.json", "page");
    fs::path inside = ws() / "backup.zip";

    // The second run finds the first run's backup.zip in the workspace; taking it in would make
    // every backup carry the one before it.
    ASSERT_TRUE(zip_workspace(ws(), inside));
    ASSERT_TRUE(zip_workspace(ws(), inside));  // again, now that the file exists before the walk

    EXPECT_EQ(entry_names(list_archive(inside)), std::vector<std::string>{"pages/p.json"});
}

TEST_F(ArchiveExport, special_files_are_skipped_instead_of_blocking_the_export) {
    make_file("pages/p.json", "page");
    // Opening a pipe for reading normally waits until someone opens it for writing, which nobody
    // does here. The ASSERT makes sure that the pipe really exists, or the test would prove
    // nothing.
    ASSERT_EQ(::mkfifo((ws() / "pipe").c_str(), 0644), 0);

    ASSERT_TRUE(zip_workspace(ws(), zip()));

    EXPECT_EQ(entry_names(list_archive(zip())), std::vector<std::string>{"pages/p.json"});
}

TEST_F(ArchiveExport, a_file_of_four_gibibytes_needs_zip64_and_fails) {
    make_file("small.txt", "small");
    fs::path huge = ws() / "huge.bin";
    test::write_text(huge, "");
    // 4ull << 30 is 4,294,967,296, one more than the 32-bit size fields of a classic ZIP entry can
    // hold. In a 32-bit int the shift would overflow.
    fs::resize_file(huge, 4ull << 30);  // sparse: no disk space, and refused before it is read

    auto result = zip_workspace(ws(), zip());

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Large file option has not been set");
}

TEST_F(ArchiveExport, failures_carry_the_operating_system_text) {
    make_file("pages/p.json", "page");
    struct Case {
        std::string name;
        fs::path root;
        fs::path dest;
        std::string error;
    };
    const Case cases[] = {
        {"destination folder missing", ws(), m_tmp / "nope" / "out.zip", "No such file or directory"},
        {"destination is a folder", ws(), ws() / "pages", "Is a directory"},
        {"workspace missing", m_tmp / "missing", zip(), "No such file or directory"},
        {"workspace is a file", ws() / "pages" / "p.json", zip(), "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = zip_workspace(c.root, c.dest);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
    // Nothing is left at the destination, and no temporary file beside it.
    EXPECT_FALSE(fs::exists(zip()));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_tmp.path()), fs::directory_iterator()), 1) << "only the workspace";
}

TEST_F(ArchiveExport, a_failed_export_leaves_the_previous_archive_untouched) {
    make_file("pages/p.json", "page");
    ASSERT_TRUE(zip_workspace(ws(), zip()));
    std::string before = read_text(zip());
    // With this page a new archive would differ from the old one, so equal bytes at the end show
    // that the old one stayed.
    make_file("pages/q.json", "second page");
    fs::create_symlink(m_tmp / "gone", ws() / "dangling");

    auto result = zip_workspace(ws(), zip());

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No such file or directory");
    EXPECT_EQ(read_text(zip()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_tmp.path()), fs::directory_iterator()), 2) << "no temporary file";
}

TEST_F(ArchiveExport, a_dangling_link_stops_the_export) {
    make_file("pages/p.json", "page");
    // The target lies outside the workspace, as with links that are left out quietly; but it does
    // not exist, and that makes the link an error.
    fs::create_symlink(m_tmp / "gone", ws() / "dangling");

    auto result = zip_workspace(ws(), zip());

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No such file or directory");
}

TEST_F(ArchiveExport, an_unreadable_file_stops_the_export) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    make_file("pages/p.json", "page");
    make_file("secret.txt", "secret");
    ::chmod((ws() / "secret.txt").c_str(), 0);

    auto result = zip_workspace(ws(), zip());

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Permission denied");
}

TEST(ZipWriter, more_entries_than_the_classic_end_record_counts_switch_to_zip64_end_records) {
    TempDir tmp;
    fs::path path = tmp / "many.zip";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    auto writer = ZipWriter::create(fd);
    // The length is given because the stream ends in a zero byte, at which a plain C string would
    // stop. An entry without content has length 0 and CRC-32 0, which the two zeros below fit.
    const std::string empty_deflate("\x03\x00", 2);
    // 65,541 entries, beyond the 65,535 that the 16-bit count of the classic end record can
    // express. Cut to 16 bits the count would be 5, so the number printed below shows that the
    // ZIP64 count was written.
    const size_t count = 0x10000 + 5;
    for (size_t i = 0; i < count; ++i) {
        ASSERT_TRUE(writer->add({"f" + std::to_string(i), 0, 0, empty_deflate}));
    }
    ASSERT_TRUE(writer->finish());

    auto result = run_python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    names = z.namelist()
    print(len(names), names[-1], z.testzip())
)",
                             {path.string()});
    EXPECT_EQ(result.output, "65541 f65540 None\n");
}

}  // namespace
}  // namespace fv::cloud
