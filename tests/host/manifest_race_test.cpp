#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "racing_writer.h"
#include "server_process.h"
#include "test_support.h"

namespace fv::test {
namespace {

// Two server processes on one workspace add nodes to its manifest as fast as they can, each through
// stamp, read and guarded save, as two windows on one folder would. A save that was kept must be in
// the file at the end, and no two saves may both be kept on the same stamp: the second one was
// based on a manifest that no longer existed.
TEST(ManifestRace, two_server_processes_saving_on_stamps_lose_no_acknowledged_node) {
    constexpr int kAttemptsEach = 600;
    constexpr auto kLongest = std::chrono::seconds(8);
    TempDir dir;
    const std::string ws = (dir / "ws").string();
    ServerProcess first("race-token");
    ServerProcess second("race-token");
    ASSERT_EQ(first.call("open_workspace", "{\"path\":" + test::quoted(ws) + "}").status, 200);

    RacingWriter writers[] = {RacingWriter(first, ws), RacingWriter(second, ws)};
    const auto deadline = std::chrono::steady_clock::now() + kLongest;
    auto run = [&](int which) {
        for (int n = 0; n < kAttemptsEach && std::chrono::steady_clock::now() < deadline; ++n) {
            writers[which].try_add("w" + std::to_string(which) + "-" + std::to_string(n));
        }
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    a.join();
    b.join();

    std::vector<std::string> in_file = manifest_ids(read_text(dir / "ws" / "manifest.json"));
    std::set<std::string> present(in_file.begin(), in_file.end());
    std::set<std::string> bases;
    std::set<std::string> stamps;
    int kept = 0;
    int lost = 0;
    int shared_base = 0;
    int shared_stamp = 0;
    for (const auto& writer : writers) {
        for (const auto& save : writer.kept()) {
            ++kept;
            if (!present.contains(save.id)) ++lost;
            if (!bases.insert(save.base).second) ++shared_base;
            if (!stamps.insert(save.stamp).second) ++shared_stamp;
        }
    }
    std::printf(
        "kept saves: %d, refused: %d, lost nodes: %d, kept twice on one stamp: %d, one stamp answered twice: %d\n",
        kept, writers[0].refused() + writers[1].refused(), lost, shared_base, shared_stamp);
    EXPECT_GT(std::min(writers[0].kept().size(), writers[1].kept().size()), 0u) << "both writers got through";
    EXPECT_EQ(lost, 0) << "acknowledged nodes missing from the file";
    EXPECT_EQ(shared_base, 0) << "two saves kept on the same stamp";
    EXPECT_EQ(shared_stamp, 0) << "two different writes answered with one stamp";
    EXPECT_EQ(in_file.size(), static_cast<size_t>(kept)) << "every node in the file was acknowledged once";
}

}  // namespace
}  // namespace fv::test
