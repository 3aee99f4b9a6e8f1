/*
 * Runs the workspace archive commands through a separate server process and checks both the
 * answers and what lies on disk afterwards. The first test exports a workspace, imports it under
 * another parent and then offers a file that is no Zip archive. The second kills the server with
 * SIGKILL during a large import, starts another on the same folders and imports the same archive
 * twice more. Its steps build on each other through the disk: the folder left by the killed import
 * and the names taken so far decide what the later imports must answer.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "archive_test_support.h"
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

    auto exported =
        server.call("export_workspace", R"({"path":)" + fv::test::quoted((dir / "ws").string()) + R"(,"dest":)" +
                                            fv::test::quoted(zip) + R"(,"includeHistory":false})");
    EXPECT_EQ(exported.status, 200);
    EXPECT_EQ(exported.body, "null");

    // A parent apart from the original leaves the name free, so the import can take plain "ws".
    std::filesystem::create_directories(dir / "restored");
    auto imported = server.call("import_workspace", R"({"zipPath":)" + fv::test::quoted(zip) + R"(,"parent":)" +
                                                        fv::test::quoted((dir / "restored").string()) + "}");
    EXPECT_EQ(imported.status, 200);
    EXPECT_EQ(imported.body, fv::test::quoted((dir / "restored" / "ws").string()));
    EXPECT_EQ(read_text(dir / "restored" / "ws" / "pages" / "p.json"), R"({"type":"doc"})");
    EXPECT_EQ(read_text(dir / "restored" / "ws" / "manifest.json"), read_text(dir / "ws" / "manifest.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "restored" / "ws" / ".fvindex.db"));

    // A JSON file stands where the archive should be. Only the start of the message is compared,
    // as the rest may vary with the cause.
    auto refused =
        server.call("import_workspace", R"({"zipPath":)" + fv::test::quoted((dir / "ws" / "manifest.json").string()) +
                                            R"(,"parent":)" + fv::test::quoted((dir / "restored").string()) + "}");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body.rfind("invalid Zip archive: ", 0), 0u) << refused.body;
    // An import is named after its archive without the extension, so manifest.json would have
    // become "manifest".
    EXPECT_FALSE(std::filesystem::exists(dir / "restored" / "manifest"));
}

// Counts direct entries, subfolders included. A folder that does not exist counts as 0 instead of
// throwing, which lets the polling loop below ask for "pages" before the import has made it.
size_t files_in(const std::filesystem::path& folder) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        ++n;
    }
    return n;
}

// The server is killed while it unpacks a large archive: nothing may be left under the name the
// user looks for, and the next import of the same archive takes that plain name.
TEST(ArchiveOverServer, an_import_killed_half_way_leaves_no_partial_workspace_and_the_next_takes_the_plain_name) {
    constexpr size_t kEntries = 128;
    TempDir dir;
    std::filesystem::path zip = dir / "Big.zip";
    // Stored entries that do not compress: about 128 MiB to write, long enough for the kill to land
    // half way.
    auto made = run_python(R"(
import sys, zipfile, os
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    for i in range(int(sys.argv[2])):
        z.writestr('pages/p%04d.json' % i, os.urandom(1 << 20))
)",
                           {zip.string(), std::to_string(kEntries)});
    ASSERT_EQ(made.status, 0) << made.output;
    std::filesystem::path into = dir / "into";
    std::filesystem::create_directories(into);
    const std::string body =
        R"({"zipPath":)" + fv::test::quoted(zip.string()) + R"(,"parent":)" + fv::test::quoted(into.string()) + "}";

    // Declared outside the block because the checks after the first server's end still need the
    // path.
    std::filesystem::path unpacking;
    {
        ServerProcess server;
        // The call blocks until the server answers, so it needs its own thread. An exception that
        // left the thread function would end the whole test process.
        std::thread import([&] {
            try {
                server.call("import_workspace", body);
            } catch (const std::runtime_error&) {
                // the connection dies with the server
            }
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (unpacking.empty() && std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            for (auto it = std::filesystem::directory_iterator(into, ec);
                 !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
                // Four of the 128 pages on disk show that unpacking has really begun, with most of
                // the work still ahead.
                if (it->path().filename().string().starts_with(".Big.unpacking-") &&
                    files_in(it->path() / "pages") >= 4) {
                    unpacking = it->path();
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(server.pid(), SIGKILL);
        import.join();
        // Checked only after the join: returning from the test with a joinable thread would
        // terminate the process.
        ASSERT_FALSE(unpacking.empty()) << "the import was never seen under way";
    }
    EXPECT_FALSE(std::filesystem::exists(into / "Big"));
    EXPECT_LT(files_in(unpacking / "pages"), kEntries) << "the kill came after the last entry";

    ServerProcess server;
    auto again = server.call("import_workspace", body);
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.body, fv::test::quoted((into / "Big").string()));
    EXPECT_EQ(files_in(into / "Big" / "pages"), kEntries);

    // The killed import's folder stays while it could still be a running import's; once it has
    // not changed for a minute, the next import clears it away.
    EXPECT_TRUE(std::filesystem::exists(unpacking));
    // Access and modification time both go back 120 seconds, well past the minute, so the test
    // need not wait.
    struct timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, unpacking.c_str(), times, 0), 0);
    auto third = server.call("import_workspace", body);
    EXPECT_EQ(third.status, 200) << third.body;
    // "Big" belongs to the second import by now, so this one gets the first numbered name.
    EXPECT_EQ(third.body, fv::test::quoted((into / "Big-1").string()));
    EXPECT_FALSE(std::filesystem::exists(unpacking));
    EXPECT_EQ(files_in(into), 2u) << "Big, Big-1 and nothing else";
}

}  // namespace
}  // namespace fv::test
