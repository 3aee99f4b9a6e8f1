// Cloud round trips against the loopback lab: sign-in, and backup and restore of a workspace
// beside the archive export and import alone. Run by bench/run_cloud.sh inside a private keyring
// with the session's default browser played by a script.
//
//   cloud_bench SETTINGS.json WORKSPACE SCRATCH RUNS
// Prints one line per measurement: name, median milliseconds, and for backups the peak resident
// memory the upload added.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/archive/archive.h"
#include "cloud/backup/backup_client.h"
#include "cloud/backup/cloud_services.h"
#include "cloud/vault/vault.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A memory figure of this process from /proc/self/status in KiB: VmHWM is the peak resident set
// (writing 5 to clear_refs starts a new peak), VmRSS the current one.
long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

[[noreturn]] void die(const std::string& what) {
    std::cerr << "cloud_bench: " << what << "\n";
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) die("usage: cloud_bench SETTINGS.json WORKSPACE SCRATCH RUNS");
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    auto config = fv::cloud::cloud_config_from_json(text.str());
    if (!config) die(config.error());
    std::filesystem::path workspace = argv[2];
    std::filesystem::path scratch = argv[3];
    int runs = std::max(1, std::atoi(argv[4]));
    fv::cloud::configure_cloud(*config);
    auto& cloud = fv::cloud::cloud_services();

    std::vector<double> logins, exports, imports, backups, restores;
    long upload_peak = 0;
    long export_peak = 0;
    uint64_t archive_bytes = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        auto account = cloud.signin->login();
        logins.push_back(ms_since(start));
        if (!account) die("sign-in: " + account.error());

        std::filesystem::path zip = scratch / "export.zip";
        long export_before = status_kib("VmRSS");
        reset_peak();
        start = Clock::now();
        if (auto ok = fv::cloud::zip_workspace(workspace, zip); !ok) die("export: " + ok.error());
        exports.push_back(ms_since(start));
        export_peak = std::max(export_peak, status_kib("VmHWM") - export_before);
        archive_bytes = std::filesystem::file_size(zip);
        std::filesystem::create_directories(scratch / "imports");
        start = Clock::now();
        auto imported = fv::cloud::import_workspace(zip, scratch / "imports");
        imports.push_back(ms_since(start));
        if (!imported) die("import: " + imported.error());
        std::filesystem::remove_all(*imported);

        long before = status_kib("VmRSS");
        reset_peak();
        start = Clock::now();
        auto blob = cloud.backups->backup(workspace);
        backups.push_back(ms_since(start));
        if (!blob) die("backup: " + blob.error());
        upload_peak = std::max(upload_peak, status_kib("VmHWM") - before);

        std::filesystem::create_directories(scratch / "restores");
        start = Clock::now();
        auto restored = cloud.backups->restore(*blob, scratch / "restores");
        restores.push_back(ms_since(start));
        if (!restored) die("restore: " + restored.error());
        std::filesystem::remove_all(*restored);
        if (auto ok = cloud.backups->delete_backup(*blob); !ok) die("delete: " + ok.error());
    }
    double mb = archive_bytes / 1e6;
    std::printf("archive: %.1f MB\n", mb);
    std::printf("sign-in round trip: %.0f ms\n", median(logins));
    std::printf("export alone: %.0f ms (%.1f MB/s)\n", median(exports), mb / median(exports) * 1000);
    std::printf("backup (token + export + upload): %.0f ms (%.1f MB/s, %.2fx export)\n", median(backups),
                mb / median(backups) * 1000, median(backups) / median(exports));
    std::printf("import alone: %.0f ms (%.1f MB/s)\n", median(imports), mb / median(imports) * 1000);
    std::printf("restore (token + download + import): %.0f ms (%.1f MB/s, %.2fx import)\n", median(restores),
                mb / median(restores) * 1000, median(restores) / median(imports));
    std::printf("peak memory added during backup: %.1f MB (export alone: %.1f MB)\n", upload_peak / 1024.0,
                export_peak / 1024.0);
    return 0;
}
