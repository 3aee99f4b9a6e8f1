// How long a page save waits while a slow search runs, and how long that search itself takes:
// a query of 32 one-letter prefixes on a generated workspace, with a save sent 50 ms after it.
// The floor is the same save with nothing else running, measured in the same run, interleaved.
// Usage: search_hold_bench WORKDIR [PAGES]

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "store_workspace.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct NoPlatform : fv::commands::Platform {
    void open_dialog(fv::commands::DialogOptions, fv::commands::PathCallback done) override { done(std::nullopt); }
    void save_dialog(fv::commands::DialogOptions, fv::commands::PathCallback done) override { done(std::nullopt); }
    void is_fullscreen(std::function<void(bool)> done) override { done(false); }
    void show_in_folder(std::string, fv::commands::StatusCallback done) override { done(fv::fail("no file manager")); }
};

std::string json_quoted(std::string_view s) {
    std::string out;
    fv::json::write_string(out, s);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace fv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: search_hold_bench WORKDIR [PAGES]\n");
        return 2;
    }
    std::filesystem::path ws = std::filesystem::path(argv[1]) / "ws-hold";
    size_t pages = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 10000;
    bench::Vocabulary words;
    auto ids = bench::build_workspace(ws, words, pages, 5);
    NoPlatform platform;
    commands::Dispatcher commands(commands::command_table(platform));

    std::string query;
    // One letter that starts many common words, so that most pages match every term (FV_HOLD_LETTERS
    // sets others, used in turn).
    const std::string letters = std::getenv("FV_HOLD_LETTERS") ? std::getenv("FV_HOLD_LETTERS") : "t";
    for (size_t i = 0; i < 32; ++i) query += std::string(i ? " " : "") + letters[i % letters.size()];
    std::string search = "{\"path\":" + json_quoted(ws.string()) + ",\"query\":" + json_quoted(query) + "}";
    auto save_body = [&](int n) {
        return "{\"path\":" + json_quoted(ws.string()) + ",\"id\":" + json_quoted(ids[0]) +
               ",\"content\":\"[]\",\"title\":\"T\",\"text\":" + json_quoted("saved words " + std::to_string(n)) +
               ",\"links\":[]}";
    };

    std::vector<double> alone, beside, search_ms;
    const int runs = 5;
    for (int r = 0; r < runs; ++r) {
        auto start = Clock::now();
        if (!commands.call("save_page", save_body(r * 2))) std::fprintf(stderr, "save failed\n");
        alone.push_back(ms_since(start));

        auto searched = std::make_shared<std::promise<double>>();
        auto search_start = Clock::now();
        commands.dispatch("search_pages", search,
                          [searched, search_start](commands::Outcome) { searched->set_value(ms_since(search_start)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        start = Clock::now();
        if (!commands.call("save_page", save_body(r * 2 + 1))) std::fprintf(stderr, "save failed\n");
        beside.push_back(ms_since(start));
        search_ms.push_back(searched->get_future().get());
    }
    std::printf("%zu pages, medians of %d runs\n", pages, runs);
    std::printf("  save alone            %9.1f ms\n", median(alone));
    std::printf("  save beside search    %9.1f ms (%.1fx the save alone)\n", median(beside),
                median(beside) / median(alone));
    std::printf("  32-term search itself %9.1f ms\n", median(search_ms));
    if (std::getenv("FV_HOLD_KEEP") == nullptr) std::filesystem::remove_all(ws);
    return 0;
}
