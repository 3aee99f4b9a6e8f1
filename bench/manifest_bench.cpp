// open_workspace and save_manifest on a workspace whose manifest has 10,000 nodes, through the real
// command table, against the bare cost of the same file work with a general-purpose JSON library
// (read + parse; serialise + write). Prints medians and their ratios.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "common/files.h"
#include "common/json.h"
#include "workspace/workspace.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Answers each request at once through its callback: dialogs as cancelled, fullscreen as false,
// the file manager as a failure. The command table can then be built and called with no desktop
// behind it.
struct NoPlatform : fv::commands::Platform {
    void open_dialog(fv::commands::DialogOptions, fv::commands::PathCallback done) override { done(std::nullopt); }
    void save_dialog(fv::commands::DialogOptions, fv::commands::PathCallback done) override { done(std::nullopt); }
    void is_fullscreen(std::function<void(bool)> done) override { done(false); }
    void show_in_folder(std::string, fv::commands::StatusCallback done) override { done(fv::fail("no file manager")); }
};

// Some entries hold non-ASCII text, so titles put multi-byte UTF-8 through the JSON writers and
// parsers too. Adding or removing a word changes the titles drawn from the same seed.
const char* kWords[] = {"release", "notes", "design", "review",       "onboarding", "Übersicht", "API", "roadmap",
                        "meeting", "2026",  "plan",   "architecture", "glossary",   "how-to",    "FAQ", "incident"};

std::string title(std::mt19937& rng) {
    std::string out;
    int words = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < words; ++i) {
        if (i) out += ' ';
        out += kWords[rng() % std::size(kWords)];
    }
    return out;
}

// Builds a random subtree depth first. The budget is shared by reference through the whole
// recursion: each node takes one before its children are made, and the loop checks it again before
// each child, so the tree never overshoots. Only depths 0 to 3 get children, at most five each, so
// one root yields at most 1 + 5 + 25 + 125 + 625 = 781 nodes.
fv::workspace::PageNode node(std::mt19937& rng, int& budget, int depth) {
    fv::workspace::PageNode n;
    // The formatted id is 8-4-4-4-12 digits with four dashes, 36 characters, so 40 bytes leave
    // room for the terminator.
    char id[40];
    std::snprintf(id, sizeof id, "%08x-%04x-4%03x-a%03x-%012llx", static_cast<unsigned>(rng()),
                  static_cast<unsigned>(rng() & 0xffff), static_cast<unsigned>(rng() & 0xfff),
                  static_cast<unsigned>(rng() & 0xfff), static_cast<unsigned long long>(rng()) & 0xffffffffffffull);
    n.id = id;
    n.title = title(rng);
    n.kind = rng() % 10 == 0 ? "folder" : "page";
    if (rng() % 4 == 0) n.icon = "📘";
    if (rng() % 6 == 0) n.tags = {"draft", "team"};
    if (rng() % 20 == 0) n.cover = "assets/" + n.id + "-1a2b3c4d.png";
    --budget;
    int children = depth < 4 ? static_cast<int>(rng() % 6) : 0;
    for (int i = 0; i < children && budget > 0; ++i) n.children.push_back(node(rng, budget, depth + 1));
    return n;
}

// Needs at least one run, as an empty list has no middle element. 31 runs give the 16th smallest
// time; an even count gives the upper of the two middle ones, not their mean.
double median_ms(int runs, const std::function<void()>& fn) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        fn();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int nodes = argc > 1 ? std::atoi(argv[1]) : 10000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 31;
    // The process id keeps benchmarks running at the same time out of each other's workspace.
    fs::path dir = fs::temp_directory_path() / ("fv-bench-manifest-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    // A fixed seed, so that repeated runs of one build measure the same tree.
    std::mt19937 rng(42);
    fv::workspace::Manifest manifest;
    // Each root takes at least one from the budget, so the loop ends with exactly the requested
    // number of nodes; 10,000 need 13 roots or more.
    int budget = nodes;
    while (budget > 0) manifest.pages.push_back(node(rng, budget, 0));
    for (int i = 0; i < 50; ++i) {
        // A budget of its own and depth 4 make each trash entry a single leaf. These 50 come on
        // top of the node count that is printed.
        int b = 1;
        manifest.trash.push_back({node(rng, b, 4), std::nullopt, static_cast<uint64_t>(i), 1700000000000ull + i});
    }
    if (!fv::workspace::open_workspace(dir)) return 1;
    if (!fv::workspace::save_manifest(dir, manifest)) return 1;
    std::string text = *fv::files::read_file(dir / "manifest.json");
    // Both the save command and its reference parse this same text, so their inputs match.
    std::string manifest_arg = fv::workspace::manifest_to_compact_json(manifest);
    std::string path_arg;
    fv::json::write_string(path_arg, dir.string());

    // Declared before the dispatcher, so it is destroyed after it.
    NoPlatform platform;
    fv::commands::Dispatcher dispatcher(fv::commands::command_table(platform));
    std::string open_body = "{\"path\":" + path_arg + "}";
    std::string save_body = "{\"path\":" + path_arg + ",\"manifest\":" + manifest_arg + "}";

    double open_cmd = median_ms(runs, [&] {
        // A failed command stops the benchmark rather than entering the median as a fast run.
        if (!dispatcher.call("open_workspace", open_body)) std::abort();
    });
    double open_ref = median_ms(runs, [&] {
        std::ifstream in(dir / "manifest.json", std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        auto parsed = nlohmann::json::parse(buffer.str());
        if (parsed.size() == 0) std::abort();
    });
    double save_cmd = median_ms(runs, [&] {
        if (!dispatcher.call("save_manifest", save_body)) std::abort();
    });
    auto reference_doc = nlohmann::ordered_json::parse(manifest_arg);
    // The temporary stream closes at the end of its statement, so flushing its buffer to the
    // system is timed. It writes a file of its own and leaves the manifest alone.
    double save_ref = median_ms(runs, [&] {
        auto parsed = nlohmann::ordered_json::parse(manifest_arg);
        std::string out = parsed.dump(2);
        std::ofstream(dir / "reference.json", std::ios::binary | std::ios::trunc) << out;
    });

    // The write the interface makes: the same save, guarded by the stamp of the file it builds on.
    std::string stamp_arg;
    // Read after the plain saves, which rewrite the file. One stamp serves all the guarded runs,
    // which rely on it staying valid when identical content is written again.
    fv::json::write_string(stamp_arg, *fv::workspace::manifest_stamp(dir));
    std::string guarded_body =
        "{\"path\":" + path_arg + ",\"manifest\":" + manifest_arg + ",\"stamp\":" + stamp_arg + "}";
    double guarded_cmd = median_ms(runs, [&] {
        if (!dispatcher.call("save_manifest_if_unchanged", guarded_body)) std::abort();
    });
    double stamp_cmd = median_ms(runs, [&] {
        if (!dispatcher.call("manifest_stamp", open_body)) std::abort();
    });

    std::printf("manifest: %d nodes, %zu bytes on disk\n", nodes, text.size());
    std::printf(
        "save_manifest_if_unchanged median %8.2f ms   save_manifest %8.2f ms   ratio %.2f; manifest_stamp %8.2f ms\n",
        guarded_cmd, save_cmd, guarded_cmd / save_cmd, stamp_cmd);
    // A ratio above 1 means the command is slower than its reference: 30 ms against 20 ms prints
    // 1.50.
    std::printf("open_workspace   median %8.2f ms   reference (read + parse)            %8.2f ms   ratio %.2f\n",
                open_cmd, open_ref, open_cmd / open_ref);
    std::printf("save_manifest    median %8.2f ms   reference (parse + pretty + write)  %8.2f ms   ratio %.2f\n",
                save_cmd, save_ref, save_cmd / save_ref);
    fs::remove_all(dir);
    return 0;
}
