/*
 * Drives a workspace through export and import by calls to a server process, then compares the
 * restored files with the originals on disk. The steps depend on each other: opening the workspace
 * creates the manifest that is compared later, and the export makes the archive that the import
 * reads. A last import of a file that is no archive checks the error answer.
 */
#include <gtest/gtest.h>

#include "server_process.h"
#include "test_support.h"

namespace fv::test {
namespace {

TEST(ArchiveOverServer, a_workspace_exported_and_imported_through_folvane_docs_server_comes_back_whole) {
    ServerProcess server;
    TempDir dir;
    ASSERT_EQ(server.call("open_workspace", R"({"path":)" + fv::test::quoted((dir / "ws").string()) + "}").status, 200);
    write_text(dir / "ws" / "pages" / "p.json", R"({"type":"doc"})");
    std::string zip = (dir / "ws.zip").string();

    auto exported = server.call("export_workspace", R"({"path":)" + fv::test::quoted((dir / "ws").string()) +
                                                        R"(,"dest":)" + fv::test::quoted(zip) + "}");
    EXPECT_EQ(exported.status, 200);
    EXPECT_EQ(exported.body, "null");

    std::filesystem::create_directories(dir / "restored");
    auto imported = server.call("import_workspace", R"({"zipPath":)" + fv::test::quoted(zip) + R"(,"parent":)" +
                                                        fv::test::quoted((dir / "restored").string()) + "}");
    EXPECT_EQ(imported.status, 200);
    // The answer is a JSON string, hence the quoted path. The folder is called "ws" after the stem
    // of ws.zip.
    EXPECT_EQ(imported.body, fv::test::quoted((dir / "restored" / "ws").string()));
    EXPECT_EQ(read_text(dir / "restored" / "ws" / "pages" / "p.json"), R"({"type":"doc"})");
    EXPECT_EQ(read_text(dir / "restored" / "ws" / "manifest.json"), read_text(dir / "ws" / "manifest.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "restored" / "ws" / ".fvindex.db"));

    // The manifest exists and is readable, so the refusal comes from its content and not from a
    // missing file. Its stem would name the new folder "manifest", which is why that path must be
    // absent afterwards.
    auto refused =
        server.call("import_workspace", R"({"zipPath":)" + fv::test::quoted((dir / "ws" / "manifest.json").string()) +
                                            R"(,"parent":)" + fv::test::quoted((dir / "restored").string()) + "}");
    EXPECT_EQ(refused.status, 400);
    // Searching backwards from position 0 can match just the start of the text, so the detail
    // after the prefix may vary.
    EXPECT_EQ(refused.body.rfind("invalid Zip archive: ", 0), 0u) << refused.body;
    EXPECT_FALSE(std::filesystem::exists(dir / "restored" / "manifest"));
}

}  // namespace
}  // namespace fv::test
