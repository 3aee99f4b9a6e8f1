// Builds a small folder tree from arbitrary bytes (odd names, nesting, links to folders and files,
// dangling links, pipes named like documents) and reads it as the Markdown folder import does.
// Besides the sanitizers' findings, it stops when the result holds more folders than the tree has:
// each real folder is read once per walk, however many links lead to it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "workspace/md_tree.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxEntries = 48;

struct Sandbox {
    fs::path top;

    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "fv-fuzz-md-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        top = pattern;
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
};

class Input {
  public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return empty() ? 0 : m_data[m_pos++]; }

    // A name of 1 to 12 bytes, any byte but "/" and NUL; "." and ".." become other names.
    std::string name() {
        size_t length = 1 + byte() % 12;
        std::string out;
        while (out.size() < length && !empty()) {
            char c = static_cast<char>(byte());
            if (c != '/' && c != '\0') out.push_back(c);
        }
        if (out.empty() || out == "." || out == "..") out = "n" + out;
        return out;
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

const char* const kExtensions[] = {".md", ".markdown", ".MD", ".docx", ".pdf", ".PDF", ".txt", "", "."};

void build_tree(Input& in, const fs::path& root, size_t& folders) {
    std::vector<fs::path> dirs{root};
    std::vector<fs::path> stack{root};
    std::vector<fs::path> made_files;
    std::error_code ec;
    for (size_t made = 0; made < kMaxEntries && !in.empty(); ++made) {
        const fs::path here = stack.back();
        switch (in.byte() % 7) {
            case 0: {  // a sub-folder, entered
                fs::path dir = here / in.name();
                if (fs::create_directory(dir, ec)) {
                    ++folders;
                    dirs.push_back(dir);
                    stack.push_back(dir);
                }
                break;
            }
            case 1:  // back up one level
                if (stack.size() > 1) stack.pop_back();
                break;
            case 2: {  // a file with one of the extensions that matter
                fs::path file = here / (in.name() + kExtensions[in.byte() % std::size(kExtensions)]);
                std::string content;
                for (size_t n = in.byte() % 32; n > 0 && !in.empty(); --n)
                    content.push_back(static_cast<char>(in.byte()));
                std::ofstream(file, std::ios::binary) << content;
                made_files.push_back(file);
                break;
            }
            case 3: {  // a link to a folder of the tree: absolute, so it may point up, across or at itself
                const fs::path& target = dirs[in.byte() % dirs.size()];
                fs::create_directory_symlink(target, here / in.name(), ec);
                break;
            }
            case 4: {  // a relative link upwards, or one that leads nowhere
                std::string target;
                for (size_t n = in.byte() % 4; n > 0; --n) target += "../";
                target += in.byte() % 2 ? "." : in.name();
                if (fs::weakly_canonical(here / target, ec).string().starts_with(root.string())) {
                    fs::create_directory_symlink(target, here / in.name(), ec);
                }
                break;
            }
            case 5:  // a link to a file
                if (!made_files.empty()) {
                    fs::create_symlink(made_files[in.byte() % made_files.size()], here / (in.name() + ".md"), ec);
                }
                break;
            case 6:  // a pipe named like a document, which must not block the walk
                ::mkfifo((here / (in.name() + ".md")).c_str(), 0600);
                break;
        }
    }
}

size_t count_folders(const std::vector<fv::workspace::MdEntry>& entries) {
    size_t n = 0;
    for (const auto& entry : entries) {
        if (entry.is_dir) n += 1 + count_folders(entry.children);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sandbox sandbox;
    fs::path root = sandbox.top / "tree";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directory(root);

    Input in(data, size);
    size_t folders = 0;
    build_tree(in, root, folders);

    auto entries = fv::workspace::read_md_tree(root);
    if (entries) {
        (void)fv::workspace::md_entries_to_json(*entries);
        if (count_folders(*entries) > folders) {
            std::fprintf(stderr, "a folder was read more than once\n");
            std::abort();
        }
    }
    return 0;
}
