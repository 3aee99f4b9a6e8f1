// Runs one workspace export or import, for bench/run_archive.sh to time against the zip tools.
//
//   archive_bench export WORKSPACE DEST.zip
//   archive_bench import ARCHIVE.zip PARENT

#include <cstdio>
#include <string>

#include "cloud/archive/archive.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s export WORKSPACE DEST.zip | import ARCHIVE.zip PARENT\n", argv[0]);
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "export") {
        auto done = fv::cloud::zip_workspace(argv[2], argv[3]);
        if (!done) {
            std::fprintf(stderr, "%s\n", done.error().c_str());
            return 1;
        }
        return 0;
    }
    if (mode == "import") {
        auto folder = fv::cloud::import_workspace(argv[2], argv[3]);
        if (!folder) {
            std::fprintf(stderr, "%s\n", folder.error().c_str());
            return 1;
        }
        std::printf("%s\n", folder->c_str());
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
