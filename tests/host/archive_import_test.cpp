/*
 * Unpacks ZIP archives into new folders and compares what arrives on disk. Python scripts write
 * most of the archives, well-formed ones as well as ones with hostile names or extreme
 * compression, and several tests compare the whole resulting tree, so that an unexpected file
 * fails them too. Where an import is refused, the error text is checked and usually the parent
 * folder as well, since a failure must leave nothing there. Further tests cover the naming of the
 * new folder, the free space, the clearing of folders left by killed imports, and the way through
 * the command dispatcher.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <set>

#include "archive_test_support.h"
#include "cloud/archive/archive.h"
#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "test_support.h"

namespace fv::cloud {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_process;
using test::run_python;
using test::TempDir;
using test::write_text;

// Writes an archive with Python's zipfile. Entries are [name, text]; a name ending in "/" is a
// directory entry. "stream" writes to a pipe-like file (data descriptors after each entry),
// "zip64" forces ZIP64 records. A 0x01 byte in a name is turned into NUL afterwards, because
// zipfile itself cuts names at NUL.
constexpr const char* kMakeArchive = R"(
import sys, zipfile, json, io
path, entries, mode = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3]
class Pipe(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
out = open(path, 'wb')
with zipfile.ZipFile(Pipe(out) if mode == 'stream' else out, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in entries:
        info = zipfile.ZipInfo(name)
        info.compress_type = zipfile.ZIP_STORED if name.endswith('/') else zipfile.ZIP_DEFLATED
        with z.open(info, 'w', force_zip64=(mode == 'zip64')) as e:
            e.write(text.encode())
out.close()
data = open(path, 'rb').read()
for name, _ in entries:
    if '\x01' in name:
        raw = name.encode()
        data = data.replace(raw, raw.replace(b'\x01', b'\x00'))
open(path, 'wb').write(data)
)";

// mode is "plain", "stream" or "zip64", as the script reads it. Names and texts must be UTF-8,
// because dump() throws on other bytes. A failed ASSERT leaves only this helper, so the calling
// test runs on, perhaps without a usable archive.
void make_archive(const fs::path& zip, const std::vector<std::pair<std::string, std::string>>& entries,
                  const std::string& mode = "plain") {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, text] : entries) list.push_back({name, text});
    auto result = run_python(kMakeArchive, {zip.string(), list.dump(), mode});
    ASSERT_EQ(result.status, 0) << result.output;
}

// Every path below `root` with its content; folders end in "/".
std::map<std::string, std::string> tree(const fs::path& root) {
    // Being a map, the result does not depend on the listing order. The slash after a folder's
    // name tells it from an empty file, whose content is the empty string as well.
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), root).string();
        if (it->is_directory()) {
            out[rel + "/"] = "";
        } else {
            out[rel] = read_text(it->path());
        }
    }
    return out;
}

// Imports go into a folder of their own below m_tmp, so a listing of that folder, or of m_tmp
// itself, shows whatever landed beside the new folder.
class ArchiveImport : public ::testing::Test {
  protected:
    fs::path parent() const { return m_tmp / "into"; }
    void SetUp() override { fs::create_directories(parent()); }
    TempDir m_tmp;
};

TEST_F(ArchiveImport, archives_from_other_writers_unpack_alike) {
    // A key ending in "/" is a folder. The map sorts it before the files in it, so the archives
    // that Python writes from this list name pages/ before pages/p1.json.
    const std::map<std::string, std::string> expected = {
        {"manifest.json", R"({"version":1,"pages":[]})"},
        {"pages/", ""},
        {"pages/p1.json", std::string(20000, 'x') + "end"},
        {".fvindex.db", "the index comes back unchanged"},
        {"assets/", ""},
        {"assets/empty.png", ""},
    };
    fs::path source = m_tmp / "source";
    for (const auto& [rel, content] : expected) {
        if (rel.back() == '/') continue;
        fs::create_directories((source / rel).parent_path());
        write_text(source / rel, content);
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [rel, content] : expected) entries.emplace_back(rel, content);

    struct Maker {
        std::string name;
        std::function<void(const fs::path&)> make;
    };
    const Maker makers[] = {
        {"zip tool",
         [&](const fs::path& z) {
             // source is the working folder, so the entries are named from there: pages/p1.json,
             // not source/pages/p1.json.
             run_process({"zip", "-q", "-r", z.string(), "."}, source);
         }},
        {"zip tool streaming (data descriptors)",
         [&](const fs::path& z) {
             // The path arrives as $0, the first argument after the script, and is quoted there,
             // so the shell neither splits nor interprets it. The "-" sends the archive to
             // standard output.
             auto r = run_process({"sh", "-c", "zip -q -r - . > \"$0\"", z.string()}, source);
             ASSERT_EQ(r.status, 0) << r.output;
         }},
        {"zip tool with ZIP64",
         [&](const fs::path& z) {
             run_process({"zip", "-q", "-r", "-fz", z.string(), "."}, source);
         }},
        {"python", [&](const fs::path& z) { make_archive(z, entries); }},
        {"python streaming (data descriptors)", [&](const fs::path& z) { make_archive(z, entries, "stream"); }},
        {"python with ZIP64", [&](const fs::path& z) { make_archive(z, entries, "zip64"); }},
        {"our own export", [&](const fs::path& z) { ASSERT_TRUE(zip_workspace(source, z)); }},
    };
    int n = 0;
    for (const auto& maker : makers) {
        SCOPED_TRACE(maker.name);
        // Each archive gets its own number, and its folder is named after it: made-0.zip unpacks
        // to made-0. With one name for all, the later folders would get a suffix and the check of
        // the path would fail.
        fs::path zip = m_tmp / ("made-" + std::to_string(n++) + ".zip");
        maker.make(zip);
        auto folder = import_workspace(zip, parent());
        ASSERT_TRUE(folder) << folder.error();
        EXPECT_EQ(*folder, (parent() / zip.stem()).string());
        auto got = tree(*folder);
        if (maker.name == "our own export") {
            // The root index is left out of an export; folders come from the files in them.
            auto want = expected;
            want.erase(".fvindex.db");
            EXPECT_EQ(got, want);
        } else {
            EXPECT_EQ(got, expected);
        }
    }
}

TEST_F(ArchiveImport, the_new_folder_is_named_after_the_archive_and_never_reuses_a_name) {
    fs::path zip = m_tmp / "src.zip";
    make_archive(zip, {{"a.txt", "a"}});
    fs::create_directories(parent() / "Notes");
    fs::create_directories(parent() / "Notes-1");
    write_text(parent() / "Taken", "a file counts");
    fs::create_symlink(m_tmp / "gone", parent() / "Dangling");  // so does a link to nothing

    struct Case {
        std::string archive_name;
        std::string folder;
    };
    // The order counts: the second Notes.zip gets Notes-3 because the first import has just made
    // Notes-2. Only the last extension is dropped, and ".zip" keeps its name, since a leading dot
    // starts no extension. A name that is not valid UTF-8 gives way to "workspace".
    const Case cases[] = {
        {"Notes.zip", "Notes-2"},
        {"Notes.zip", "Notes-3"},
        {".zip", ".zip"},
        {"Archive.tar.zip", "Archive.tar"},
        {"Taken.zip", "Taken-1"},
        {"Dangling.zip", "Dangling-1"},
        {"noext", "noext"},
        {"Tr\xC3\xA4ume.zip", "Tr\xC3\xA4ume"},
        {"bad\xFF.zip", "workspace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive_name);
        fs::path named = m_tmp / "archives" / c.archive_name;
        fs::create_directories(named.parent_path());
        // Notes.zip comes twice, and without overwrite_existing the second copy would throw.
        fs::copy_file(zip, named, fs::copy_options::overwrite_existing);
        auto folder = import_workspace(named, parent());
        ASSERT_TRUE(folder) << folder.error();
        EXPECT_EQ(*folder, (parent() / c.folder).string());
        EXPECT_EQ(read_text(parent() / c.folder / "a.txt"), "a");
    }

    // A path without a file name cannot be read as an archive, so no folder is made for it.
    auto folder = import_workspace(m_tmp / "archives" / "..", parent());
    ASSERT_FALSE(folder);
    // The case with the invalid name has already made "workspace", so a folder under that fallback
    // name would now be "workspace-1".
    EXPECT_FALSE(fs::exists(parent() / "workspace-1"));
}

TEST_F(ArchiveImport, hostile_names_are_skipped_silently_and_nothing_lands_outside) {
    fs::path zip = m_tmp / "hostile.zip";
    // Five of the eight entries must be skipped. Seen from into/hostile, ../evil.txt would land in
    // into/evil.txt and a/../../b.txt in into/b.txt, while a/../ok.txt climbs back only to hostile
    // itself. The script swaps the 0x01 for a NUL, which is one byte too, so no offset in the
    // archive shifts.
    make_archive(zip, {
                          {"../evil.txt", "climbs out"},
                          {"/abs.txt", "absolute"},
                          {"a/../../b.txt", "climbs out later"},
                          {"nul\x01x.txt", "NUL in the name"},
                          {"../../../../../../../../tmp/far.txt", "climbs far"},
                          {"a/../ok.txt", "climbs back to the top only"},
                          {"./dot.txt", "current folder"},
                          {"good/file.txt", "good"},
                      });

    auto folder = import_workspace(zip, parent());
    ASSERT_TRUE(folder) << folder.error();

    // "a" is met on the way to "a/../ok.txt", as the name is used as it stands.
    const std::map<std::string, std::string> want = {
        {"a/", ""},
        {"ok.txt", "climbs back to the top only"},
        {"dot.txt", "current folder"},
        {"good/", ""},
        {"good/file.txt", "good"},
    };
    EXPECT_EQ(tree(*folder), want);
    // Two levels are listed: first the folder above the parent, then the parent itself, where a
    // working folder left from unpacking would show as well.
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(m_tmp.path())) top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"hostile.zip", "into"}));
    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(parent())) beside.insert(entry.path().filename().string());
    EXPECT_EQ(beside, std::set<std::string>{"hostile"});
}

TEST_F(ArchiveImport, directory_entries_become_folders) {
    fs::path zip = m_tmp / "dirs.zip";
    // two/ has no entry of its own and must be made on the way to two/three/.
    make_archive(zip, {{"one/", ""}, {"two/three/", ""}});

    auto folder = import_workspace(zip, parent());

    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(tree(*folder), (std::map<std::string, std::string>{{"one/", ""}, {"two/", ""}, {"two/three/", ""}}));
}

TEST_F(ArchiveImport, broken_and_foreign_archives_fail_and_leave_nothing_behind) {
    fs::path good = m_tmp / "good.zip";
    make_archive(good, {{"a.txt", std::string(5000, 'a')}, {"b.txt", "b"}});
    std::string bytes = read_text(good);

    // A local header has 30 bytes, followed here by the five of "a.txt". The data therefore starts
    // at index 35, and the byte at index 38 is changed.
    std::string corrupt = bytes;  // a byte inside the first entry's compressed data
    corrupt[30 + 5 + 3] = static_cast<char>(corrupt[30 + 5 + 3] ^ 0x55);
    // The checksum stands at offset 14 of the local header and at offset 16 of the central record.
    // Both copies change alike, so the headers still agree and only the unpacked data contradicts
    // them.
    std::string wrong_crc = bytes;  // the first entry's checksum, in both headers
    size_t first_central = wrong_crc.find(std::string("PK\x01\x02", 4));
    wrong_crc[14] = static_cast<char>(wrong_crc[14] ^ 1);
    wrong_crc[first_central + 16] = static_cast<char>(wrong_crc[first_central + 16] ^ 1);
    std::string unsupported = bytes;  // method 1 (Shrink) in both headers of the first entry
    // The method is a two-byte little-endian field, at offset 8 here and 10 in the central record.
    // Its low byte goes from 8, deflate, to 1; the high byte is 0 already.
    unsupported[8] = 1;
    size_t central = unsupported.find(std::string("PK\x01\x02", 4));
    unsupported[central + 10] = 1;

    struct Case {
        std::string name;
        std::string content;
        std::string prefix;
    };
    // Each name also becomes the archive's file name and so the name wanted for the folder.
    // Cutting 30 bytes takes away the 22 of the end record and the last 8 of the central
    // directory.
    const Case cases[] = {
        {"text", "this is not an archive", "invalid Zip archive: "},
        {"empty", "", "invalid Zip archive: "},
        {"truncated", bytes.substr(0, bytes.size() - 30), "invalid Zip archive: "},
        {"cut in the middle", bytes.substr(0, bytes.size() / 2), "invalid Zip archive: "},
        {"corrupt data", corrupt, "invalid Zip archive: "},
        {"wrong checksum", wrong_crc, "invalid Zip archive: "},
        {"unsupported method", unsupported, "unsupported Zip archive: "},
    };
    // A folder of the same name that was there before belongs to the user and stays as it is.
    fs::create_directories(parent() / "corrupt data");
    write_text(parent() / "corrupt data" / "keep.txt", "mine");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path zip = m_tmp / (c.name + ".zip");
        write_text(zip, c.content);
        auto folder = import_workspace(zip, parent());
        ASSERT_FALSE(folder);
        EXPECT_EQ(folder.error().rfind(c.prefix, 0), 0u) << folder.error();
        EXPECT_EQ(folder.error().find('\n'), std::string::npos);
    }
    // The user's "corrupt data" has the very name that the archive asks for. Were a failed import
    // cleaned up by that name instead of by the folder it made, keep.txt would be lost.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(parent())) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"corrupt data"});
    EXPECT_EQ(read_text(parent() / "corrupt data" / "keep.txt"), "mine");
}

TEST_F(ArchiveImport, file_system_failures_carry_the_operating_system_text) {
    fs::path zip = m_tmp / "ok.zip";
    make_archive(zip, {{"a.txt", "a"}});
    fs::create_directories(m_tmp / "folder.zip");
    fs::path clash = m_tmp / "clash.zip";
    // x is a file entry, and x/y.txt then needs a folder of the same name. That clash shows up
    // only when the entries are put together on disk, so the empty parent checked at the end means
    // that nothing of x stayed either.
    make_archive(clash, {{"x", "file"}, {"x/y.txt", "under a file"}});

    struct Case {
        std::string name;
        fs::path zip;
        fs::path parent;
        std::string error;
    };
    const Case cases[] = {
        {"archive missing", m_tmp / "missing.zip", parent(), "No such file or directory"},
        {"archive is a folder", m_tmp / "folder.zip", parent(), "Is a directory"},
        {"parent is a file", zip, zip, "Not a directory"},
        {"entry below a file entry", clash, parent(), "File exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = import_workspace(c.zip, c.parent);
        ASSERT_FALSE(folder);
        EXPECT_EQ(folder.error(), c.error);
    }
    EXPECT_TRUE(fs::is_empty(parent()));
}

TEST_F(ArchiveImport, entries_that_name_no_file_are_skipped) {
    fs::path zip = m_tmp / "nameless.zip";
    make_archive(zip, {{"", "empty name"},
                       {".", "the folder itself"},
                       {"a/..", "climbs back to the folder itself"},
                       {"sub/b/..", "names the folder sub"},
                       {"./", "a directory entry for the folder itself"},
                       {"kept.txt", "kept"}});

    auto folder = import_workspace(zip, parent());

    ASSERT_TRUE(folder) << folder.error();
    // Neither a nor sub appears: for a name that ends in ".." not even the folders on its way are
    // made. That differs from a/../ok.txt among the hostile names, which leaves a behind.
    EXPECT_EQ(tree(*folder), (std::map<std::string, std::string>{{"kept.txt", "kept"}}));
}

// Archives made to fill the disk. Python writes them: "bomb" packs MB megabytes of zeros at the
// highest level (about 1030 to 1), "many" MB entries of one mebibyte of zeros each (every entry
// small enough to pass alone), "random" MB megabytes that do not compress, "shared" two entries
// whose directory records point at the same local data.
constexpr const char* kMakeHostile = R"(
import sys, zipfile, os, struct
path, kind, mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    if kind == 'bomb':
        z.writestr('zeros.bin', bytes(mb << 20))
    elif kind == 'many':
        for i in range(mb):
            z.writestr('pages/p%04d.json' % i, bytes(1 << 20))
    elif kind == 'random':
        z.writestr('noise.bin', os.urandom(mb << 20))
    else:
        z.writestr('one.txt', 'x' * 5000)
        z.writestr('two.txt', 'y' * 5000)
z.close()
if kind == 'shared':
    data = bytearray(open(path, 'rb').read())
    first = data.find(b'PK\x01\x02')
    second = data.find(b'PK\x01\x02', first + 4)
    data[second + 42:second + 46] = data[first + 42:first + 46]
    open(path, 'wb').write(bytes(data))
)";

void make_hostile(const fs::path& zip, const std::string& kind, int megabytes = 0) {
    auto result = run_python(kMakeHostile, {zip.string(), kind, std::to_string(megabytes)});
    ASSERT_EQ(result.status, 0) << result.output;
}

TEST_F(ArchiveImport, archives_made_to_fill_the_disk_are_refused_before_anything_is_written) {
    struct Case {
        std::string kind;
        int megabytes;
        std::string error;
    };
    // The bomb packs at about 1030 to 1, past the 1000 allowed to a single entry. The entries of
    // "many" pass that check one by one and are refused for their sum. In "shared" the second
    // directory record points at the first entry's data; its size argument is not used.
    const Case cases[] = {
        {"bomb", 64, "archive entry zeros.bin expands more than 1000 times"},
        {"many", 80, "archive expands more than 100 times its size"},
        {"shared", 0, "invalid Zip archive: entries share their data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::path zip = m_tmp / (c.kind + ".zip");
        make_hostile(zip, c.kind, c.megabytes);
        auto folder = import_workspace(zip, parent());
        ASSERT_FALSE(folder);
        EXPECT_EQ(folder.error(), c.error);
        EXPECT_TRUE(fs::is_empty(parent()));
    }
}

TEST_F(ArchiveImport, an_archive_larger_than_the_free_space_is_refused_and_one_that_fits_is_not) {
    test::SmallDisk disk(m_tmp / "small", 1 << 20);
    FV_SKIP_UNLESS_MOUNTED(disk);
    fs::path big = m_tmp / "big.zip";
    // Random bytes do not compress, so the limits on expansion play no part and the size alone
    // decides. 2 MiB are 2,097,152 bytes, which the message rounds to 2.1 MB, and the disk has
    // only 1 MiB.
    make_hostile(big, "random", 2);
    fs::path small = m_tmp / "small.zip";
    make_archive(small, {{"pages/p.json", std::string(100000, 'p')}});

    auto refused = import_workspace(big, m_tmp / "small");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("not enough free space for the archive: it needs 2.1 MB, ", 0), 0u)
        << refused.error();
    EXPECT_TRUE(fs::is_empty(m_tmp / "small"));

    // Uses the same disk, so the refused import must have left enough space on it. The archive
    // itself is tiny; its 100,000 unpacked bytes are what has to fit.
    auto imported = import_workspace(small, m_tmp / "small");
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(read_text(fs::path(*imported) / "pages" / "p.json"), std::string(100000, 'p'));
}

TEST_F(ArchiveImport, an_archive_of_many_small_entries_that_expands_within_reason_is_unpacked) {
    fs::path zip = m_tmp / "many.zip";
    make_hostile(zip, "many", 60);  // 60 MiB from about 70 KB: under the floor where the total counts

    auto folder = import_workspace(zip, parent());

    // At about 900 to 1 the total is far beyond the factor of 100 that stops the archive of 80 MiB
    // above. The limit on the sum therefore begins to count somewhere between 60 and 80 MiB.
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(fs::file_size(fs::path(*folder) / "pages" / "p0059.json"), 1u << 20);
}

// Folders that killed imports left behind: only ours, unlocked and a minute old, are cleared away.
TEST_F(ArchiveImport, unpacking_folders_of_killed_imports_are_cleared_and_nothing_else) {
    fs::path zip = m_tmp / "Notes.zip";
    make_archive(zip, {{"a.txt", "a"}});
    auto make_folder = [&](const std::string& name, bool old) {
        fs::create_directories(parent() / name / "pages");
        write_text(parent() / name / "pages" / "p.json", "half");
        if (old) {
            // Two minutes back, past the limit of one minute. The times are set last because
            // creating pages inside has just renewed the folder's modification time.
            struct timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
            ::utimensat(AT_FDCWD, (parent() / name).c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    };
    // The names to clear have a dot, an archive's stem, ".unpacking-" and ten lower-case letters
    // or digits. Each folder below that must stay misses one condition: the age, the case, the
    // dot, the length or the lock.
    make_folder(".Notes.unpacking-abcdefgh12", true);
    make_folder(".Other.unpacking-0123456789", true);   // any archive's, not only this one's
    make_folder(".Notes.unpacking-young12345", false);  // a running import may have just made it
    make_folder(".Notes.unpacking-ABCDEFGHIJ", true);   // upper case: not a name of ours
    make_folder("Notes.unpacking-abcdefghij", true);    // not hidden: not ours
    make_folder(".Notes.unpacking-abcdefghi", true);    // nine letters: not ours
    make_folder(".Notes.unpacking-lockedbyme", true);   // held by a live import
    int lock = ::open((parent() / ".Notes.unpacking-lockedbyme").c_str(), O_RDONLY | O_DIRECTORY);
    // flock belongs to the open file description, not to the process, so an importer that opens
    // the folder itself meets this lock although both run in one process. It is held until the
    // import has returned.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    write_text(parent() / ".Notes.unpacking-filenotdir", "a file with our name");
    fs::create_directories(m_tmp / "elsewhere");
    write_text(m_tmp / "elsewhere" / "keep.txt", "keep");
    fs::create_directory_symlink(m_tmp / "elsewhere", parent() / ".Notes.unpacking-linktoelse");

    auto folder = import_workspace(zip, parent());
    ::close(lock);

    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, (parent() / "Notes").string());
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(parent())) left.insert(entry.path().filename().string());
    // Of the nine things prepared, only the two old, unlocked folders with a fitting name are
    // gone; with the new folder that leaves eight.
    EXPECT_EQ(left, (std::set<std::string>{"Notes", ".Notes.unpacking-young12345", ".Notes.unpacking-ABCDEFGHIJ",
                                           "Notes.unpacking-abcdefghij", ".Notes.unpacking-abcdefghi",
                                           ".Notes.unpacking-lockedbyme", ".Notes.unpacking-filenotdir",
                                           ".Notes.unpacking-linktoelse"}));
    EXPECT_EQ(read_text(m_tmp / "elsewhere" / "keep.txt"), "keep");
}

TEST(ArchiveCommands, export_and_import_run_through_the_command_table) {
    TempDir tmp;
    fs::create_directories(tmp / "ws" / "pages");
    write_text(tmp / "ws" / "pages" / "p.json", "{}");
    test::NoPlatform platform;
    commands::Dispatcher dispatcher(commands::command_table(platform));

    std::string zip = (tmp / "ws.zip").string();
    auto exported =
        dispatcher.call("export_workspace", "{\"path\":" + test::quoted((tmp / "ws").string()) +
                                                ",\"dest\":" + test::quoted(zip) + ",\"includeHistory\":false}");
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(exported->body, "null");

    fs::create_directories(tmp / "restored");
    auto imported = dispatcher.call("import_workspace", "{\"zipPath\":" + test::quoted(zip) + ",\"parent\":" +
                                                            test::quoted((tmp / "restored").string()) + "}");
    ASSERT_TRUE(imported) << imported.error();
    // The reply is a JSON string, so the expected path is quoted as well. The folder is called ws
    // after ws.zip, not after the exported folder.
    EXPECT_EQ(imported->body, test::quoted((tmp / "restored" / "ws").string()));
    EXPECT_EQ(read_text(tmp / "restored" / "ws" / "pages" / "p.json"), "{}");

    // Without "parent" the call fails while its arguments are read, and the message names the
    // command and the key.
    auto missing = dispatcher.call("import_workspace", "{\"zipPath\":" + test::quoted(zip) + "}");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "command import_workspace missing required key parent");
    // The page is a readable file but no archive, so this time the importer's own message comes
    // back through the dispatcher.
    auto failed =
        dispatcher.call("import_workspace", "{\"zipPath\":" + test::quoted((tmp / "ws" / "pages" / "p.json").string()) +
                                                ",\"parent\":" + test::quoted((tmp / "restored").string()) + "}");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().rfind("invalid Zip archive: ", 0), 0u) << failed.error();
}

}  // namespace
}  // namespace fv::cloud
