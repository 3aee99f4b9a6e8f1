/*
 * Drives a live server over HTTP through saving, searching, manifest guarding, tree export and raw
 * file reads, so that request decoding, the command and the encoding of the answer are checked
 * together. One server process is shared by the suite, while each test has its own temporary
 * folder and names paths under it in its requests, so pages saved by one test do not show up in
 * another. Request bodies are pieced together as JSON text and many answers are compared as exact
 * bytes, so member order and spacing count.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "server_process.h"
#include "test_support.h"

namespace fv::test {
namespace {

// The store commands through the real folvane-docs-server process and HTTP on loopback.
class StoreOverHttp : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_server = new ServerProcess("store-token"); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    HttpAnswer call(const std::string& command, const std::string& body) const { return s_server->call(command, body); }
    std::string ws() const { return quoted((m_dir / "ws").string()); }

    // Made anew for each test; the `ws` folder inside it does not exist until a command or the
    // test itself creates it.
    TempDir m_dir;
    static ServerProcess* s_server;
};

ServerProcess* StoreOverHttp::s_server = nullptr;

TEST_F(StoreOverHttp, a_saved_page_is_read_back_searched_and_linked) {
    auto save = [&](const std::string& id, const std::string& title, const std::string& text,
                    const std::string& links) {
        // `id` and `links` go in as they are: an id must need no escaping and links must already
        // be JSON array text. Title and text pass through `quoted`.
        return call("save_page", "{\"path\":" + ws() + ",\"id\":\"" + id + "\",\"content\":\"[]\",\"title\":" +
                                     quoted(title) + ",\"text\":" + quoted(text) + ",\"links\":" + links + "}");
    };
    // Page a links to b twice and to itself. The backlinks checks below expect b to list a once
    // and a to list nothing.
    EXPECT_EQ(save("a", "Über Plan", "Alpha text", R"(["b","b","a"])").body, "null");
    EXPECT_EQ(save("b", "Bravo", "other", "[]").status, 200);

    auto page = call("read_page", "{\"path\":" + ws() + ",\"id\":\"a\"}");
    EXPECT_EQ(page.status, 200);
    // The content was sent as a JSON string holding [] and comes back as that string, quotes
    // included, not as an array.
    EXPECT_EQ(page.body, "\"[]\"");

    // ÜBER has to match Über in the title, so case folding reaches past ASCII, and alph has to
    // match Alpha as a prefix. The snippet brackets the whole word found in the text.
    auto hits = call("search_pages", "{\"path\":" + ws() + ",\"query\":\"ÜBER alph\"}");
    EXPECT_EQ(hits.status, 200);
    EXPECT_EQ(hits.content_type, "application/json");
    EXPECT_EQ(hits.body, R"([{"id":"a","title":"Über Plan","snippet":"[Alpha] text"}])");

    EXPECT_EQ(call("backlinks", "{\"path\":" + ws() + ",\"id\":\"b\"}").body,
              R"([{"id":"a","title":"Über Plan","snippet":""}])");
    EXPECT_EQ(call("backlinks", "{\"path\":" + ws() + ",\"id\":\"a\"}").body, "[]");
}

TEST_F(StoreOverHttp, a_manifest_changed_by_another_writer_is_not_overwritten) {
    ASSERT_EQ(call("open_workspace", "{\"path\":" + ws() + "}").status, 200);
    // The answer is already JSON text, so `save` pastes it into the next request without quoting
    // it.
    std::string stamp = call("manifest_stamp", "{\"path\":" + ws() + "}").body;
    auto save = [&](const std::string& stamp_json) {
        return call("save_manifest_if_unchanged",
                    "{\"path\":" + ws() + R"(,"manifest":{"version":1,"pages":[{"id":"a","title":"Mine"}]},)" +
                        "\"stamp\":" + stamp_json + "}");
    };
    auto first = save(stamp);
    ASSERT_EQ(first.status, 200);
    // The first 22 characters end at the colon after "stamp"; the stamp behind it is not fixed.
    // With false the same prefix is 23 long.
    EXPECT_EQ(first.body.substr(0, 22), R"({"saved":true,"stamp":)");
    write_text(m_dir / "ws" / "manifest.json", R"({"version":1,"pages":[{"id":"b","title":"Theirs"}]})");
    auto second = save(stamp);
    EXPECT_EQ(second.body.substr(0, 23), R"({"saved":false,"stamp":)");
    EXPECT_EQ(read_text(m_dir / "ws" / "manifest.json"), R"({"version":1,"pages":[{"id":"b","title":"Theirs"}]})");
}

TEST_F(StoreOverHttp, refusals_come_back_as_plain_text_errors) {
    // Pages live at pages/<id>.json, so this id would lead to manifest.json one folder up if it
    // were simply joined.
    auto bad_id = call("read_page", "{\"path\":" + ws() + ",\"id\":\"../manifest\"}");
    EXPECT_EQ(bad_id.status, 400);
    EXPECT_EQ(bad_id.body, "invalid page id");
    auto bad_path = call("read_asset", "{\"path\":" + ws() + ",\"rel\":\"./assets/a.png\"}");
    EXPECT_EQ(bad_path.status, 400);
    EXPECT_EQ(bad_path.body, "invalid path component");
}

TEST_F(StoreOverHttp, binary_files_travel_as_raw_bytes_and_trees_as_json) {
    // The length 6 is needed: without it the string would end at the zero byte, after four
    // characters.
    write_text(m_dir / "doc.pdf", std::string("%PDF\0\xff", 6));
    auto bytes = call("read_binary_file", "{\"path\":" + quoted((m_dir / "doc.pdf").string()) + "}");
    EXPECT_EQ(bytes.status, 200);
    EXPECT_EQ(bytes.content_type, "application/octet-stream");
    EXPECT_EQ(bytes.body, std::string("%PDF\0\xff", 6));

    std::string out = quoted((m_dir / "out").string());
    // The doubled backslash is JSON for a single one. The export takes it as a folder separator,
    // so the tree read back has Setup.md inside Guide.
    auto exported =
        call("export_tree", "{\"dir\":" + out + R"(,"files":[{"rel_path":"Guide\\Setup.md","content":"# Setup"}]})");
    EXPECT_EQ(exported.body, "null");
    EXPECT_EQ(call("read_md_tree", "{\"dir\":" + out + "}").body,
              R"([{"name":"Guide","is_dir":true,"kind":"md","content":"","children":[)"
              R"({"name":"Setup.md","is_dir":false,"kind":"md","content":"# Setup","children":[]}]}])");
}

// Commands run one at a time: a read that blocked on a pipe would hold up every save behind it.
TEST_F(StoreOverHttp, a_pipe_in_place_of_a_page_is_refused_and_later_commands_are_answered) {
    std::filesystem::create_directories(m_dir / "ws" / "pages");
    ASSERT_EQ(::mkfifo((m_dir / "ws" / "pages" / "fifo.json").c_str(), 0600), 0);
    auto read = call("read_page", "{\"path\":" + ws() + ",\"id\":\"fifo\"}");
    EXPECT_EQ(read.status, 400);
    EXPECT_EQ(read.body, "not a regular file");
    // This device never reaches an end, so reading it to the end would not return.
    auto binary = call("read_binary_file", "{\"path\":\"/dev/zero\"}");
    EXPECT_EQ(binary.status, 400);
    EXPECT_EQ(binary.body, "not a regular file");
    EXPECT_EQ(
        call("save_page", "{\"path\":" + ws() + R"(,"id":"a","content":"[]","title":"A","text":"","links":[]})").body,
        "null");
}

}  // namespace
}  // namespace fv::test
