// Measures the page history on a generated workspace history: one page with 1,000 versions among
// 200 pages of 50 versions each, every version a page of 20 top-level blocks with one block edited
// since the one before.
//   list       the 1,000 versions of the page, opening the history as a command does, against the
//              bare query of the same columns on a connection opened just as bare (goal: the list's
//              data within 16.7 ms, one frame)
//   read       one version back as the page's JSON, against reading the same bytes from a file
//   add        one more version with one block edited (absolute)
//   prune      thinning and the sweep over the whole history (absolute)
//   day        the file's size after a scripted working day on 100 pages (a version of each page
//              every 10 minutes for 8 hours, small edits in between, the clock simulated), then
//              pruned, against the 512 MiB budget; FV_HISTORY_DAYS runs more such days, pruning
//              after each
// Usage: history_bench WORKDIR   (FV_BENCH_RUNS overrides the number of runs)

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "store_workspace.h"
#include "timing.h"
#include "workspace/history_retention.h"
#include "workspace/history_store.h"

namespace fv::bench {
namespace {

template <typename T>
T must(Result<T> r, const char* what) {
    if (!r) {
        std::fprintf(stderr, "%s failed: %s\n", what, r.error().c_str());
        std::exit(1);
    }
    return std::move(*r);
}

constexpr std::int64_t kStart = 1'800'000'000'000;
constexpr int kBlocks = 20;

// A paragraph block of about 900 bytes of syllables, as the editor writes one.
std::string paragraph(std::mt19937_64& rng, int index) {
    static const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "ta", "vo", "shi", "pe", "dan", "or", "li"};
    std::string text;
    while (text.size() < 850) {
        int n = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < n; ++i) text += syllables[rng() % std::size(syllables)];
        text += ' ';
    }
    return R"({"id":"block-)" + std::to_string(index) + R"(","type":"paragraph","props":{"textColor":"default"},)" +
           R"("content":[{"type":"text","text":")" + text + R"(","styles":{}}],"children":[]})";
}

struct VersionedPage {
    std::string id;
    std::vector<std::string> blocks;
};

void add_versions(workspace::HistoryStore& store, std::mt19937_64& rng, VersionedPage& page, int count,
                  std::int64_t& at) {
    for (int v = 0; v < count; ++v) {
        page.blocks[rng() % page.blocks.size()] = paragraph(rng, static_cast<int>(rng() % 1000));
        workspace::NewVersion version{page.id,      page.blocks, "Page " + page.id, R"({"icon":null,"tags":[]})",
                                      at += 60'000, "edit",      std::nullopt};
        must(store.add(version), "add");
    }
}

struct Bare {
    std::vector<std::int64_t> ids, at, bytes;
    std::vector<std::string> reasons, names, titles;
};

// The same columns the store lists, from a connection opened with nothing else done.
void bare_list(const std::filesystem::path& file, const std::string& page, Bare& out) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT id, at, reason, name, bytes, title FROM versions WHERE page = ?1 ORDER BY at DESC, id DESC", -1,
        &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, page.data(), static_cast<int>(page.size()), SQLITE_STATIC);
    out = Bare{};
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        out.ids.push_back(sqlite3_column_int64(stmt, 0));
        out.at.push_back(sqlite3_column_int64(stmt, 1));
        out.reasons.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
        const auto* name = sqlite3_column_text(stmt, 3);
        out.names.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
        out.bytes.push_back(sqlite3_column_int64(stmt, 4));
        out.titles.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 5)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// A page of the scripted day: 2 to 36 KB of prose in paragraphs of one to five sentences.
struct DayPage {
    std::string id;
    std::vector<std::string> blocks;
    int next_block = 0;
};

std::string prose_block(PageGenerator& words, std::mt19937_64& rng, const std::string& id) {
    std::string text;
    int sentences = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < sentences; ++i) text += (i ? " " : "") + words.sentence();
    std::string quoted;
    json::write_string(quoted, text);
    return R"({"id":")" + id +
           R"(","type":"paragraph","props":{"textColor":"default"},"content":[{"type":"text","text":)" + quoted +
           R"(,"styles":{}}],"children":[]})";
}

// One small edit, in the mix the design measured: a few words of one block changed (70 %), a
// paragraph inserted (15 %), a block deleted (10 %) or moved (5 %).
void small_edit(DayPage& page, PageGenerator& words, std::mt19937_64& rng) {
    auto& b = page.blocks;
    size_t at = rng() % b.size();
    int roll = static_cast<int>(rng() % 100);
    auto new_id = [&] { return page.id + "-" + std::to_string(page.next_block++); };
    if (roll < 70) {
        // The same block with a sentence rewritten keeps its id: only its text changes.
        auto id_end = b[at].find("\",\"type\"");
        b[at] = prose_block(words, rng, b[at].substr(7, id_end - 7));
    } else if (roll < 85) {
        b.insert(b.begin() + static_cast<long>(at), prose_block(words, rng, new_id()));
    } else if (roll < 95 && b.size() > 3) {
        b.erase(b.begin() + static_cast<long>(at));
    } else {
        std::string moved = b[at];
        b.erase(b.begin() + static_cast<long>(at));
        b.insert(b.begin() + static_cast<long>(rng() % (b.size() + 1)), moved);
    }
}

}  // namespace
}  // namespace fv::bench

int main(int argc, char** argv) {
    using namespace fv;
    using namespace fv::bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: history_bench WORKDIR\n");
        return 2;
    }
    const std::filesystem::path ws = std::filesystem::path(argv[1]) / "history-ws";
    std::filesystem::remove_all(ws);
    std::filesystem::create_directories(ws);
    const int runs = runs_from_environment(200);

    std::mt19937_64 rng(42);
    std::int64_t at = kStart;
    auto start = Clock::now();
    VersionedPage target;
    {
        auto store = must(workspace::HistoryStore::open(ws), "open");
        // Generation only: the measured runs below use the file as any command finds it.
        sqlite3_exec(store.handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        for (int p = 0; p < 200; ++p) {
            VersionedPage page{"page-" + std::to_string(p), {}};
            for (int b = 0; b < kBlocks; ++b) page.blocks.push_back(paragraph(rng, b));
            add_versions(store, rng, page, 50, at);
        }
        target = VersionedPage{"the-page", {}};
        for (int b = 0; b < kBlocks; ++b) target.blocks.push_back(paragraph(rng, b));
        add_versions(store, rng, target, 1000, at);
        auto usage = must(store.usage(), "usage");
        std::printf("history: %lld versions, %.1f MiB on disk, generated in %.1f s\n",
                    static_cast<long long>(usage.versions), static_cast<double>(usage.bytes) / (1 << 20),
                    ms_since(start) / 1000);
    }
    const auto file = ws / workspace::kHistoryFileName;

    // Interleaved, so that drift of the machine hits both alike.
    std::vector<double> list_ms, bare_ms;
    size_t listed = 0;
    for (int r = 0; r < runs; ++r) {
        auto t = Clock::now();
        {
            auto store = must(workspace::HistoryStore::open(ws), "open");
            listed = must(store.list(target.id), "list").size();
        }
        list_ms.push_back(ms_since(t));
        Bare bare;
        t = Clock::now();
        bare_list(file, target.id, bare);
        bare_ms.push_back(ms_since(t));
        if (bare.ids.size() != listed) {
            std::fprintf(stderr, "the bare query found %zu versions, the store %zu\n", bare.ids.size(), listed);
            return 1;
        }
    }
    std::printf("list %zu versions: store median %.3f ms p95 %.3f ms; bare query median %.3f ms p95 %.3f ms\n", listed,
                median(list_ms), percentile(list_ms, 0.95), median(bare_ms), percentile(bare_ms, 0.95));
    std::printf("  RESULT history_list_1000 median %.3f ms (goal <= 16.7 ms), %.2fx the bare query\n", median(list_ms),
                median(list_ms) / median(bare_ms));

    // One version back, against the same bytes read from a page file.
    std::string version_id;
    std::string content;
    {
        auto store = must(workspace::HistoryStore::open(ws), "open");
        version_id = must(store.list(target.id), "list")[500].id;
        content = must(store.read(version_id), "read").content;
    }
    const auto page_file = ws / "page.json";
    std::ofstream(page_file, std::ios::binary) << content;
    std::vector<double> read_ms, file_ms;
    for (int r = 0; r < runs; ++r) {
        auto t = Clock::now();
        {
            auto store = must(workspace::HistoryStore::open(ws), "open");
            if (must(store.read(version_id), "read").content.size() != content.size()) return 1;
        }
        read_ms.push_back(ms_since(t));
        t = Clock::now();
        std::ifstream in(page_file, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.size() != content.size()) return 1;
        file_ms.push_back(ms_since(t));
    }
    std::printf("read one version (%zu bytes): median %.3f ms; the page file %.3f ms\n", content.size(),
                median(read_ms), median(file_ms));
    std::printf("  RESULT history_read median %.3f ms, %.2fx reading the page file\n", median(read_ms),
                median(read_ms) / median(file_ms));

    // Adds go to disk as the app's do, so a run is bounded by the machine's flushes.
    std::vector<double> add_ms;
    const int adds = std::min(runs, 50);
    for (int r = 0; r < adds; ++r) {
        auto t = Clock::now();
        {
            auto store = must(workspace::HistoryStore::open(ws), "open");
            add_versions(store, rng, target, 1, at);
        }
        add_ms.push_back(ms_since(t));
    }
    std::printf("  RESULT history_add median %.3f ms p95 %.3f ms (one block edited, %d runs)\n", median(add_ms),
                percentile(add_ms, 0.95), adds);

    auto t = Clock::now();
    workspace::PruneReport report;
    {
        auto store = must(workspace::HistoryStore::open(ws), "open");
        report = must(store.prune(workspace::HistoryPolicy{at + 40 * 24 * 3'600'000LL, 90,
                                                           workspace::kDefaultHistoryBudgetBytes}),
                      "prune");
    }
    std::printf("  RESULT history_prune %.1f ms (%lld thinned, %lld blocks swept, 40 days on)\n", ms_since(t),
                static_cast<long long>(report.thinned), static_cast<long long>(report.blocks_swept));

    // The scripted working day: 100 pages, a version of each every 10 minutes from 9 to 17
    // o'clock, one to three small edits before each, pruned at the end of the day.
    const auto day_ws = std::filesystem::path(argv[1]) / "history-day-ws";
    std::filesystem::remove_all(day_ws);
    std::filesystem::create_directories(day_ws);
    const char* days_text = std::getenv("FV_HISTORY_DAYS");
    const int days = days_text != nullptr && std::atoi(days_text) > 0 ? std::atoi(days_text) : 1;
    Vocabulary vocabulary;
    PageGenerator words(vocabulary, 1, 3);
    std::mt19937_64 day_rng(99);
    std::vector<DayPage> day_pages(100);
    size_t raw_bytes = 0;
    for (size_t p = 0; p < day_pages.size(); ++p) {
        day_pages[p].id = "day-page-" + std::to_string(p);
        size_t target = 2300 + day_rng() % 34400;
        size_t size = 0;
        while (size < target) {
            day_pages[p].blocks.push_back(
                prose_block(words, day_rng, day_pages[p].id + "-" + std::to_string(day_pages[p].next_block++)));
            size += day_pages[p].blocks.back().size();
        }
        raw_bytes += size;
    }
    std::int64_t stored_versions = 0, raw_version_bytes = 0;
    std::int64_t before_prune = 0;
    workspace::HistoryUsage day_usage;
    workspace::PruneReport day_report;
    t = Clock::now();
    for (int day = 0; day < days; ++day) {
        const std::int64_t nine = kStart + day * workspace::kDayMs + 9 * workspace::kHourMs;
        auto store = must(workspace::HistoryStore::open(day_ws), "open");
        sqlite3_exec(store.handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);  // generation only
        for (int capture = 0; capture < 48; ++capture) {
            for (auto& page : day_pages) {
                int edits = 1 + static_cast<int>(day_rng() % 3);
                for (int e = 0; e < edits; ++e) small_edit(page, words, day_rng);
                const std::int64_t at_ms = nine + capture * 600'000 + static_cast<std::int64_t>(day_rng() % 600'000);
                auto added = must(store.add({page.id, page.blocks, "Page " + page.id, R"({"icon":null,"tags":[]})",
                                             at_ms, "edit", std::nullopt}),
                                  "add");
                if (added) {
                    ++stored_versions;
                    raw_version_bytes += added->bytes;
                }
            }
        }
        before_prune = must(store.usage(), "usage").bytes;
        day_report = must(store.prune(workspace::HistoryPolicy{nine + 8 * workspace::kHourMs, 90,
                                                               workspace::kDefaultHistoryBudgetBytes}),
                          "prune");
        day_usage = must(store.usage(), "usage");
    }
    const double mib = static_cast<double>(day_usage.bytes) / (1 << 20);
    const double budget_mib = static_cast<double>(workspace::kDefaultHistoryBudgetBytes) / (1 << 20);
    std::printf(
        "scripted day%s: 100 pages of %.1f KB on average, %lld versions taken (%.1f MiB of page JSON), in %.1f s\n",
        days > 1 ? "s" : "", static_cast<double>(raw_bytes) / 100 / 1000, static_cast<long long>(stored_versions),
        static_cast<double>(raw_version_bytes) / (1 << 20), ms_since(t) / 1000);
    std::printf(
        "  RESULT history_day_size %.2f MiB after %d day%s (%.2f MiB before the last prune; %lld versions kept, "
        "%lld thinned, %lld blocks swept): %.2f%% of the %.0f MiB budget\n",
        mib, days, days > 1 ? "s" : "", static_cast<double>(before_prune) / (1 << 20),
        static_cast<long long>(day_usage.versions), static_cast<long long>(day_report.thinned),
        static_cast<long long>(day_report.blocks_swept), 100 * mib / budget_mib, budget_mib);
    std::filesystem::remove_all(day_ws);

    double load = 0;
    getloadavg(&load, 1);
    std::printf(
        "ROW | list 1,000 versions of a page | %.2f ms | bare query %.2f ms | %.2fx | <= 16.7 ms | %s | load %.2f\n",
        median(list_ms), median(bare_ms), median(list_ms) / median(bare_ms), median(list_ms) <= 16.7 ? "met" : "MISSED",
        load);
    std::printf(
        "ROW | history after %d scripted day%s of 100 pages | %.2f MiB | budget %.0f MiB | %.3fx | <= 1x | %s | "
        "load %.2f\n",
        days, days > 1 ? "s" : "", mib, budget_mib, mib / budget_mib, mib <= budget_mib ? "met" : "MISSED", load);
    std::filesystem::remove_all(ws);
    return 0;
}
