/*
 * Checks the page, asset, cover and plain file commands against a real workspace folder. Two small
 * path rules, for page ids and for relative paths, are called directly first; the rest goes
 * through the fixture with JSON bodies and then looks at the reply, the disk and often the search
 * index or backlinks. Much of it is about what must not happen: nothing written outside the
 * allowed folder, no pipe or link replaced, no old file damaged by a failed write, no temporary
 * file left over.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/files.h"
#include "store_fixture.h"
#include "workspace/assets.h"
#include "workspace/paths.h"

namespace fv::test {
namespace {

// An id becomes the file name pages/<id>.json, so dots and separators have to be refused or it
// could name a file elsewhere. The rule works on a list of allowed characters, which is why é and
// a trailing newline fail as well.
TEST(PageId, only_ascii_letters_digits_and_hyphens_pass) {
    for (const char* id : {"a", "Z9", "3f2b8c1e-0d4a-4b7e-9c1f-2a3b4c5d6e7f", "-", "a-b-c"}) {
        EXPECT_TRUE(workspace::check_page_id(id)) << id;
    }
    for (const char* id : {"", "../manifest", "a_b", "a.b", "é", "a b", "a/b", "a\\b", "a\n"}) {
        auto checked = workspace::check_page_id(id);
        ASSERT_FALSE(checked) << id;
        EXPECT_EQ(checked.error(), "invalid page id") << id;
    }
}

TEST(RelativePath, ordinary_names_are_joined_and_everything_else_refused) {
    const std::filesystem::path base = "/ws";
    struct Case {
        const char* rel;
        // Holds the joined path for accepted input and the error text for refused input, so one
        // comparison serves both.
        const char* joined_or_error;
    };
    // A "." in the middle, a doubled slash and a trailing slash disappear, but a "." at the front
    // is refused. The absolute check comes first, as "/../x" shows. A backslash is an ordinary
    // character here, whereas export_tree treats it as a separator.
    const Case cases[] = {
        {"assets/a.png", "/ws/assets/a.png"},
        {"assets//a.png", "/ws/assets/a.png"},
        {"assets/./a.png", "/ws/assets/a.png"},
        {"assets/a.png/", "/ws/assets/a.png"},
        {"assets/.hidden", "/ws/assets/.hidden"},
        {"a\\b.png", "/ws/a\\b.png"},
        {"", "/ws"},
        {"./assets/a.png", "invalid path component"},
        {".", "invalid path component"},
        {"../x.png", "invalid path component"},
        {"assets/../x.png", "invalid path component"},
        {"assets/..", "invalid path component"},
        {"/tmp/x.png", "absolute paths are not allowed"},
        {"//x", "absolute paths are not allowed"},
        {"/../x", "absolute paths are not allowed"},
    };
    for (const auto& c : cases) {
        auto joined = workspace::join_relative(base, c.rel);
        EXPECT_EQ(joined ? joined->string() : joined.error(), c.joined_or_error) << c.rel;
    }
    // Names are cut at a NUL by the system, so a ".." could hide in front of one.
    for (std::string rel : {std::string("..\0", 3), std::string("assets/..\0/a.png", 16), std::string("a\0b", 3)}) {
        // The lengths are explicit so that the NUL stays part of the string. The last case has no
        // ".." at all: a NUL anywhere is enough to be refused.
        auto joined = workspace::join_relative(base, rel);
        ASSERT_FALSE(joined);
        EXPECT_EQ(joined.error(), "invalid path component");
    }
}

using PageFiles = StoreTest;

TEST_F(PageFiles, invalid_ids_are_refused_before_the_disk_is_touched) {
    for (const char* id : {"../manifest", "", "a_b", "a.b", "é"}) {
        std::string args = "{\"path\":" + ws_arg() + ",\"id\":" + test::quoted(id) + "}";
        EXPECT_EQ(error("read_page", args), "invalid page id") << id;
        EXPECT_EQ(error("delete_page", args), "invalid page id") << id;
        EXPECT_EQ(error("save_page", save_body(id, "t", "x", {})), "invalid page id") << id;
    }
    // The workspace folder did not exist beforehand, so its absence shows that not even the save
    // got as far as creating folders.
    EXPECT_FALSE(std::filesystem::exists(ws()));
}

TEST_F(PageFiles, a_saved_page_reads_back_byte_for_byte) {
    // The umlauts and the escaped quotes would reveal content that was parsed and written out
    // again instead of being stored as it came.
    const std::string content = R"([{"id":"b1","type":"paragraph","content":[{"type":"text","text":"Grüße \"x\""}]}])";
    EXPECT_EQ(ok("save_page", save_body("p-1", "Title", "Grüße", {}, content)), "null");
    EXPECT_EQ(read_text(ws() / "pages" / "p-1.json"), content);
    // The content is itself JSON but travels as a string, so the reply is the stored text quoted
    // once more.
    EXPECT_EQ(ok("read_page", "{\"path\":" + ws_arg() + ",\"id\":\"p-1\"}"), test::quoted(content));
    // Empty content is a valid save and must replace the old file, not be taken for nothing to do.
    EXPECT_EQ(ok("save_page", save_body("p-1", "Title", "", {}, "")), "null");
    EXPECT_EQ(ok("read_page", "{\"path\":" + ws_arg() + ",\"id\":\"p-1\"}"), "\"\"");
    // Written through a temporary file: nothing but the page is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ws() / "pages"))
        names.push_back(entry.path().filename());
    // With a single expected name there is no order to worry about, so no sort is needed.
    EXPECT_EQ(names, (std::vector<std::string>{"p-1.json"}));
}

TEST_F(PageFiles, a_page_without_a_file_reads_as_empty_and_creates_nothing) {
    // A missing page and an empty one give the same reply, so a caller cannot tell them apart from
    // this command.
    EXPECT_EQ(ok("read_page", "{\"path\":" + ws_arg() + ",\"id\":\"nope\"}"), "\"\"");
    EXPECT_FALSE(std::filesystem::exists(ws()));
}

TEST_F(PageFiles, a_page_file_that_is_not_utf8_is_an_error) {
    std::filesystem::create_directories(ws() / "pages");
    // Neither 0xff nor 0xfe can occur in UTF-8. A damaged page has to fail loudly here, because an
    // empty reply would look like a page without content.
    write_text(ws() / "pages" / "bad.json", "\xff\xfe");
    EXPECT_EQ(error("read_page", "{\"path\":" + ws_arg() + ",\"id\":\"bad\"}"), "stream did not contain valid UTF-8");
}

TEST_F(PageFiles, saving_recreates_a_deleted_pages_folder) {
    save("a", "A", "");
    // The folder vanishes between two saves of the same page, so the second save cannot rely on
    // the first having created it.
    std::filesystem::remove_all(ws() / "pages");
    save("a", "A", "");
    EXPECT_TRUE(std::filesystem::exists(ws() / "pages" / "a.json"));
}

TEST_F(PageFiles, a_page_that_cannot_be_written_is_reported_and_not_indexed) {
    std::filesystem::create_directories(ws() / "pages" / "d.json");  // a folder where the file should go
    EXPECT_EQ(error("save_page", save_body("d", "Dee", "words", {})), "Is a directory");
    // The index must not know words of a page that was not stored, or search would lead to text
    // that cannot be opened.
    EXPECT_EQ(search("words"), "[]");
}

TEST_F(PageFiles, deleting_removes_the_file_and_tolerates_a_page_never_saved) {
    save("a", "Alpha", "words", {"b"});
    std::string args = "{\"path\":" + ws_arg() + ",\"id\":\"a\"}";
    EXPECT_EQ(ok("delete_page", args), "null");
    EXPECT_FALSE(std::filesystem::exists(ws() / "pages" / "a.json"));
    EXPECT_EQ(search("words"), "[]");
    // Deleting again succeeds, so the caller may repeat the command without checking first.
    EXPECT_EQ(ok("delete_page", args), "null");
    // Page c links to an id that has no file. Deleting that id still has work to do in the index,
    // where the link is recorded.
    save("c", "Cee", "", {"never"});
    EXPECT_EQ(ok("delete_page", "{\"path\":" + ws_arg() + ",\"id\":\"never\"}"), "null");
    EXPECT_EQ(backlinks("never"), "[]") << "links to a page never saved go with it";
}

// The type comes from the extension: case does not matter, a name without one counts as PNG, and
// an unlisted one becomes a plain octet stream. The three contents of three, two and one bytes
// also run through no, one and two Base64 pads.
TEST_F(PageFiles, assets_read_as_data_urls_and_refuse_paths_outside) {
    std::filesystem::create_directories(ws() / "assets");
    write_text(ws() / "assets" / "Cover.JPG", "abc");
    write_text(ws() / "assets" / "noext", "ab");
    write_text(ws() / "assets" / "x.bmp", "a");
    auto asset = [&](const std::string& rel) {
        return "{\"path\":" + ws_arg() + ",\"rel\":" + test::quoted(rel) + "}";
    };
    EXPECT_EQ(ok("read_asset", asset("assets/Cover.JPG")), "\"data:image/jpeg;base64,YWJj\"");
    // A "." inside the path is tolerated, while the same file asked for with "./" in front is
    // refused further down.
    EXPECT_EQ(ok("read_asset", asset("assets/./noext")), "\"data:image/png;base64,YWI=\"");
    EXPECT_EQ(ok("read_asset", asset("assets//x.bmp")), "\"data:application/octet-stream;base64,YQ==\"");
    EXPECT_EQ(error("read_asset", asset("../cover.png")), "invalid path component");
    EXPECT_EQ(error("read_asset", asset("./assets/noext")), "invalid path component");
    EXPECT_EQ(error("read_asset", asset("/tmp/x.png")), "absolute paths are not allowed");
    EXPECT_EQ(error("read_asset", asset("assets/missing.png")), "No such file or directory");
}

TEST_F(PageFiles, a_cover_is_copied_into_a_new_assets_folder) {
    // Only the workspace folder is made here; creating assets is up to the command.
    std::filesystem::create_directories(ws());
    write_text(m_dir / "photo.png", std::string("\x89PNG\0\x01", 6));
    auto cover = [&](const std::string& dest, const std::string& src) {
        return "{\"path\":" + ws_arg() + ",\"dest\":" + test::quoted(dest) + ",\"src\":" + test::quoted(src) + "}";
    };
    std::string src = (m_dir / "photo.png").string();
    // The reply repeats the destination relative to the workspace, not the full path on disk.
    EXPECT_EQ(ok("import_cover", cover("assets/p-1234abcd.png", src)), "\"assets/p-1234abcd.png\"");
    EXPECT_EQ(read_text(ws() / "assets" / "p-1234abcd.png"), std::string("\x89PNG\0\x01", 6));
    write_text(m_dir / "photo.png", "second");
    EXPECT_EQ(ok("import_cover", cover("assets/p-1234abcd.png", src)), "\"assets/p-1234abcd.png\"");
    EXPECT_EQ(read_text(ws() / "assets" / "p-1234abcd.png"), "second") << "an existing target is replaced";
    EXPECT_EQ(error("import_cover", cover("../evil.png", src)), "invalid path component");
    EXPECT_EQ(error("import_cover", cover("/evil.png", src)), "absolute paths are not allowed");
    // The source may lie anywhere, so it is not held to the relative path rules; a missing one
    // gives the system's text.
    EXPECT_EQ(error("import_cover", cover("assets/x.png", (m_dir / "missing.png").string())),
              "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "evil.png"));
}

TEST_F(PageFiles, plain_files_are_read_and_written_anywhere) {
    // Neither "out" nor "deeper" exists, so writing has to create the parent folders too.
    std::string dest = (m_dir / "out" / "deeper" / "Guide.md").string();
    EXPECT_EQ(ok("write_text_file", "{\"dest\":" + test::quoted(dest) + ",\"content\":\"# Guide\\n\"}"), "null");
    EXPECT_EQ(read_text(dest), "# Guide\n");
    EXPECT_EQ(ok("read_text_file", "{\"path\":" + test::quoted(dest) + "}"), "\"# Guide\\n\"");

    write_text(m_dir / "bytes.bin", std::string("\0\xff\x01", 3));
    write_text(m_dir / "empty.bin", "");
    // Uses call instead of ok because the reply is raw bytes rather than JSON, and its kind has to
    // be checked along with its body.
    auto bytes = call("read_binary_file", "{\"path\":" + test::quoted((m_dir / "bytes.bin").string()) + "}");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->kind, commands::Reply::Kind::Bytes);
    EXPECT_EQ(bytes->body, std::string("\0\xff\x01", 3));
    auto empty = call("read_binary_file", "{\"path\":" + test::quoted((m_dir / "empty.bin").string()) + "}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->body, "");

    // The same file that came through as bytes is refused as text, because 0xff is not valid
    // UTF-8.
    EXPECT_EQ(error("read_text_file", "{\"path\":" + test::quoted((m_dir / "bytes.bin").string()) + "}"),
              "stream did not contain valid UTF-8");
    EXPECT_EQ(error("read_text_file", "{\"path\":" + test::quoted((m_dir / "none.md").string()) + "}"),
              "No such file or directory");
    EXPECT_EQ(error("read_binary_file", "{\"path\":" + test::quoted(m_dir.path().string()) + "}"), "Is a directory");
}

// The key is inserted as it stands, so it must need no escaping; the path is quoted.
std::string path_arg(const std::string& key, const std::filesystem::path& path) {
    return "{\"" + key + "\":" + test::quoted(path.string()) + "}";
}

// The bound is on the encoded reply, not on the file: each NUL byte becomes a six-character
// escape, so two files of equal size get different answers.
TEST_F(PageFiles, a_text_whose_answer_would_grow_past_the_bound_is_refused_in_one_line) {
    // 22 MiB of NUL bytes is valid UTF-8 that encodes to 132 MiB; the same length of letters stays 22 MiB.
    const size_t size = size_t{22} << 20;
    write_text(m_dir / "nul.txt", std::string(size, '\0'));
    write_text(m_dir / "letters.txt", std::string(size, 'a'));
    EXPECT_EQ(error("read_text_file", path_arg("path", m_dir / "nul.txt")),
              "the text is too large to send: over 128 MiB once encoded");
    auto letters = call("read_text_file", path_arg("path", m_dir / "letters.txt"));
    ASSERT_TRUE(letters) << letters.error();
    // The two extra characters are the quotes around the JSON string.
    EXPECT_EQ(letters->body.size(), size + 2);
}

TEST_F(PageFiles, files_that_are_not_regular_are_refused_at_once_instead_of_blocking) {
    std::filesystem::create_directories(ws() / "pages");
    std::filesystem::create_directories(ws() / "assets");
    ASSERT_EQ(::mkfifo((ws() / "pages" / "fifo.json").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((ws() / "assets" / "fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((m_dir / "fifo.md").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((m_dir / "fifo.zip").c_str(), 0600), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock_path = (m_dir / "sock.md").string();
    // The path field of a socket address is a small fixed array. Requiring the path to be strictly
    // shorter leaves at least one zero byte at the end, since the address was zeroed when it was
    // declared.
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
    // Binding is what creates the socket file on disk; no connection is needed.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    std::string ws_key = "{\"path\":" + ws_arg();
    struct Case {
        const char* command;
        std::string body;
    };
    // Sources and destinations are both covered. Opening a pipe could wait for the other side, and
    // reading /dev/zero has no end, so each command has to look at the kind of file before it
    // moves data. Several cases share fifo.md, which works because no command may change it.
    const Case cases[] = {
        {"read_page", ws_key + ",\"id\":\"fifo\"}"},
        {"read_asset", ws_key + ",\"rel\":\"assets/fifo.png\"}"},
        {"read_text_file", path_arg("path", m_dir / "fifo.md")},
        {"read_text_file", path_arg("path", sock_path)},
        {"read_binary_file", path_arg("path", m_dir / "fifo.md")},
        {"read_binary_file", path_arg("path", "/dev/zero")},
        {"import_cover", ws_key + ",\"dest\":\"assets/c.png\",\"src\":" + test::quoted("/dev/zero") + "}"},
        {"import_cover",
         ws_key + ",\"dest\":\"assets/c.png\",\"src\":" + test::quoted((m_dir / "fifo.md").string()) + "}"},
        {"write_text_file", "{\"dest\":" + test::quoted((m_dir / "fifo.md").string()) + ",\"content\":\"x\"}"},
        {"export_tree", "{\"dir\":" + test::quoted(m_dir.path().string()) +
                            ",\"files\":[{\"rel_path\":\"fifo.md\",\"content\":\"x\"}]}"},
        {"export_workspace", "{\"path\":" + ws_arg() + ",\"dest\":" + test::quoted((m_dir / "fifo.zip").string()) +
                                 ",\"includeHistory\":false}"},
        {"import_workspace", "{\"zipPath\":" + test::quoted((m_dir / "fifo.zip").string()) +
                                 ",\"parent\":" + test::quoted((m_dir / "imported").string()) + "}"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.command, c.body), "not a regular file") << c.command << " " << c.body;
    // The covers with an unusable source must not leave an empty or partial target behind.
    EXPECT_FALSE(std::filesystem::exists(ws() / "assets" / "c.png"));
    EXPECT_TRUE(std::filesystem::is_fifo(m_dir / "fifo.md")) << "a write must not replace a pipe with a file";
    EXPECT_TRUE(std::filesystem::is_fifo(m_dir / "fifo.zip"));
    ::close(sock);
}

TEST_F(PageFiles, files_beyond_the_read_limit_are_refused_before_they_are_read) {
    std::filesystem::create_directories(ws() / "assets");
    // One huge file outside the workspace and one in its assets, since plain files and assets are
    // read by different commands.
    for (auto path : {m_dir / "huge.md", ws() / "assets" / "huge.png"}) {
        write_text(path, "");
        // One byte over the limit is the smallest size that must be refused.
        std::filesystem::resize_file(path, files::kMaxReadBytes + 1);  // sparse: costs no disk space
    }
    const std::string too_large(files::kTooLargeError);
    EXPECT_EQ(error("read_text_file", path_arg("path", m_dir / "huge.md")), too_large);
    EXPECT_EQ(error("read_binary_file", path_arg("path", m_dir / "huge.md")), too_large);
    EXPECT_EQ(error("read_asset", "{\"path\":" + ws_arg() + ",\"rel\":\"assets/huge.png\"}"), too_large);
}

TEST_F(PageFiles, a_cover_stays_inside_assets_even_through_links) {
    std::filesystem::create_directories(ws() / "pages");
    std::filesystem::create_directories(ws() / "assets" / "real");
    std::filesystem::create_directories(m_dir / "outside");
    // These files and target.png outside serve as markers: their known text shows afterwards
    // whether a refused cover wrote through.
    write_text(ws() / "manifest.json", "manifest");
    write_text(ws() / "pages" / "p.json", "page");
    write_text(ws() / ".fvindex.db", "index");
    write_text(m_dir / "outside" / "target.png", "outside");
    write_text(m_dir / "photo.png", "photo");
    // Four links with different fates: "out" leaves the workspace, "pages" stays in the workspace
    // but leaves assets, evil.png is a file link that leads outside, and "alias" stays inside
    // assets and has to keep working.
    std::filesystem::create_directory_symlink(m_dir / "outside", ws() / "assets" / "out");
    std::filesystem::create_directory_symlink(ws() / "pages", ws() / "assets" / "pages");
    std::filesystem::create_symlink(m_dir / "outside" / "target.png", ws() / "assets" / "evil.png");
    std::filesystem::create_directory_symlink("real", ws() / "assets" / "alias");
    auto cover = [&](const std::string& dest) {
        return "{\"path\":" + ws_arg() + ",\"dest\":" + test::quoted(dest) +
               ",\"src\":" + test::quoted((m_dir / "photo.png").string()) + "}";
    };
    // The folder itself, with or without a trailing slash, is no valid target either. The path
    // through "out/new" names a folder that does not exist, so the check must cope with a missing
    // parent and may not create it first.
    for (const char* dest :
         {"manifest.json", "pages/p.json", ".fvindex.db", "x.png", "", "assets", "assets/", "pages/../assets/x.png",
          "assets/out/x.png", "assets/out/new/x.png", "assets/pages/p.json", "assets/evil.png"}) {
        // A ".." is refused by the general path rules before the assets rule is considered. So
        // "pages/../assets/x.png" fails although it would end up in assets.
        std::string expected = std::string(dest).find("..") != std::string::npos ? "invalid path component"
                                                                                 : "cover must be inside assets/";
        EXPECT_EQ(error("import_cover", cover(dest)), expected) << dest;
    }
    EXPECT_EQ(read_text(ws() / "manifest.json"), "manifest");
    EXPECT_EQ(read_text(ws() / "pages" / "p.json"), "page");
    EXPECT_EQ(read_text(ws() / ".fvindex.db"), "index");
    EXPECT_EQ(read_text(m_dir / "outside" / "target.png"), "outside");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "outside" / "x.png"));
    // A folder created on the way to a refused target would already be a change outside the
    // workspace.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "outside" / "new"));
    EXPECT_FALSE(std::filesystem::exists(ws() / "x.png"));

    // Links that stay inside assets/ keep working, and the link itself is kept.
    EXPECT_EQ(ok("import_cover", cover("assets/alias/c.png")), "\"assets/alias/c.png\"");
    EXPECT_EQ(read_text(ws() / "assets" / "real" / "c.png"), "photo");
    // The target is relative to the folder of the link, so it names the real/c.png written just
    // before.
    std::filesystem::create_symlink("real/c.png", ws() / "assets" / "c-link.png");
    write_text(m_dir / "photo.png", "second");
    EXPECT_EQ(ok("import_cover", cover("assets/c-link.png")), "\"assets/c-link.png\"");
    // Renaming a new file over the link would have turned it into a regular file and left
    // real/c.png with the old picture. The resolved target has to be replaced instead.
    EXPECT_TRUE(std::filesystem::is_symlink(ws() / "assets" / "c-link.png"));
    EXPECT_EQ(read_text(ws() / "assets" / "real" / "c.png"), "second");
}

TEST_F(PageFiles, an_asset_read_does_not_follow_links_out_of_the_workspace) {
    std::filesystem::create_directories(ws() / "assets");
    std::filesystem::create_directories(m_dir / "outside");
    write_text(m_dir / "outside" / "secret.png", "secret");
    write_text(ws() / "assets" / "a.png", "abc");
    std::filesystem::create_symlink(m_dir / "outside" / "secret.png", ws() / "assets" / "leak.png");
    // This link sits next to assets, not inside it, and leads out through a folder in the middle
    // of the path. Checking only the last component would miss it.
    std::filesystem::create_directory_symlink(m_dir / "outside", ws() / "linked");
    std::filesystem::create_symlink("a.png", ws() / "assets" / "alias.png");
    auto asset = [&](const std::string& rel) {
        return "{\"path\":" + ws_arg() + ",\"rel\":" + test::quoted(rel) + "}";
    };
    EXPECT_EQ(error("read_asset", asset("assets/leak.png")), "path leads outside the workspace");
    EXPECT_EQ(error("read_asset", asset("linked/secret.png")), "path leads outside the workspace");
    // The link to a.png gives the content of its target, so links as such are not refused, just
    // those that leave the workspace.
    EXPECT_EQ(ok("read_asset", asset("assets/alias.png")), "\"data:image/png;base64,YWJj\"");
}

TEST_F(PageFiles, replacing_a_file_keeps_its_permissions_and_writes_through_a_link) {
    std::filesystem::create_directories(m_dir / "real");
    write_text(m_dir / "real" / "out.md", "old");
    ::chmod((m_dir / "real" / "out.md").c_str(), 0640);
    std::filesystem::create_symlink(m_dir / "real" / "out.md", m_dir / "link.md");
    EXPECT_EQ(
        ok("write_text_file", "{\"dest\":" + test::quoted((m_dir / "link.md").string()) + ",\"content\":\"new\"}"),
        "null");
    // The link must still be a link, which means the new file took the place of the target and not
    // of the name that was passed in.
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "link.md"));
    EXPECT_EQ(read_text(m_dir / "real" / "out.md"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((m_dir / "real" / "out.md").c_str(), &st), 0);
    // The mode is that of the target: 0640, where a fresh file under a umask of 022 would have
    // 0644.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    // The folder of the target is listed, because a temporary file has to sit on the same file
    // system as the file it replaces by renaming.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir / "real"))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"out.md"}) << "no temporary file stays behind";
}

// Each command replaces a file on a disk too small for the new content: the old file must come
// through whole, and the error is the system's.
TEST_F(PageFiles, a_full_disk_leaves_every_replaced_file_as_it_was) {
    // The disk of 1 MiB has to be in place before anything is created in the workspace, or those
    // files would end up beneath the mount. Where mounting is not possible the test is skipped.
    SmallDisk disk(ws(), 1 << 20);
    FV_SKIP_UNLESS_MOUNTED(disk);
    // Random data hardly compresses, so the zip made from it also exceeds 1 MiB. A repeated letter
    // is enough for the commands that write their content unpacked.
    const std::string big = random_bytes(2 << 20);
    write_text(m_dir / "big.png", big);
    // The source workspace lies outside the small disk, so that writing the zip is what runs out
    // of space.
    std::filesystem::path source_ws = m_dir / "source";
    std::filesystem::create_directories(source_ws / "pages");
    write_text(source_ws / "pages" / "big.json", big);

    std::filesystem::create_directories(ws() / "assets");
    std::filesystem::create_directories(ws() / "export");
    std::filesystem::create_directories(ws() / "pages");
    const std::string old = "old content";
    write_text(ws() / "text.md", old);
    write_text(ws() / "assets" / "c.png", old);
    write_text(ws() / "export" / "Guide.md", old);
    write_text(ws() / "pages" / "p.json", old);
    write_text(ws() / "backup.zip", old);

    struct Case {
        const char* command;
        std::string body;
        // The existing file that the command tries to overwrite, on the small disk in each case.
        std::filesystem::path replaced;
    };
    const Case cases[] = {
        {"write_text_file",
         "{\"dest\":" + test::quoted((ws() / "text.md").string()) +
             ",\"content\":" + test::quoted(std::string(2 << 20, 'x')) + "}",
         ws() / "text.md"},
        {"import_cover",
         "{\"path\":" + ws_arg() + ",\"dest\":\"assets/c.png\",\"src\":" + test::quoted((m_dir / "big.png").string()) +
             "}",
         ws() / "assets" / "c.png"},
        {"export_tree",
         "{\"dir\":" + test::quoted((ws() / "export").string()) +
             ",\"files\":[{\"rel_path\":\"Guide.md\",\"content\":" + test::quoted(std::string(2 << 20, 'x')) + "}]}",
         ws() / "export" / "Guide.md"},
        {"save_page", save_body("p", "P", "", {}, std::string(2 << 20, 'x')), ws() / "pages" / "p.json"},
        {"export_workspace",
         "{\"path\":" + test::quoted(source_ws.string()) + ",\"dest\":" + test::quoted((ws() / "backup.zip").string()) +
             ",\"includeHistory\":false}",
         ws() / "backup.zip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error(c.command, c.body), "No space left on device") << c.command;
        // The old text can survive only if the new content goes to another file first and takes
        // over the name once it is complete. Truncating the old file and writing in place would
        // have destroyed it before the disk was full.
        EXPECT_EQ(read_text(c.replaced), old) << c.command;
        for (const auto& entry : std::filesystem::directory_iterator(c.replaced.parent_path())) {
            // The partial temporary file must be removed on failure. Besides cluttering the
            // folder, it would keep the disk full for the cases that follow.
            EXPECT_FALSE(files::is_temp_name(entry.path().filename().string())) << c.command << ": " << entry.path();
        }
    }
}

}  // namespace
}  // namespace fv::test
