#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "common/files.h"
#include "racing_writer.h"
#include "server_process.h"
#include "test_support.h"
#include "workspace/manifest.h"

namespace fv::test {
namespace {

// The server is killed at random moments while it saves pages and manifests; after each restart
// every file must hold either the last content the server acknowledged or the one it was writing
// when it died, never a mix or a cut-off. FV_KILL_SOAK_KILLS sets the number of kills of each test
// (100 and 40 unless given).
int kills_wanted(int otherwise) {
    const char* text = std::getenv("FV_KILL_SOAK_KILLS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : otherwise;
}

size_t temp_files_in(const std::filesystem::path& ws) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ws)) {
        if (files::is_temp_name(entry.path().filename().string())) ++count;
    }
    return count;
}

// What a file may hold after a kill: the acknowledged content, or the one in flight.
struct Expected {
    std::optional<std::string> committed;  // nothing: the file was never written
    std::optional<std::string> pending;

    bool allows(const std::optional<std::string>& actual) const {
        // The test for a pending value is needed because two empty optionals compare equal:
        // without it a committed file that vanished would pass whenever no save was in flight.
        return actual == committed || (pending && actual == pending);
    }
    void acknowledge() {
        committed = pending;
        pending.reset();
    }
};

std::optional<std::string> file_text(const std::filesystem::path& path) {
    // A missing file is kept apart from an empty one; an empty file would be a cut-off write.
    if (!std::filesystem::exists(path)) return std::nullopt;
    return read_text(path);
}

workspace::Manifest manifest_for(uint64_t generation, size_t nodes) {
    workspace::Manifest manifest;
    for (size_t i = 0; i < nodes; ++i) {
        // The generation is in each title and the titles vary in length, so a mix of two saves
        // cannot equal either.
        manifest.pages.push_back(
            {"p" + std::to_string(i), "Generation " + std::to_string(generation) + " " + std::string(i % 50, 'x')});
    }
    return manifest;
}

TEST(KillSoak, every_page_and_manifest_is_old_or_new_after_each_kill) {
    const int wanted = kills_wanted(100);
    TempDir dir;
    const std::filesystem::path ws = dir / "ws";
    const std::string ws_arg = test::quoted(ws.string());
    constexpr int kPages = 4;
    std::mt19937_64 rng{std::random_device{}()};
    auto uniform = [&](uint64_t low, uint64_t high) { return std::uniform_int_distribution<uint64_t>(low, high)(rng); };

    std::vector<Expected> pages(kPages);
    Expected manifest;
    uint64_t generation = 0;
    int killed_mid_request = 0;
    int torn = 0;

    for (int kill = 0; kill < wanted; ++kill) {
        auto server = std::make_unique<ServerProcess>("soak-token");
        std::thread killer([pid = server->pid(), delay = uniform(0, 100000)] {
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            ::kill(pid, SIGKILL);
        });
        bool in_flight = false;
        try {
            // Opening writes the default manifest when there is none yet.
            if (!manifest.committed) manifest.pending = workspace::manifest_to_pretty_json(workspace::Manifest{});
            auto opened = server->call("open_workspace", "{\"path\":" + ws_arg + "}");
            ASSERT_EQ(opened.status, 200) << opened.body;
            if (manifest.pending) manifest.acknowledge();
            for (;;) {
                ++generation;
                int which = static_cast<int>(uniform(0, kPages));
                Expected& target = which == kPages ? manifest : pages[which];
                std::string command;
                std::string body;
                if (which == kPages) {
                    auto next = manifest_for(generation, uniform(1, 400));
                    target.pending = workspace::manifest_to_pretty_json(next);
                    command = "save_manifest";
                    body = "{\"path\":" + ws_arg + ",\"manifest\":" + workspace::manifest_to_compact_json(next) + "}";
                } else {
                    target.pending = "[\"" + std::to_string(generation) + "\"," +
                                     test::quoted(std::string(uniform(1, 200000), 'a' + generation % 26)) + "]";
                    command = "save_page";
                    body = "{\"path\":" + ws_arg + ",\"id\":\"p" + std::to_string(which) +
                           "\",\"content\":" + test::quoted(*target.pending) +
                           ",\"title\":\"t\",\"text\":\"words\",\"links\":[]}";
                }
                in_flight = true;
                auto answer = server->call(command, body);
                in_flight = false;
                ASSERT_EQ(answer.status, 200) << command << ": " << answer.body;
                target.acknowledge();
            }
        } catch (const std::runtime_error&) {
            // The connection died with the server.
        }
        killer.join();
        server.reset();
        if (in_flight) ++killed_mid_request;

        for (int i = 0; i < kPages; ++i) {
            auto actual = file_text(ws / "pages" / ("p" + std::to_string(i) + ".json"));
            if (!pages[i].allows(actual)) ++torn;
            EXPECT_TRUE(pages[i].allows(actual)) << "page p" << i << " after kill " << kill;
            pages[i].committed = actual;
            pages[i].pending.reset();
        }
        auto actual = file_text(ws / "manifest.json");
        if (!manifest.allows(actual)) ++torn;
        EXPECT_TRUE(manifest.allows(actual)) << "manifest after kill " << kill;
        manifest.committed = actual;
        manifest.pending.reset();
        if (torn > 0) break;
    }
    size_t temp_files = temp_files_in(ws);
    std::printf("kills: %d, of them during a save: %d, torn files: %d, saves: %llu, temporary files left: %zu\n",
                wanted, killed_mid_request, torn, static_cast<unsigned long long>(generation), temp_files);
}

// Two servers add nodes to one manifest through guarded saves, as two windows on one folder do, and
// each is killed at a random moment, maybe while it holds the workspace's lock or is renaming the
// manifest into place. After every round the manifest must still parse and hold every node that
// either server acknowledged in this round or any before; the survivor must never wait on a lock
// its killed rival held.
TEST(KillSoak, two_writers_racing_lose_no_acknowledged_node_across_kills) {
    const int wanted = kills_wanted(40);
    TempDir dir;
    const std::string ws = (dir / "ws").string();
    std::mt19937_64 rng{std::random_device{}()};
    std::set<std::string> acknowledged;
    int kills = 0;
    int kept = 0;
    int refused = 0;
    int torn = 0;
    int lost = 0;

    for (int round = 0; kills < wanted; ++round) {
        ServerProcess first("soak-token");
        ServerProcess second("soak-token");
        RacingWriter writers[] = {RacingWriter(first, ws), RacingWriter(second, ws)};
        std::vector<std::thread> threads;
        for (int which = 0; which < 2; ++which) {
            pid_t pid = which == 0 ? first.pid() : second.pid();
            uint64_t delay = std::uniform_int_distribution<uint64_t>(0, 100000)(rng);
            threads.emplace_back([pid, delay] {
                std::this_thread::sleep_for(std::chrono::microseconds(delay));
                ::kill(pid, SIGKILL);
            });
            threads.emplace_back([&, which, round] {
                try {
                    for (int n = 0;; ++n) {
                        writers[which].try_add("r" + std::to_string(round) + "-w" + std::to_string(which) + "-" +
                                               std::to_string(n));
                    }
                } catch (const std::runtime_error&) {
                    // The connection died with the server.
                } catch (const std::logic_error& e) {
                    ADD_FAILURE() << "round " << round << ", writer " << which << ": " << e.what();
                }
            });
        }
        for (auto& thread : threads) thread.join();
        kills += 2;

        for (const auto& writer : writers) {
            refused += writer.refused();
            for (const auto& save : writer.kept()) {
                ++kept;
                acknowledged.insert(save.id);
            }
        }
        if (!std::filesystem::exists(dir / "ws" / "manifest.json")) continue;  // killed before the first open
        std::set<std::string> present;
        try {
            auto ids = manifest_ids(read_text(dir / "ws" / "manifest.json"));
            present.insert(ids.begin(), ids.end());
        } catch (const std::logic_error& e) {
            ++torn;
            ADD_FAILURE() << "manifest after round " << round << ": " << e.what();
            break;
        }
        for (const auto& id : acknowledged) {
            if (present.contains(id)) continue;
            ++lost;
            ADD_FAILURE() << "node " << id << " acknowledged but missing after round " << round;
        }
        if (lost > 0) break;
    }
    std::printf(
        "kills: %d, acknowledged saves: %d, refused: %d, torn manifests: %d, lost nodes: %d, "
        "temporary files left: %zu\n",
        kills, kept, refused, torn, lost, temp_files_in(dir / "ws"));
}

}  // namespace
}  // namespace fv::test
