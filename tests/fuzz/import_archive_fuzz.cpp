// Feeds arbitrary bytes to the workspace importer as an archive file. Besides the sanitizers'
// findings, it stops on what an import must never do: write outside its new folder, or leave a
// folder behind when it fails.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cloud/archive/archive.h"

namespace fs = std::filesystem;

namespace {

struct Sandbox {
    fs::path top;
    fs::path archive;
    fs::path parent;

    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "fv-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        top = pattern;
        archive = top / "input.zip";
        parent = top / "parent";
        fs::create_directories(parent);
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
};

size_t count_entries(const fs::path& folder) {
    size_t n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sandbox sandbox;
    {
        std::ofstream out(sandbox.archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto result = fv::cloud::import_workspace(sandbox.archive, sandbox.parent);

    // Exactly the archive and the parent at the top, and in the parent one new folder after an
    // import and nothing after a failure.
    if (count_entries(sandbox.top) != 2 || count_entries(sandbox.parent) != (result ? 1u : 0u)) {
        std::fprintf(stderr, "import wrote outside its folder\n");
        std::abort();
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sandbox.parent)) fs::remove_all(entry.path(), ec);
    return 0;
}
