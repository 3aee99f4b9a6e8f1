// Measures the workspace store on generated workspaces of 1,000, 10,000 and 50,000 pages, each
// figure as a ratio against a reference taken in the same run:
//   search_pages      against the bare query on an open connection, and against `rg -i -l`
//   save_page         at 50,000 pages against the same save at 1,000 pages (3 KB and 1 MB pages)
//   backlinks         at 50,000 pages against 1,000 pages
// Usage: store_bench WORKDIR [SCALE]   (SCALE < 1 shrinks every workspace, for a quick look)

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "commands/command_table.h"
#include "commands/commands.generated.h"
#include "commands/dispatcher.h"
#include "store_workspace.h"
#include "timing.h"
#include "workspace/statement.h"

// Times the workspace store by building three generated workspaces and running the same operations
// on them, printing milliseconds and ratios. main builds the workspaces, then creates one
// Dispatcher that the check, search, save and backlink benchmarks share; the re-index and
// prefix-upgrade benchmarks call the workspace functions directly. Each benchmark takes its
// reference inside the same loop as its own figure, so a busy machine slows both sides. The order
// in main matters: the index check runs on untouched workspaces, and the saves, which add a page,
// come after the searches. A failed command ends the program instead of leaving a misleading
// figure.
extern char** environ;

namespace fv::bench {
namespace {

// The command table needs a platform even with no window present. Each request is answered at once
// through its callback, with no path, false or an error, so a command that waits for an answer
// always gets one.
struct NoPlatform : commands::Platform {
    void open_dialog(commands::DialogOptions, commands::PathCallback done) override { done(std::nullopt); }
    void save_dialog(commands::DialogOptions, commands::PathCallback done) override { done(std::nullopt); }
    void is_fullscreen(std::function<void(bool)> done) override { done(false); }
    void show_in_folder(std::string, commands::StatusCallback done) override { done(fail("no file manager")); }
};

// The result carries its own surrounding quotes, so callers join it straight into a JSON body
// without adding any.
std::string json_quoted(std::string_view s) {
    std::string out;
    json::write_string(out, s);
    return out;
}

// Hands the outcome back so that a call can be checked and used in one expression, as in out->body
// afterwards. Exiting with status 1 keeps a failed call, which may return early, from being
// counted as a fast one.
commands::Outcome must(commands::Outcome out, const char* what) {
    if (!out) {
        std::fprintf(stderr, "%s failed: %s\n", what, out.error().c_str());
        std::exit(1);
    }
    return out;
}

// Wall time of `rg -i -l PATTERN FOLDER`, output discarded.
double time_rg(const std::string& pattern, const std::filesystem::path& folder) {
    // The file actions send descriptor 1 of the child to /dev/null, so the time contains no
    // terminal or pipe output. They must stay alive until the spawn call has used them.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string dir = folder.string();
    // The "--" ends the options, so a pattern that starts with a dash is still taken as a pattern.
    // The strings behind these pointers, pattern and dir, outlive the spawn.
    const char* argv[] = {"rg", "-i", "-l", "--", pattern.c_str(), dir.c_str(), nullptr};
    auto start = Clock::now();
    pid_t pid;
    // posix_spawnp looks rg up in PATH and returns an error number rather than setting errno,
    // hence the comparison with 0. The clock is already running, so process start-up counts
    // towards the rg time.
    if (posix_spawnp(&pid, "rg", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "cannot start rg\n");
        std::exit(1);
    }
    // The exit status is collected but not examined: rg exits with 1 when nothing matches, which
    // is the expected result for a query such as "zzqxv". Waiting also reaps the child, so
    // repeated runs leave no zombies.
    int status;
    waitpid(pid, &status, 0);
    double elapsed = ms_since(start);
    posix_spawn_file_actions_destroy(&actions);
    return elapsed;
}

// The search statement alone, on a connection opened once.
class BareSearch {
  public:
    explicit BareSearch(const std::filesystem::path& ws) {
        // Without SQLITE_OPEN_CREATE a missing index is not replaced by an empty one. The
        // workspace must therefore have been built before this object is made.
        sqlite3_open_v2((ws / ".fvindex.db").c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // Prepared once, so run() pays for binding and stepping but not for parsing SQL. Column 2
        // in snippet() is body, counting from 0 and including the unindexed id column; the excerpt
        // is at most 12 tokens long, and at most 50 rows come back.
        sqlite3_prepare_v2(m_db,
                           "SELECT id, title, snippet(pages_fts, 2, '[', ']', '\xE2\x80\xA6', 12) FROM pages_fts "
                           "WHERE pages_fts MATCH ?1 LIMIT 50",
                           -1, &m_stmt, nullptr);
    }
    ~BareSearch() {
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // unfinalized statements. Both calls accept null, which the members hold until the
        // constructor fills them.
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_db);
    }
    // Takes text already in FTS5 query syntax, as build_fts_query makes it, not the words a user
    // types. It steps through every row and reads the column sizes, so the reference covers
    // fetching the results as well as finding them.
    size_t run(const std::string& fts_query) {
        // SQLITE_STATIC means SQLite keeps the pointer without copying, so fts_query must stay
        // unchanged while the rows are stepped. The next run binds its own text before stepping
        // again.
        sqlite3_bind_text(m_stmt, 1, fts_query.data(), static_cast<int>(fts_query.size()), SQLITE_STATIC);
        size_t rows = 0, bytes = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int c = 0; c < 3; ++c) bytes += static_cast<size_t>(sqlite3_column_bytes(m_stmt, c));
            ++rows;
        }
        // The reset ends the read that the statement holds on the database and makes it ready for
        // the next bind; binding to a statement that is still being stepped is an error.
        sqlite3_reset(m_stmt);
        return rows + (bytes == 0 ? 0 : 0);
    }

  private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// Page ids are kept for the small and large workspaces only, because the save and backlink
// comparisons run between those two. The medium one serves the search, index check and re-index
// figures, which need no ids.
struct Workspaces {
    std::filesystem::path small, medium, large;
    size_t small_n, medium_n, large_n;
    std::vector<std::string> small_ids, large_ids;
};

// For each query, times the full command, the bare statement and the direct function call in turn
// within one loop, then rg three times. The pooled samples give the overall medians and 95th
// percentiles: 14 queries of 25 runs make 350 samples, and percentile() picks the 333rd in
// ascending order for p95.
void bench_search(commands::Dispatcher& commands, const Vocabulary& words, const std::filesystem::path& ws,
                  size_t pages) {
    std::vector<std::string> queries = {
        words.at_rank(0),  // the commonest word
        "project",         // a common word
        "s",               // one letter: every word starting with it
        "p",
        "ü",   // one letter the tokenizer folds to "u"
        "pl",  // two letters
        "st",
        words.at_rank(300),  // the head of the long tail
        words.at_rank(3000),
        words.at_rank(30000),  // rare
        "Über",
        "project plan",
        "release deadline budget",
        "zzqxv",  // matches nothing
    };
    const int runs = runs_from_environment(25);
    BareSearch bare(ws);
    std::vector<double> all_cmd, all_bare, all_direct;
    std::vector<double> rg_ratios;
    // Filled only when the loop meets the query "s". That entry must stay in the list, or the
    // closing ROW line would divide zero by zero.
    double one_letter_ms = 0, one_letter_rg_ms = 0;
    std::printf("\nsearch_pages, %zu pages (medians of %d runs, ms)\n", pages, runs);
    std::printf("  %-26s %6s %9s %9s %7s %9s %8s\n", "query", "hits", "command", "bare", "ratio", "rg -i -l", "vs rg");
    for (const auto& q : queries) {
        std::string body = "{\"path\":" + json_quoted(ws.string()) + ",\"query\":" + json_quoted(q) + "}";
        // Built outside the timed part, so the bare figure contains no query translation while the
        // command figure does.
        std::string fts = workspace::build_fts_query(q);
        // This untimed call supplies the hit count and, with the bare run below, warms the caches,
        // so the first timed run is not a cold one.
        auto first = must(commands.call("search_pages", body), "search_pages");
        size_t hits = 0;
        // Counts the "id" keys in the JSON text instead of parsing it. Quotes inside a title or
        // snippet are escaped there, so page text that mentions "id" in quotes does not match.
        for (size_t i = first->body.find("\"id\""); i != std::string::npos; i = first->body.find("\"id\"", i + 1))
            ++hits;
        bare.run(fts);
        std::vector<double> cmd_ms, bare_ms, direct_ms;
        for (int r = 0; r < runs; ++r) {
            auto start = Clock::now();
            must(commands.call("search_pages", body), "search_pages");
            cmd_ms.push_back(ms_since(start));
            start = Clock::now();
            bare.run(fts);
            bare_ms.push_back(ms_since(start));
            // The same command body on this thread: the dispatcher's hand-over to its worker and
            // back is the part of the latency that is not the store's.
            start = Clock::now();
            auto hits_direct = workspace::search_pages(ws, q);
            // Writing the hits out as JSON belongs inside the timed span, since the command also
            // returns its hits as JSON.
            std::string json =
                commands::records::search_hits_json(hits_direct.value_or(std::vector<workspace::SearchHit>{}));
            direct_ms.push_back(ms_since(start));
        }
        all_direct.insert(all_direct.end(), direct_ms.begin(), direct_ms.end());
        // rg gets the first word: it cannot require several words in one file.
        std::string first_word = q.substr(0, q.find(' '));
        std::vector<double> rg_ms;
        for (int r = 0; r < 3; ++r) rg_ms.push_back(time_rg(first_word, ws / "pages"));
        all_cmd.insert(all_cmd.end(), cmd_ms.begin(), cmd_ms.end());
        all_bare.insert(all_bare.end(), bare_ms.begin(), bare_ms.end());
        // Above 1 means the command is faster than rg: 200 ms for rg against 4 ms for the command
        // gives 50x. The smallest of these ratios is later reported as the slowest query.
        double speedup = median(rg_ms) / median(cmd_ms);
        rg_ratios.push_back(speedup);
        if (q == "s") {
            one_letter_ms = median(cmd_ms);
            one_letter_rg_ms = median(rg_ms);
        }
        std::printf("  %-26s %6zu %9.3f %9.3f %6.2fx %9.1f %7.0fx\n", ("\"" + q + "\"").c_str(), hits, median(cmd_ms),
                    median(bare_ms), median(cmd_ms) / median(bare_ms), median(rg_ms), speedup);
    }
    std::printf("  all queries: command median %.3f ms, p95 %.3f ms; bare median %.3f ms, p95 %.3f ms\n",
                median(all_cmd), percentile(all_cmd, 0.95), median(all_bare), percentile(all_bare, 0.95));
    std::printf("  RESULT search_vs_bare_%zu median %.2fx p95 %.2fx (goal <= 1.3x)\n", pages,
                median(all_cmd) / median(all_bare), percentile(all_cmd, 0.95) / percentile(all_bare, 0.95));
    std::printf("  without the dispatcher's thread hand-over: median %.3f ms (%.2fx), p95 %.3f ms (%.2fx)\n",
                median(all_direct), median(all_direct) / median(all_bare), percentile(all_direct, 0.95),
                percentile(all_direct, 0.95) / percentile(all_bare, 0.95));
    std::printf(
        "  RESULT search_vs_rg_%zu slowest-query speedup %.1fx (goal >= 5x), median speedup %.1fx (goal >= 20x)\n",
        pages, *std::min_element(rg_ratios.begin(), rg_ratios.end()), median(rg_ratios));
    // The same line the interface benchmarks print for bench/run.sh's closing table.
    double load = 0;
    // The one-minute load average goes into the row so that a reader can tell a figure taken on a
    // busy machine.
    getloadavg(&load, 1);
    const double faster = one_letter_rg_ms / one_letter_ms;
    std::printf(
        "ROW | one-letter search \"s\", %zu pages | %.1f ms | rg -i -l %.1f ms | %.2fx | >= 5x faster | %s | load "
        "%.2f\n",
        pages, one_letter_ms, one_letter_rg_ms, faster, faster >= 5 ? "met" : "MISSED", load);
}

// Medians of repeated saves of one page into each workspace, alternating between them so that
// drift of the machine hits both alike.
void bench_save(commands::Dispatcher& commands, const Vocabulary& words, const Workspaces& w, size_t file_bytes,
                int runs, const char* label) {
    // The seed depends on the page size, so the 3 KB and 1 MB runs draw different pages, while
    // each run of the program repeats its own.
    PageGenerator generator(words, 2, 99 + file_bytes);
    std::vector<Page> variants;
    // The block structure around the text adds a share that depends on the page: size the text
    // by a few trial pages, then make the variants.
    size_t chars = file_bytes * 2 / 3;
    // Each trial scales the text length by wanted size over made size. For 3,000 bytes the start
    // is 2,000 characters; if that makes a 4,000-byte page, the next try uses 2000 * 3000 / 4000 =
    // 1,500. Repeating corrects for the part of the page that does not grow with the text.
    for (int trial = 0; trial < 3; ++trial) {
        double made = static_cast<double>(generator.make(0, chars).content.size());
        chars = static_cast<size_t>(static_cast<double>(chars) * static_cast<double>(file_bytes) / made);
    }
    for (int i = 0; i < 4; ++i) variants.push_back(generator.make(i % 2, chars));
    // The id is the same in each body, so all saves go to one page and the workspace does not grow
    // during the timing.
    auto body = [&](const std::filesystem::path& ws, const Page& page, const std::string& links_to) {
        std::string links = "[" + json_quoted(links_to) + "]";
        return "{\"path\":" + json_quoted(ws.string()) +
               ",\"id\":\"bench-save-page\",\"content\":" + json_quoted(page.content) +
               ",\"title\":" + json_quoted(page.title) + ",\"text\":" + json_quoted(page.text) + ",\"links\":" + links +
               "}";
    };
    // All bodies are made before the clock starts, as escaping a 1 MB page into JSON would
    // otherwise weigh on the save time. Index 20 requires both workspaces to hold more than 20
    // pages, which limits how far SCALE may shrink the large one.
    std::vector<std::string> small_bodies, large_bodies;
    for (const auto& v : variants) {
        small_bodies.push_back(body(w.small, v, w.small_ids[20]));
        large_bodies.push_back(body(w.large, v, w.large_ids[20]));
    }
    // The first save creates the page and is not timed, so the timed ones all replace an existing
    // page.
    must(commands.call("save_page", small_bodies[0]), "save_page");
    must(commands.call("save_page", large_bodies[0]), "save_page");
    std::vector<double> small_ms, large_ms;
    for (int r = 0; r < runs; ++r) {
        // Starting at r + 1 makes each save send a different variant from the one before it: the
        // untimed save used variant 0, then come 1, 2, 3, 0 and so on. Both workspaces get the
        // same variant in the same round.
        const auto& sb = small_bodies[static_cast<size_t>(r + 1) % small_bodies.size()];
        const auto& lb = large_bodies[static_cast<size_t>(r + 1) % large_bodies.size()];
        auto start = Clock::now();
        must(commands.call("save_page", sb), "save_page");
        small_ms.push_back(ms_since(start));
        start = Clock::now();
        must(commands.call("save_page", lb), "save_page");
        large_ms.push_back(ms_since(start));
    }
    std::printf("\nsave_page of a %s page (page file of %zu bytes, text %zu), medians of %d saves\n", label,
                variants[0].content.size(), variants[0].text.size(), runs);
    std::printf("  %zu pages: %.2f ms (p95 %.2f)   %zu pages: %.2f ms (p95 %.2f)\n", w.small_n, median(small_ms),
                percentile(small_ms, 0.95), w.large_n, median(large_ms), percentile(large_ms, 0.95));
    std::printf("  RESULT save_%s_%zu_vs_%zu %.2fx (goal <= 1.3x)\n", label, w.large_n, w.small_n,
                median(large_ms) / median(small_ms));
}

// Compares the time to list the pages that link to one page across the two sizes. Hub pages are
// left out of the random draw and timed separately at the end, because their many backlinks make
// the result itself larger.
void bench_backlinks(commands::Dispatcher& commands, const Workspaces& w) {
    // Random non-hub pages of each workspace, asked alternately so that drift hits both alike.
    std::mt19937_64 rng(5);
    auto body_for = [&](const std::filesystem::path& ws, const std::vector<std::string>& ids) {
        // The first kHubs ids are the hubs, so the draw covers index kHubs up to the last one.
        // Each workspace must have more pages than kHubs, since the remainder is taken by the
        // difference.
        const auto& id = ids[PageGenerator::kHubs + rng() % (ids.size() - PageGenerator::kHubs)];
        return "{\"path\":" + json_quoted(ws.string()) + ",\"id\":" + json_quoted(id) + "}";
    };
    std::vector<double> small_ms, large_ms;
    for (int i = 0; i < 400; ++i) {
        std::string small_body = body_for(w.small, w.small_ids);
        std::string large_body = body_for(w.large, w.large_ids);
        auto start = Clock::now();
        must(commands.call("backlinks", small_body), "backlinks");
        // The first 100 rounds run but are not recorded, which leaves 300 samples for each
        // workspace.
        if (i >= 100) small_ms.push_back(ms_since(start));
        start = Clock::now();
        must(commands.call("backlinks", large_body), "backlinks");
        if (i >= 100) large_ms.push_back(ms_since(start));
    }
    auto hub = [&](const std::filesystem::path& ws, const std::string& id) {
        std::string body = "{\"path\":" + json_quoted(ws.string()) + ",\"id\":" + json_quoted(id) + "}";
        std::vector<double> ms;
        size_t hits = 0;
        for (int i = 0; i < 10; ++i) {
            auto start = Clock::now();
            auto out = must(commands.call("backlinks", body), "backlinks");
            ms.push_back(ms_since(start));
            // Reset in each round, so the count printed is that of one answer and not the sum of
            // ten.
            hits = 0;
            for (size_t p = out->body.find("\"id\""); p != std::string::npos; p = out->body.find("\"id\"", p + 1))
                ++hits;
        }
        std::printf("  hub page: %zu backlinks in %.2f ms\n", hits, median(ms));
    };
    std::printf(
        "\nbacklinks of 300 random pages after 100 warm-up calls (each has a few backlinks in either workspace)\n");
    std::printf("  %zu pages: median %.3f ms, p95 %.3f ms   %zu pages: median %.3f ms, p95 %.3f ms\n", w.small_n,
                median(small_ms), percentile(small_ms, 0.95), w.large_n, median(large_ms), percentile(large_ms, 0.95));
    hub(w.small, w.small_ids[0]);
    hub(w.large, w.large_ids[0]);
    std::printf("  RESULT backlinks_%zu_vs_%zu %.2fx (goal <= 1.3x), absolute %.3f ms\n", w.large_n, w.small_n,
                median(large_ms) / median(small_ms), median(large_ms));
}

// What one page's index update costs, and what finding a row by the unindexed `id` column (as a
// lookup without the id table must) would cost at each size.
void bench_reindex(const Vocabulary& words, const std::vector<std::pair<std::filesystem::path, size_t>>& sizes) {
    std::printf("\nre-indexing one page (index only, medians of 20), and a lookup by the unindexed id column\n");
    for (const auto& [ws, n] : sizes) {
        // Made anew with the same seed for each workspace, so every size indexes the same page and
        // only the index around it differs.
        PageGenerator generator(words, 1, 4242);
        Page page = generator.make(0, 3000);
        std::vector<double> ms, scan_ms;
        for (int i = 0; i < 20; ++i) {
            auto start = Clock::now();
            // Goes around the dispatcher and writes no page file, so the time is that of the index
            // alone. The first pass adds the entry and the later ones replace it; the median of 20
            // reflects the replacing.
            if (auto ok = workspace::index_saved_page(ws, "bench-reindex", page.title, page.text, page.links); !ok) {
                std::fprintf(stderr, "%s\n", ok.error().c_str());
                std::exit(1);
            }
            ms.push_back(ms_since(start));
        }
        auto db = workspace::IndexDb::open(ws);
        for (int i = 0; i < 5; ++i) {
            auto scan = workspace::Statement::create(db->handle(), "SELECT rowid FROM pages_fts WHERE id = ?1");
            scan->bind(1, std::string_view("bench-reindex"));
            auto start = Clock::now();
            // Steps until no row is left, even after the match: ids are not indexed here, so
            // SQLite has to read the whole table, which is the cost being shown.
            while (scan->step().value_or(false)) {
            }
            scan_ms.push_back(ms_since(start));
        }
        std::printf("  %6zu pages: re-index %.2f ms; scan for one id %.2f ms\n", n, median(ms), median(scan_ms));
        // Takes the entry out again. It has no page file behind it, and the searches that follow
        // should see the index as it was built.
        workspace::remove_page_from_index(ws, "bench-reindex");
    }
}

// What adding the prefix index costs an index written without it, as a workspace opens: the
// workspace's rows copied into a table made the old way, then upgraded in place.
void bench_prefix_upgrade(const std::filesystem::path& from, size_t n) {
    std::filesystem::path ws = from.parent_path() / ("upgrade-" + std::to_string(n));
    // Clears what an interrupted run may have left, since creating the table below would fail in
    // an index that already has it.
    std::filesystem::remove_all(ws);
    std::filesystem::create_directories(ws);
    {
        sqlite3* raw = nullptr;
        sqlite3_open((ws / ".fvindex.db").c_str(), &raw);
        // The table has to exist before IndexDb::open sees the file, so that the open meets an
        // index that lacks the prefix option. The raw connection is closed before the store opens
        // its own.
        sqlite3_exec(raw, "CREATE VIRTUAL TABLE pages_fts USING fts5(id UNINDEXED, title, body)", nullptr, nullptr,
                     nullptr);
        sqlite3_close(raw);
    }
    auto db = workspace::IndexDb::open(ws);
    // The rows are copied in one transaction, which saves a commit per row. Row numbers are copied
    // too, so the entries in page_rows keep matching those in pages_fts. DETACH comes after COMMIT
    // because SQLite refuses it inside a transaction.
    std::string copy =
        "ATTACH '" + (from / ".fvindex.db").string() +
        "' AS source; BEGIN; INSERT INTO pages_fts (rowid, id, title, body) SELECT rowid, id, title, body "
        "FROM source.pages_fts; INSERT INTO page_rows SELECT * FROM source.page_rows; COMMIT; "
        "DETACH source;";
    if (!db || !db->exec(copy.c_str())) {
        std::fprintf(stderr, "cannot make an index without the prefix index\n");
        std::exit(1);
    }
    auto before = std::filesystem::file_size(ws / ".fvindex.db");
    auto start = Clock::now();
    auto added = db->add_prefix_index(static_cast<std::int64_t>(n));
    double ms = ms_since(start);
    // Two outcomes count as failure: an error, and a successful call that reports nothing was
    // added. The second would mean that the time measured no upgrade at all.
    if (!added || !*added) {
        std::fprintf(stderr, "adding the prefix index failed: %s\n", added ? "not added" : added.error().c_str());
        std::exit(1);
    }
    std::printf("\nadding the prefix index to an index of %zu pages made without it: %.0f ms (file %.1f MB before)\n",
                n, ms, static_cast<double>(before) / 1e6);
    std::filesystem::remove_all(ws);
}

// The index check: one pass of stat over the page files plus one query of the stamps, as after
// saves, and the thorough form with the quick integrity check of the index file, as after opening.
// The reference is the bare pass of stat alone.
void bench_check_index(fv::commands::Dispatcher& commands,
                       const std::vector<std::pair<std::filesystem::path, size_t>>& sizes) {
    std::printf("\ncheck_index on an index in step with its pages (medians of 7 runs, ms)\n");
    for (const auto& [ws, n] : sizes) {
        std::vector<double> stamps_ms, thorough_ms, stat_ms;
        for (int i = 0; i < 7; ++i) {
            // Both forms run in each round, with the pointer choosing the list the time goes into,
            // so neither form gets all the early or all the late runs.
            for (auto [thorough, into] : {std::pair{false, &stamps_ms}, std::pair{true, &thorough_ms}}) {
                std::string body =
                    "{\"path\":\"" + ws.string() + "\",\"thorough\":" + (thorough ? "true" : "false") + "}";
                auto start = Clock::now();
                auto out = commands.call("check_index", body);
                into->push_back(ms_since(start));
                // The answer must be exactly this text, with nothing repaired and no stale pages.
                // Otherwise the call did other work than checking and its time would not be
                // comparable. The message is cut to 200 characters because a list of stale pages
                // can be long.
                if (!out || out->body != R"({"repaired":null,"stale":[]})") {
                    std::fprintf(stderr, "check_index: %s\n",
                                 out ? out->body.substr(0, 200).c_str() : out.error().c_str());
                    std::exit(1);
                }
            }
            auto start = Clock::now();
            // Lists the folder afresh each time and calls stat on each entry, with no database
            // involved, which gives the least a check of all page files can cost.
            for (const auto& entry : std::filesystem::directory_iterator(ws / "pages")) {
                struct stat st {};
                ::stat(entry.path().c_str(), &st);
            }
            stat_ms.push_back(ms_since(start));
        }
        std::printf("  %6zu pages: stamps %.1f ms, thorough %.1f ms; bare stat pass %.1f ms\n", n, median(stamps_ms),
                    median(thorough_ms), median(stat_ms));
        std::printf("  RESULT check_index_%zu stamps %.1f ms (%.1fx the bare stat pass), thorough %.1f ms\n", n,
                    median(stamps_ms), median(stamps_ms) / median(stat_ms), median(thorough_ms));
    }
}

}  // namespace
}  // namespace fv::bench

int main(int argc, char** argv) {
    using namespace fv::bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: store_bench WORKDIR [SCALE]\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    Vocabulary words;
    Workspaces w;
    // SCALE changes only the medium and large workspaces; the small one stays at 1,000 pages as
    // the base of the ratios. With 0.1 the sizes are 1,000, 1,000 and 5,000, while the folder
    // names stay the same.
    w.small_n = 1000;
    w.medium_n = static_cast<size_t>(10000 * scale);
    w.large_n = static_cast<size_t>(50000 * scale);
    w.small = dir / "ws-1k";
    w.medium = dir / "ws-10k";
    w.large = dir / "ws-50k";
    std::printf("building workspaces in %s\n", dir.c_str());
    for (auto [path, n, seed] :
         {std::tuple{w.small, w.small_n, 1}, std::tuple{w.medium, w.medium_n, 2}, std::tuple{w.large, w.large_n, 3}}) {
        auto start = Clock::now();
        auto ids = build_workspace(path, words, n, static_cast<uint64_t>(seed));
        // The seed doubles as the mark of which workspace is being built: 1 is the small one and 3
        // the large one.
        if (seed == 1) w.small_ids = ids;
        if (seed == 3) w.large_ids = ids;
        uintmax_t bytes = 0;
        for (const auto& e : std::filesystem::directory_iterator(path / "pages")) bytes += e.file_size();
        std::printf("  %6zu pages: %.1f s, page files %.1f MB, index %.1f MB\n", n, ms_since(start) / 1000.0,
                    static_cast<double>(bytes) / 1e6,
                    static_cast<double>(std::filesystem::file_size(path / ".fvindex.db")) / 1e6);
    }
    // Flushed after each group, so results show up during a long run even when the output goes to
    // a file or pipe.
    std::fflush(stdout);

    // Declared before the dispatcher, so it is destroyed after it and outlasts the commands built
    // on it.
    NoPlatform platform;
    fv::commands::Dispatcher commands(fv::commands::command_table(platform));
    // Comes first because it accepts only an index in step with its page files, which holds right
    // after building.
    bench_check_index(commands, {{w.small, w.small_n}, {w.medium, w.medium_n}, {w.large, w.large_n}});
    std::fflush(stdout);
    bench_reindex(words, {{w.small, w.small_n}, {w.medium, w.medium_n}, {w.large, w.large_n}});
    bench_prefix_upgrade(w.small, w.small_n);
    std::fflush(stdout);
    bench_search(commands, words, w.medium, w.medium_n);
    std::fflush(stdout);
    bench_search(commands, words, w.large, w.large_n);
    std::fflush(stdout);
    bench_save(commands, words, w, 3000, 40, "3KB");
    // Only 12 saves, as each carries a megabyte. With so few samples the 95th percentile is simply
    // the slowest one, since 0.95 * 12 rounds up to 12.
    bench_save(commands, words, w, 1000000, 12, "1MB");
    std::fflush(stdout);
    bench_backlinks(commands, w);
    return 0;
}
