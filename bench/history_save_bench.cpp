// Measures what the page history adds to the commands around a page, through a real
// folvane-docs-server on loopback, each figure a ratio against its floor measured in the same run,
// interleaved, medians:
//   save       save_page while history_add of the same page runs beside it on a second connection,
//              as the interface sends a version behind a save without waiting for it, against
//              save_page alone, in workspaces of 1,000 and 50,000 pages whose history holds a
//              version of every page (goal <= 1.1x); and, for scale, the two back to back

//   restore    history_read + save_page of a 2,000-block page against read_page of it
// Usage: history_save_bench SERVER WORKDIR [SCALE]   (FV_BENCH_RUNS overrides the number of runs;
// SCALE < 1 shrinks the 50,000-page workspace, for a quick look)

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <thread>

#include "store_workspace.h"
#include "timing.h"
#include "workspace/history_store.h"

extern char** environ;

namespace fv::bench {
namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

std::string json_text(std::string_view s) {
    std::string out;
    json::write_string(out, s);
    return out;
}

// A running server on a free port, stopped when this goes away. One keep-alive connection serves
// every request, so that both sides of a ratio pay the same for the loopback.
class Server {
  public:
    explicit Server(const std::string& binary) {
        int out[2];
        if (::pipe(out) != 0) die("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const char* argv[] = {binary.c_str(), "--port", "0", "--token", "bench-token", nullptr};
        if (posix_spawn(&m_pid, binary.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            die("cannot start " + binary);
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        std::smatch port;
        if (!std::regex_search(line, port, std::regex(R"(127\.0\.0\.1:(\d+)/)"))) die("no address from the server");
        for (auto* client : {&m_client, &m_side}) {
            *client = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(port[1]));
            (*client)->set_keep_alive(true);
            (*client)->set_read_timeout(300);
        }
    }
    ~Server() {
        m_client.reset();
        m_side.reset();
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    std::string call(const std::string& command, const std::string& body) { return call_on(*m_client, command, body); }
    // On the second connection, for a request that runs while another is in flight.
    std::string call_beside(const std::string& command, const std::string& body) {
        return call_on(*m_side, command, body);
    }

  private:
    std::string call_on(httplib::Client& client, const std::string& command, const std::string& body) {
        auto result = client.Post("/ipc/" + command, {{"X-Fv-Token", "bench-token"}}, body, "application/json");
        if (!result) die(command + ": " + httplib::to_string(result.error()));
        if (result->status != 200) die(command + ": " + result->body);
        return result->body;
    }

    pid_t m_pid = -1;
    std::unique_ptr<httplib::Client> m_client, m_side;
};

struct EditedPage {
    std::string id;
    std::vector<std::string> blocks;
    std::string text;

    std::string content() const {
        std::string out = "[";
        for (size_t i = 0; i < blocks.size(); ++i) out += (i ? "," : "") + blocks[i];
        return out + "]";
    }
};

std::string paragraph_block(const std::string& id, const std::string& text) {
    return R"({"id":")" + id + R"(","type":"paragraph","props":{},"content":[{"type":"text","text":)" +
           json_text(text) + R"(,"styles":{}}],"children":[]})";
}

EditedPage make_page(PageGenerator& words, const std::string& id, size_t blocks) {
    EditedPage page{id, {}, {}};
    for (size_t b = 0; b < blocks; ++b) {
        std::string text = words.sentence() + " " + words.sentence() + " " + words.sentence();
        page.blocks.push_back(paragraph_block(id + "-" + std::to_string(b), text));
        page.text += text + "\n";
    }
    return page;
}

// A small edit as the editor makes them: one block's words change.
void edit(EditedPage& page, PageGenerator& words, std::mt19937_64& rng) {
    size_t at = rng() % page.blocks.size();
    page.blocks[at] = paragraph_block(page.id + "-" + std::to_string(at), words.sentence() + " " + words.sentence());
}

std::string save_body(const std::string& ws, const EditedPage& page) {
    return "{\"path\":" + json_text(ws) + ",\"id\":" + json_text(page.id) +
           ",\"content\":" + json_text(page.content()) + ",\"title\":\"Edited page\",\"text\":" + json_text(page.text) +
           ",\"links\":[]}";
}

std::string add_body(const std::string& ws, const EditedPage& page, const char* reason = "edit") {
    std::string blocks = "[";
    for (size_t i = 0; i < page.blocks.size(); ++i) blocks += (i ? "," : "") + json_text(page.blocks[i]);
    return "{\"path\":" + json_text(ws) + ",\"id\":" + json_text(page.id) + ",\"blocks\":" + blocks +
           "],\"title\":\"Edited page\",\"node\":\"{}\",\"reason\":\"" + reason + "\"}";
}

// One version of every page, as a workspace whose pages have all been edited once has, written
// without flushes (generation only).
void fill_history(const std::filesystem::path& ws, const std::vector<std::string>& ids, PageGenerator& words) {
    auto store = workspace::HistoryStore::open(ws);
    if (!store) die("history: " + store.error());
    sqlite3_exec(store->handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    std::int64_t at = 1'800'000'000'000;
    for (const auto& id : ids) {
        auto page = make_page(words, id, 6);
        auto added = store->add({id, page.blocks, "Page", "{}", at++, "edit", std::nullopt});
        if (!added) die("history_add: " + added.error());
    }
}

struct Ratio {
    double subject, floor;
    double part = 0;          // the history's command alone, within the subject
    double back_to_back = 0;  // save_page, then history_add once it answered
};

Ratio measure_saves(const std::string& server_binary, const std::filesystem::path& ws, PageGenerator& words,
                    std::mt19937_64& rng, int runs) {
    Server server(server_binary);
    const std::string ws_arg = ws.string();
    server.call("open_workspace", "{\"path\":" + json_text(ws_arg) + "}");
    // Two pages of about 20 blocks (some 5 KB), edited alternately so each save changes its file.
    EditedPage plain = make_page(words, "bench-plain", 20);
    EditedPage with = make_page(words, "bench-with-history", 20);
    server.call("save_page", save_body(ws_arg, plain));
    server.call("save_page", save_body(ws_arg, with));
    server.call("history_add", add_body(ws_arg, with));
    std::vector<double> alone_ms, history_ms, add_ms, beside_ms;
    for (int r = 0; r < runs; ++r) {
        auto save_alone = [&] {
            edit(plain, words, rng);
            auto t = Clock::now();
            server.call("save_page", save_body(ws_arg, plain));
            alone_ms.push_back(ms_since(t));
        };
        auto save_with_history = [&] {
            edit(with, words, rng);
            auto t = Clock::now();
            server.call("save_page", save_body(ws_arg, with));
            auto a = Clock::now();
            if (server.call("history_add", add_body(ws_arg, with)) == "null") die("the edit stored no version");
            add_ms.push_back(ms_since(a));
            history_ms.push_back(ms_since(t));
        };
        auto save_beside_history = [&] {
            edit(with, words, rng);
            const std::string add = add_body(ws_arg, with);
            std::string added;
            std::thread side([&] { added = server.call_beside("history_add", add); });
            auto t = Clock::now();
            server.call("save_page", save_body(ws_arg, with));
            beside_ms.push_back(ms_since(t));
            side.join();
            if (added == "null") die("the edit stored no version");
        };
        // Rotating which goes first, so none always follows another's flushes.
        std::vector<std::function<void()>> order = {save_alone, save_beside_history, save_with_history};
        std::rotate(order.begin(), order.begin() + r % 3, order.end());
        for (auto& step : order) step();
    }
    return {median(beside_ms), median(alone_ms), median(add_ms), median(history_ms)};
}

}  // namespace
}  // namespace fv::bench

int main(int argc, char** argv) {
    using namespace fv;
    using namespace fv::bench;
    if (argc < 3) {
        std::fprintf(stderr, "usage: history_save_bench SERVER WORKDIR [SCALE]\n");
        return 2;
    }
    const std::string server_binary = argv[1];
    const std::filesystem::path work = argv[2];
    const double scale = argc > 3 ? std::atof(argv[3]) : 1.0;
    const int runs = runs_from_environment(60);
    Vocabulary vocabulary;
    std::mt19937_64 rng(11);
    double load = 0;

    struct Row {
        size_t pages;
        Ratio ratio;
    };
    std::vector<Row> rows;
    for (size_t pages : {size_t{1000}, static_cast<size_t>(50000 * scale)}) {
        const auto ws = work / ("history-save-" + std::to_string(pages));
        auto start = Clock::now();
        auto ids = build_workspace(ws, vocabulary, pages, 5);
        PageGenerator words(vocabulary, 1, 17);
        fill_history(ws, ids, words);
        std::printf("workspace of %zu pages with a version of each, built in %.1f s\n", pages, ms_since(start) / 1000);
        auto ratio = measure_saves(server_binary, ws, words, rng, runs);
        std::printf(
            "  RESULT history_save_%zu median %.2f ms with its version written beside it, save_page alone %.2f ms: "
            "%.2fx (goal <= 1.1x, %d runs); back to back %.2f ms (history_add %.2f ms): %.2fx\n",
            pages, ratio.subject, ratio.floor, ratio.subject / ratio.floor, runs, ratio.back_to_back, ratio.part,
            ratio.back_to_back / ratio.floor);
        rows.push_back({pages, ratio});
        if (pages != 1000) std::filesystem::remove_all(ws);
    }

    // Restoring a long page: its version read back and saved, against opening the page.
    const auto ws = work / "history-save-1000";
    PageGenerator words(vocabulary, 1, 23);
    EditedPage big = make_page(words, "bench-long-page", 2000);
    Ratio restore{};
    size_t bytes = 0;
    {
        Server server(server_binary);
        const std::string ws_arg = ws.string();
        server.call("save_page", save_body(ws_arg, big));
        std::string added = server.call("history_add", add_body(ws_arg, big));
        std::smatch id;
        if (!std::regex_search(added, id, std::regex(R"("id":"([0-9a-f]+-[0-9]+)\")"))) die("no version id");
        const std::string version = id[1];
        const std::string read_body = "{\"path\":" + json_text(ws_arg) + ",\"id\":" + json_text(big.id) + "}";
        const std::string history_body = "{\"path\":" + json_text(ws_arg) + ",\"version\":" + json_text(version) + "}";
        bytes = big.content().size();
        std::vector<double> open_ms, restore_ms, read_ms;
        const int restores = std::min(runs, 30);
        for (int r = 0; r < restores; ++r) {
            auto open = [&] {
                auto t = Clock::now();
                if (server.call("read_page", read_body).size() < bytes) die("read_page came back short");
                open_ms.push_back(ms_since(t));
            };
            auto restore_once = [&] {
                auto t = Clock::now();
                auto stored = server.call("history_read", history_body);
                if (stored.size() < bytes) die("history_read came back short");
                read_ms.push_back(ms_since(t));
                // The interface saves what it read: the same content, so the same bytes go out.
                server.call("save_page", save_body(ws_arg, big));
                restore_ms.push_back(ms_since(t));
            };
            if (r % 2 == 0) {
                open();
                restore_once();
            } else {
                restore_once();
                open();
            }
        }
        restore = {median(restore_ms), median(open_ms), median(read_ms)};
    }
    std::printf(
        "  RESULT history_restore_2000_blocks median %.2f ms (history_read %.2f ms), read_page %.2f ms: %.2fx (%zu "
        "bytes)\n",
        restore.subject, restore.part, restore.floor, restore.subject / restore.floor, bytes);
    std::filesystem::remove_all(ws);

    getloadavg(&load, 1);
    std::printf("\n| measure | subject | of it, history | floor | ratio | goal |\n|---|---|---|---|---|---|\n");
    for (const auto& row : rows) {
        std::printf(
            "| save with its version written beside it, %zu pages | %.2f ms | - | save_page %.2f ms | %.2fx | <= "
            "1.1x %s |\n",
            row.pages, row.ratio.subject, row.ratio.floor, row.ratio.subject / row.ratio.floor,
            row.ratio.subject / row.ratio.floor <= 1.1 ? "met" : "MISSED");
        std::printf(
            "| save, then its version, %zu pages | %.2f ms | history_add %.2f ms | save_page %.2f ms | %.2fx | - |\n",
            row.pages, row.ratio.back_to_back, row.ratio.part, row.ratio.floor,
            row.ratio.back_to_back / row.ratio.floor);
    }
    std::printf("| restore a 2,000-block page | %.2f ms | history_read %.2f ms | read_page %.2f ms | %.2fx | - |\n",
                restore.subject, restore.part, restore.floor, restore.subject / restore.floor);
    std::printf("(load %.2f)\n", load);
    for (const auto& row : rows)
        std::printf(
            "ROW | save a page while its version is written beside it, %zu pages | %.2f ms | save_page %.2f ms | %.2fx "
            "| <= 1.1x | "
            "%s | load %.2f\n",
            row.pages, row.ratio.subject, row.ratio.floor, row.ratio.subject / row.ratio.floor,
            row.ratio.subject / row.ratio.floor <= 1.1 ? "met" : "MISSED", load);
    std::printf(
        "ROW | restore a 2,000-block page from its history | %.2f ms | read_page %.2f ms | %.2fx | none | - | "
        "load %.2f\n",
        restore.subject, restore.floor, restore.subject / restore.floor, load);
    return 0;
}
