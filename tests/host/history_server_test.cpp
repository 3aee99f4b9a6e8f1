// The page history through real server processes: two instances writing one workspace's history
// at once, and a server killed while it saves pages and their versions.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <thread>

#include "server_process.h"
#include "test_support.h"
#include "workspace/history_store.h"

namespace fv::test {
namespace {

using nlohmann::json;

// Builds a history_add request for a version of one block with a fixed title, node and reason, so
// two requests for one page differ only in the block. The block travels as a JSON string, not as a
// nested object, and is expected back as "[" + block + "]".
std::string add_body(const std::string& ws, const std::string& page, const std::string& block) {
    return "{\"path\":" + test::quoted(ws) + ",\"id\":" + test::quoted(page) + ",\"blocks\":[" + test::quoted(block) +
           "],\"title\":\"t\",\"node\":\"{}\",\"reason\":\"edit\"}";
}

// dump() escapes the text and writes the keys in sorted order. Callers keep the returned string,
// because what is read back later is compared with it byte for byte.
std::string block(const std::string& text) {
    return json{{"id", "b"}, {"type", "paragraph"}, {"content", text}}.dump();
}

TEST(HistoryServers, two_instances_writing_one_history_lose_no_version) {
    TempDir dir;
    const std::string ws = (dir / "ws").string();
    constexpr int kEach = 40;
    struct Written {
        std::map<std::string, std::string> content;  // version id -> content
        std::string error;
    };
    // Failures travel out as text in out.error, because an exception that left a std::thread's
    // function would end the whole test program.
    auto instance = [&](const std::string& name, Written& out) {
        try {
            ServerProcess server("token-" + name);
            auto opened = server.call("open_workspace", "{\"path\":" + test::quoted(ws) + "}");
            if (opened.status != 200) throw std::runtime_error(opened.body);
            for (int i = 0; i < kEach; ++i) {
                // Each writes a page of its own and the one page both edit.
                for (const std::string& page : {name, std::string("shared")}) {
                    // The writer's name and i make each block differ, also on the shared page, so
                    // no version can equal the one before it and be skipped as a duplicate.
                    std::string b = block(name + " " + std::to_string(i) + " " + std::string(2000, 'x'));
                    auto answer = server.call("history_add", add_body(ws, page, b));
                    if (answer.status != 200) throw std::runtime_error("history_add: " + answer.body);
                    auto entry = json::parse(answer.body);
                    // Status 200 is not enough: anything but an object counts as a version that
                    // was not stored, and the id is taken from that object.
                    if (!entry.is_object()) throw std::runtime_error("not stored: " + answer.body);
                    out.content[entry["id"].get<std::string>()] = "[" + b + "]";
                }
                // Runs after i = 9, 19, 29 and 39, so one process can prune while the other adds.
                // The 160 versions hold about 2 KB each, far below the budget, and are minutes old
                // at most, so pruning has none to remove and the counts below stay exact.
                if (i % 10 == 9) {
                    auto pruned = server.call("history_prune", "{\"path\":" + test::quoted(ws) +
                                                                   ",\"retentionDays\":90,\"budgetBytes\":536870912}");
                    if (pruned.status != 200) throw std::runtime_error("history_prune: " + pruned.body);
                }
            }
        } catch (const std::exception& e) {
            out.error = e.what();
        }
    };
    Written a, b;
    // std::ref is needed because std::thread copies its arguments. Each thread writes only its own
    // Written, which is read after both joins, so no lock is needed.
    std::thread ta(instance, "one", std::ref(a));
    std::thread tb(instance, "two", std::ref(b));
    ta.join();
    tb.join();
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(b.error, "");

    auto store = workspace::HistoryStore::open(dir / "ws");
    ASSERT_TRUE(store) << store.error();
    EXPECT_EQ(store->list("shared")->size(), 2u * kEach);
    EXPECT_EQ(store->list("one")->size(), size_t{kEach});
    EXPECT_EQ(store->list("two")->size(), size_t{kEach});
    for (const auto* written : {&a, &b}) {
        // The map is keyed by id, so an id given twice to one writer would leave fewer than 80
        // entries. An id given to both would fail the content check below, since the block text
        // starts with the writer's name.
        EXPECT_EQ(written->content.size(), 2u * kEach) << "every id is new";
        for (const auto& [id, content] : written->content) {
            auto read = store->read(id);
            ASSERT_TRUE(read) << id << ": " << read.error();
            EXPECT_EQ(read->content, content) << id;
        }
    }
    EXPECT_FALSE(store->quick_check().value());
}

// Killed at a random moment of a loop of save_page + history_add: every acknowledged page save is
// on disk, the history opens and passes the library's check, and every acknowledged version reads
// back as it was sent.
TEST(HistoryServers, a_server_killed_while_it_writes_history_loses_nothing_it_acknowledged) {
    TempDir dir;
    const std::filesystem::path ws = dir / "ws";
    const std::string ws_arg = test::quoted(ws.string());
    std::mt19937_64 rng{std::random_device{}()};
    constexpr int kPages = 3;
    struct Page {
        // committed is the last content acknowledged or found on disk; pending was sent but not
        // yet answered. Both are empty for a page that was never written.
        std::optional<std::string> committed, pending;
    };
    std::vector<Page> pages(kPages);
    std::map<std::string, std::string> versions;  // acknowledged: id -> content
    // Counts on across the rounds, so no block text repeats: generation 27 gives "27" followed by
    // 30,027 times the letter b.
    int generation = 0;
    int killed_in_history = 0;

    for (int round = 0; round < 5; ++round) {
        auto server = std::make_unique<ServerProcess>("kill-token");
        // Kills the server 150 to 499 ms after this point. The jthread is declared after the
        // server, so even when an ASSERT returns early it is joined before the server object is
        // destroyed.
        std::jthread killer([pid = server->pid(), delay = 150 + rng() % 350] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            ::kill(pid, SIGKILL);
        });
        // Set around the history calls only. When the connection breaks inside one, the exception
        // skips the reset, and the flag still tells after the loop where the kill landed.
        bool in_history = false;
        try {
            auto opened = server->call("open_workspace", "{\"path\":" + ws_arg + "}");
            ASSERT_EQ(opened.status, 200) << opened.body;
            for (;;) {
                ++generation;
                int which = static_cast<int>(rng() % kPages);
                const std::string id = "p" + std::to_string(which);
                // Large enough that some kills land inside the history's write.
                std::string b =
                    block(std::to_string(generation) + std::string(30'000 + generation % 97, 'a' + generation % 26));
                std::string content = "[" + b + "]";
                // Recorded before the call: a kill between the write and its answer may leave
                // either the old or the new content on disk.
                pages[which].pending = content;
                auto saved = server->call("save_page", "{\"path\":" + ws_arg + ",\"id\":\"" + id +
                                                           "\",\"content\":" + test::quoted(content) +
                                                           ",\"title\":\"t\",\"text\":\"words\",\"links\":[]}");
                ASSERT_EQ(saved.status, 200) << saved.body;
                pages[which].committed = pages[which].pending;
                pages[which].pending.reset();
                in_history = true;
                auto added = server->call("history_add", add_body(ws.string(), id, b));
                in_history = false;
                ASSERT_EQ(added.status, 200) << added.body;
                auto entry = json::parse(added.body);
                ASSERT_TRUE(entry.is_object()) << added.body;
                // Entered only after the answer arrived, so a version that was stored but never
                // acknowledged is not demanded later.
                versions[entry["id"].get<std::string>()] = content;
                if (generation % 25 == 0) {
                    in_history = true;
                    auto pruned = server->call("history_prune",
                                               "{\"path\":" + ws_arg + ",\"retentionDays\":90,\"budgetBytes\":400000}");
                    in_history = false;
                    ASSERT_EQ(pruned.status, 200) << pruned.body;
                    // The budget may take old versions; what is left must still read back.
                    auto store = workspace::HistoryStore::open(ws);
                    ASSERT_TRUE(store) << store.error();
                    for (auto it = versions.begin(); it != versions.end();)
                        it = store->read(it->first) ? std::next(it) : versions.erase(it);
                }
            }
        } catch (const std::runtime_error&) {
            // The connection died with the server.
        }
        // The kill has been sent once this returns, so the files are examined only after that, and
        // the pid is not used after reset().
        killer.join();
        server.reset();
        if (in_history) ++killed_in_history;

        for (int i = 0; i < kPages; ++i) {
            auto file = ws / "pages" / ("p" + std::to_string(i) + ".json");
            std::optional<std::string> actual;
            if (std::filesystem::exists(file)) actual = read_text(file);
            // The test for pending matters: without it a missing file, which reads as nullopt,
            // would equal an empty pending, and a lost page would pass.
            EXPECT_TRUE(actual == pages[i].committed || (pages[i].pending && actual == pages[i].pending))
                << "page p" << i << " after round " << round;
            // An unacknowledged save may have reached the disk, so what was found becomes the
            // starting point of the next round.
            pages[i].committed = actual;
            pages[i].pending.reset();
        }
        auto store = workspace::HistoryStore::open(ws);
        ASSERT_TRUE(store) << "round " << round << ": " << store.error();
        auto problem = store->quick_check();
        ASSERT_TRUE(problem) << problem.error();
        EXPECT_FALSE(*problem) << **problem;
        for (const auto& [id, content] : versions) {
            auto read = store->read(id);
            ASSERT_TRUE(read) << "round " << round << ", " << id << ": " << read.error();
            EXPECT_EQ(read->content, content) << id;
        }
    }
    // Where a kill lands is chance, so the number of kills inside a history call is printed and
    // not asserted.
    std::cerr << "history kills: " << versions.size() << " versions kept, " << killed_in_history
              << " kills during a history write\n";
}

}  // namespace
}  // namespace fv::test
