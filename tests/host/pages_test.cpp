#include <sys/stat.h>

#include "store_fixture.h"
#include "workspace/assets.h"
#include "workspace/paths.h"

namespace fv::test {
namespace {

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
        const char* joined_or_error;
    };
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
        auto joined = workspace::join_relative(base, rel);
        ASSERT_FALSE(joined);
        EXPECT_EQ(joined.error(), "invalid path component");
    }
}

TEST(MimeType, comes_from_the_extension_in_any_case) {
    struct Case {
        const char* name;
        const char* mime;
    };
    const Case cases[] = {
        {"assets/a.png", "image/png"},
        {"assets/Cover.JPG", "image/jpeg"},
        {"x.jpeg", "image/jpeg"},
        {"x.Gif", "image/gif"},
        {"x.webp", "image/webp"},
        {"x.SVG", "image/svg+xml"},
        {"assets/noext", "image/png"},
        {".png", "image/png"},
        {"assets/x.bmp", "application/octet-stream"},
        {"x.png.txt", "application/octet-stream"},
        {"x.", "application/octet-stream"},
        {"dir.jpg/noext", "image/png"},
    };
    for (const auto& c : cases) EXPECT_EQ(workspace::mime_type_for(c.name), c.mime) << c.name;
}

using PageFiles = StoreTest;

TEST_F(PageFiles, invalid_ids_are_refused_before_the_disk_is_touched) {
    for (const char* id : {"../manifest", "", "a_b", "a.b", "é"}) {
        std::string args = "{\"path\":" + ws_arg() + ",\"id\":" + test::quoted(id) + "}";
        EXPECT_EQ(error("read_page", args), "invalid page id") << id;
        EXPECT_EQ(error("delete_page", args), "invalid page id") << id;
        EXPECT_EQ(error("save_page", save_body(id, "t", "x", {})), "invalid page id") << id;
    }
    EXPECT_FALSE(std::filesystem::exists(ws()));
}

TEST_F(PageFiles, a_saved_page_reads_back_byte_for_byte) {
    const std::string content = R"([{"id":"b1","type":"paragraph","content":[{"type":"text","text":"Grüße \"x\""}]}])";
    EXPECT_EQ(ok("save_page", save_body("p-1", "Title", "Grüße", {}, content)), "null");
    EXPECT_EQ(read_text(ws() / "pages" / "p-1.json"), content);
    EXPECT_EQ(ok("read_page", "{\"path\":" + ws_arg() + ",\"id\":\"p-1\"}"), test::quoted(content));
    EXPECT_EQ(ok("save_page", save_body("p-1", "Title", "", {}, "")), "null");
    EXPECT_EQ(ok("read_page", "{\"path\":" + ws_arg() + ",\"id\":\"p-1\"}"), "\"\"");
    // Written through a temporary file: nothing but the page is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ws() / "pages"))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"p-1.json"}));
}

TEST_F(PageFiles, a_page_without_a_file_reads_as_empty_and_creates_nothing) {
    EXPECT_EQ(ok("read_page", "{\"path\":" + ws_arg() + ",\"id\":\"nope\"}"), "\"\"");
    EXPECT_FALSE(std::filesystem::exists(ws()));
}

TEST_F(PageFiles, a_page_file_that_is_not_utf8_is_an_error) {
    std::filesystem::create_directories(ws() / "pages");
    write_text(ws() / "pages" / "bad.json", "\xff\xfe");
    EXPECT_EQ(error("read_page", "{\"path\":" + ws_arg() + ",\"id\":\"bad\"}"), "stream did not contain valid UTF-8");
}

TEST_F(PageFiles, saving_recreates_a_deleted_pages_folder) {
    save("a", "A", "");
    std::filesystem::remove_all(ws() / "pages");
    save("a", "A", "");
    EXPECT_TRUE(std::filesystem::exists(ws() / "pages" / "a.json"));
}

TEST_F(PageFiles, a_page_that_cannot_be_written_is_reported_and_not_indexed) {
    std::filesystem::create_directories(ws() / "pages" / "d.json");  // a folder where the file should go
    EXPECT_EQ(error("save_page", save_body("d", "Dee", "words", {})), "Is a directory");
    EXPECT_EQ(search("words"), "[]");
}

TEST_F(PageFiles, deleting_removes_the_file_and_tolerates_a_page_never_saved) {
    save("a", "Alpha", "words", {"b"});
    std::string args = "{\"path\":" + ws_arg() + ",\"id\":\"a\"}";
    EXPECT_EQ(ok("delete_page", args), "null");
    EXPECT_FALSE(std::filesystem::exists(ws() / "pages" / "a.json"));
    EXPECT_EQ(search("words"), "[]");
    EXPECT_EQ(ok("delete_page", args), "null");
    save("c", "Cee", "", {"never"});
    EXPECT_EQ(ok("delete_page", "{\"path\":" + ws_arg() + ",\"id\":\"never\"}"), "null");
    EXPECT_EQ(backlinks("never"), "[]") << "links to a page never saved go with it";
}

TEST_F(PageFiles, assets_read_as_data_urls_and_refuse_paths_outside) {
    std::filesystem::create_directories(ws() / "assets");
    write_text(ws() / "assets" / "Cover.JPG", "abc");
    write_text(ws() / "assets" / "noext", "ab");
    write_text(ws() / "assets" / "x.bmp", "a");
    auto asset = [&](const std::string& rel) {
        return "{\"path\":" + ws_arg() + ",\"rel\":" + test::quoted(rel) + "}";
    };
    EXPECT_EQ(ok("read_asset", asset("assets/Cover.JPG")), "\"data:image/jpeg;base64,YWJj\"");
    EXPECT_EQ(ok("read_asset", asset("assets/./noext")), "\"data:image/png;base64,YWI=\"");
    EXPECT_EQ(ok("read_asset", asset("assets//x.bmp")), "\"data:application/octet-stream;base64,YQ==\"");
    EXPECT_EQ(error("read_asset", asset("../cover.png")), "invalid path component");
    EXPECT_EQ(error("read_asset", asset("./assets/noext")), "invalid path component");
    EXPECT_EQ(error("read_asset", asset("/tmp/x.png")), "absolute paths are not allowed");
    EXPECT_EQ(error("read_asset", asset("assets/missing.png")), "No such file or directory");
}

TEST_F(PageFiles, a_cover_is_copied_into_a_new_assets_folder) {
    std::filesystem::create_directories(ws());
    write_text(m_dir / "photo.png", std::string("\x89PNG\0\x01", 6));
    auto cover = [&](const std::string& dest, const std::string& src) {
        return "{\"path\":" + ws_arg() + ",\"dest\":" + test::quoted(dest) + ",\"src\":" + test::quoted(src) + "}";
    };
    std::string src = (m_dir / "photo.png").string();
    EXPECT_EQ(ok("import_cover", cover("assets/p-1234abcd.png", src)), "\"assets/p-1234abcd.png\"");
    EXPECT_EQ(read_text(ws() / "assets" / "p-1234abcd.png"), std::string("\x89PNG\0\x01", 6));
    write_text(m_dir / "photo.png", "second");
    EXPECT_EQ(ok("import_cover", cover("assets/p-1234abcd.png", src)), "\"assets/p-1234abcd.png\"");
    EXPECT_EQ(read_text(ws() / "assets" / "p-1234abcd.png"), "second") << "an existing target is replaced";
    EXPECT_EQ(error("import_cover", cover("../evil.png", src)), "invalid path component");
    EXPECT_EQ(error("import_cover", cover("/evil.png", src)), "absolute paths are not allowed");
    EXPECT_EQ(error("import_cover", cover("assets/x.png", (m_dir / "missing.png").string())),
              "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "evil.png"));
}

TEST_F(PageFiles, plain_files_are_read_and_written_anywhere) {
    std::string dest = (m_dir / "out" / "deeper" / "Guide.md").string();
    EXPECT_EQ(ok("write_text_file", "{\"dest\":" + test::quoted(dest) + ",\"content\":\"# Guide\\n\"}"), "null");
    EXPECT_EQ(read_text(dest), "# Guide\n");
    EXPECT_EQ(ok("read_text_file", "{\"path\":" + test::quoted(dest) + "}"), "\"# Guide\\n\"");

    write_text(m_dir / "bytes.bin", std::string("\0\xff\x01", 3));
    write_text(m_dir / "empty.bin", "");
    auto bytes = call("read_binary_file", "{\"path\":" + test::quoted((m_dir / "bytes.bin").string()) + "}");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->kind, commands::Reply::Kind::Bytes);
    EXPECT_EQ(bytes->body, std::string("\0\xff\x01", 3));
    auto empty = call("read_binary_file", "{\"path\":" + test::quoted((m_dir / "empty.bin").string()) + "}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->body, "");

    EXPECT_EQ(error("read_text_file", "{\"path\":" + test::quoted((m_dir / "bytes.bin").string()) + "}"),
              "stream did not contain valid UTF-8");
    EXPECT_EQ(error("read_text_file", "{\"path\":" + test::quoted((m_dir / "none.md").string()) + "}"),
              "No such file or directory");
    EXPECT_EQ(error("read_binary_file", "{\"path\":" + test::quoted(m_dir.path().string()) + "}"), "Is a directory");
}

}  // namespace
}  // namespace fv::test
