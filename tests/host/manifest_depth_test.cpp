/*
 * Tests the nesting limit of page trees at exactly `kMaxTreeDepth` levels and at one more. The
 * texts are generated by `nested_node` and `nested_manifest`, then sent through opening and
 * saving, first by way of the command table and then through a running server process. Trees at
 * the limit must come back unchanged, character for character. Deeper ones must be refused with
 * the limit in the message, and a refused save must leave the manifest file as it was.
 */
#include <gtest/gtest.h>

#include "server_process.h"
#include "store_fixture.h"
#include "test_support.h"
#include "workspace/manifest.h"

namespace fv::test {
namespace {

// A page holding one page, and so on, `levels` deep (at least 1), compact as the host writes it.
std::string nested_node(size_t levels) {
    // Two levels give p0 with `"children":[` around p1, whose children are `[]`. The opening
    // bracket is written before each node but the first, so the last closing step adds `}` without
    // a bracket.
    std::string text;
    for (size_t i = 0; i < levels; ++i) {
        if (i > 0) text += "[";
        text += R"({"id":"p)" + std::to_string(i) + R"(","title":"T","kind":"page","children":)";
    }
    text += "[]";
    for (size_t i = 0; i < levels; ++i) text += i + 1 < levels ? "}]" : "}";
    return text;
}

std::string nested_manifest(size_t levels) {
    return R"({"version":1,"pages":[)" + nested_node(levels) + "]}";
}

// Where the node one level too deep starts in nested_manifest(kMaxTreeDepth + 1).
std::string too_deep_error() {
    std::string text = nested_manifest(workspace::kMaxTreeDepth + 1);
    // Ids count from 0, so the node named after the limit is the first one beyond it.
    size_t at = text.find(R"({"id":"p)" + std::to_string(workspace::kMaxTreeDepth) + "\"");
    // `find` counts from 0 and columns from 1, and the manifest is a single line, so the offset
    // plus one is the column. The limit is spelled out as 1000 in the message, while the position
    // follows the constant.
    return "page tree deeper than 1000 levels at line 1 column " + std::to_string(at + 1);
}

class DeepTrees : public StoreTest {};

TEST_F(DeepTrees, a_thousand_levels_open_save_and_open_again_through_the_command_table) {
    // The manifest is written straight to disk before any command runs, so the folder has to exist
    // first.
    std::filesystem::create_directories(ws());
    const std::string deep = nested_manifest(workspace::kMaxTreeDepth);
    write_text(ws() / "manifest.json", deep);

    EXPECT_EQ(ok("open_workspace", "{\"path\":" + ws_arg() + "}"), deep);
    EXPECT_EQ(ok("save_manifest", "{\"path\":" + ws_arg() + ",\"manifest\":" + deep + "}"), "null");
    auto written = workspace::parse_manifest(read_text(ws() / "manifest.json"));
    ASSERT_TRUE(written) << written.error();
    // The saved file is parsed and written compactly again before comparing, so this check does
    // not depend on its layout on disk.
    EXPECT_EQ(workspace::manifest_to_compact_json(*written), deep);
    EXPECT_EQ(ok("open_workspace", "{\"path\":" + ws_arg() + "}"), deep);
}

TEST_F(DeepTrees, one_level_more_is_refused_with_the_limit_and_the_place_and_nothing_is_written) {
    ASSERT_EQ(ok("open_workspace", "{\"path\":" + ws_arg() + "}"), R"({"version":1,"pages":[]})");
    const std::string before = read_text(ws() / "manifest.json");
    const std::string too_deep = nested_manifest(workspace::kMaxTreeDepth + 1);

    std::string body = "{\"path\":" + ws_arg() + ",\"manifest\":" + too_deep + "}";
    // `rfind` with position 0 matches only at the start, so 0 means that the message begins with
    // this text. The column is left open here.
    EXPECT_EQ(error("save_manifest", body)
                  .rfind("invalid args `manifest` for command `save_manifest`: page tree "
                         "deeper than 1000 levels at line 1 column ",
                         0),
              0u);
    EXPECT_EQ(read_text(ws() / "manifest.json"), before);

    // Placing the file directly goes around the refused save, so opening has to enforce the limit
    // by itself, here with the exact column.
    write_text(ws() / "manifest.json", too_deep);
    EXPECT_EQ(error("open_workspace", "{\"path\":" + ws_arg() + "}"), too_deep_error());

    // A node in the bin counts its levels from the top as well.
    std::string trash = R"({"version":1,"pages":[],"trash":[{"node":)" + nested_node(workspace::kMaxTreeDepth + 1) +
                        R"(,"index":0,"deletedAt":1}]})";
    EXPECT_NE(error("save_manifest", "{\"path\":" + ws_arg() + ",\"manifest\":" + trash + "}")
                  .find("page tree deeper than 1000 levels"),
              std::string::npos);
    std::string trash_ok = R"({"version":1,"pages":[],"trash":[{"node":)" + nested_node(workspace::kMaxTreeDepth) +
                           R"(,"parentId":null,"index":0,"deletedAt":1}]})";
    // The bin entry around the node does not count as a level: a node with exactly the limit is
    // still accepted.
    EXPECT_EQ(ok("save_manifest", "{\"path\":" + ws_arg() + ",\"manifest\":" + trash_ok + "}"), "null");
}

TEST(DeepTreesOverServer, the_server_takes_and_gives_back_a_thousand_levels_and_refuses_one_more) {
    ServerProcess server;
    TempDir dir;
    std::string path = quoted((dir / "ws").string());
    // The test never creates this folder itself; opening it comes before the first save.
    ASSERT_EQ(server.call("open_workspace", "{\"path\":" + path + "}").status, 200);
    const std::string deep = nested_manifest(workspace::kMaxTreeDepth);

    auto saved = server.call("save_manifest", "{\"path\":" + path + ",\"manifest\":" + deep + "}");
    EXPECT_EQ(saved.status, 200) << saved.body;
    auto opened = server.call("open_workspace", "{\"path\":" + path + "}");
    EXPECT_EQ(opened.status, 200);
    EXPECT_EQ(opened.body, deep);

    auto refused = server.call(
        "save_manifest", "{\"path\":" + path + ",\"manifest\":" + nested_manifest(workspace::kMaxTreeDepth + 1) + "}");
    // Over the server the refusal arrives as status 400 with the message in the body, rather than
    // as a dropped connection.
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("page tree deeper than 1000 levels at line 1 column "), std::string::npos)
        << refused.body;
}

}  // namespace
}  // namespace fv::test
