/*
 * Gives the tests temporary folders, small disks that can fill up, and helpers for reading,
 * writing and quoting text. The two classes tie a folder or a mount to an object's lifetime, and
 * their destructors ignore errors so that cleanup does not fail a test.
 */
#include "test_support.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "common/json.h"

namespace fv::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fv-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the six X characters and returns a pointer into
    // `pattern`, so the path is copied below.
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests make folders read-only on purpose; give the owner its rights back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Links are left out because changing permissions follows them and could reach a folder
        // outside. Rights are added before the iterator steps on, since that step enters the
        // folder.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
    }
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

SmallDisk::SmallDisk(const std::filesystem::path& where, size_t bytes) : m_where(where) {
    std::error_code ec;
    std::filesystem::create_directories(where, ec);
    if (::geteuid() != 0) return;
    std::string options = "size=" + std::to_string(bytes);
    m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH takes the mount out of the tree even while files on it are still open.
    if (m_mounted) ::umount2(m_where.c_str(), MNT_DETACH);
}

std::string random_bytes(size_t size) {
    std::mt19937_64 rng{std::random_device{}()};
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

std::string read_text(const std::filesystem::path& path) {
    // A file that cannot be opened reads as empty text, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string quoted(const std::string& s) {
    std::string out;
    json::write_string(out, s);
    return out;
}

}  // namespace fv::test
