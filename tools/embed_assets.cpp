// Packs a folder into one blob of individually zlib-compressed files for the executables to carry.
// Layout: "FVUI", u32 count, then per file: u32 name length, name, u32 size, u32 packed size, data.
// A missing folder packs a single placeholder page, so the host builds before the interface has.
// Each further NAME=FILE argument packs FILE under NAME, in place of a file of that name in the
// folder: the build adds what only it knows (the host's part of the component notices).

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string compress_text(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
                  Z_BEST_COMPRESSION) != Z_OK) {
        std::cerr << "fv-embed: compression failed\n";
        std::exit(1);
    }
    out.resize(size);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: fv-embed DIR OUT [NAME=FILE...]\n";
        return 2;
    }
    fs::path root = argv[1];
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    if (fs::is_directory(root, ec)) {
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file()) continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream buffer;
            buffer << in.rdbuf();
            files.emplace_back(fs::relative(it->path(), root).generic_string(), buffer.str());
        }
    } else {
        files.emplace_back("index.html",
                           "<!doctype html><html><head><meta charset=\"utf-8\"><title>Folvane Docs</title></head>"
                           "<body><p>The interface has not been built. Run <code>make run</code>.</p></body></html>");
    }
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        auto eq = arg.find('=');
        std::ifstream in(arg.substr(eq == std::string::npos ? 0 : eq + 1), std::ios::binary);
        if (eq == std::string::npos || eq == 0 || !in) {
            std::cerr << "fv-embed: cannot read " << arg << "\n";
            return 1;
        }
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string name = arg.substr(0, eq);
        std::erase_if(files, [&](const auto& file) { return file.first == name; });
        files.emplace_back(name, buffer.str());
    }
    std::sort(files.begin(), files.end());
    std::string blob = "FVUI";
    put_u32(blob, static_cast<uint32_t>(files.size()));
    for (const auto& [name, data] : files) {
        std::string packed = compress_text(data);
        put_u32(blob, static_cast<uint32_t>(name.size()));
        blob += name;
        put_u32(blob, static_cast<uint32_t>(data.size()));
        put_u32(blob, static_cast<uint32_t>(packed.size()));
        blob += packed;
    }
    fs::path tmp = fs::path(argv[2]).concat(".tmp");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(blob.data(), static_cast<std::streamsize>(blob.size()));
        if (!out) {
            std::cerr << "fv-embed: cannot write " << tmp << "\n";
            return 1;
        }
    }
    fs::rename(tmp, argv[2]);
    return 0;
}
