/*
 * Checks two functions that work on path text alone: one tells whether an archive entry name stays
 * below the folder it is unpacked into, the other derives a base name from an archive's path. Both
 * tests walk a table with EXPECT, so a failing row is traced by its input and the later rows still
 * run.
 */
#include "cloud/archive/archive_names.h"

#include <gtest/gtest.h>

namespace fv::cloud {
namespace {

TEST(ArchiveNames, a_name_is_enclosed_unless_it_has_nul_a_root_or_climbs_above_the_top) {
    struct Case {
        std::string name;
        bool enclosed;
    };
    // Depth is what counts: "a/b/../../c" goes 1, 2, 1, 0, 1 and stays inside, while "a/../../b"
    // goes 1, 0, -1 and is refused. The NUL row needs its explicit length 3, since a bare literal
    // would end at "a".
    const Case cases[] = {
        {"pages/p.json", true},
        {"a/../b", true},
        {"./a/./b", true},
        {"a/b/../../c", true},
        {"dir/", true},
        {"..\\evil", true},  // a backslash is an ordinary character here
        {"../b", false},
        {"a/../../b", false},
        {"..", false},
        {"/etc/x", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_enclosed_name(c.name), c.enclosed);
    }
}

TEST(ArchiveNames, the_base_name_is_the_stem_of_the_archive_file) {
    struct Case {
        std::string path;
        std::string base;
    };
    // One extension is dropped, so "Archive.tar.zip" keeps ".tar", and a leading dot does not
    // start an extension. Paths without a usable last name, or with bytes that are not UTF-8, fall
    // back to "workspace".
    const Case cases[] = {
        {"/x/Notes.zip", "Notes"},
        {"/x/.zip", ".zip"},
        {"/x/Archive.tar.zip", "Archive.tar"},
        {"/x/noext", "noext"},
        {"/x/Notes.zip/", "Notes"},
        {"/x/Notes.zip/.", "Notes"},
        {"/x/..", "workspace"},
        {"/", "workspace"},
        {"", "workspace"},
        {"/x/bad\xFF.zip", "workspace"},
        {"/x/a.", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(archive_base_name(c.path), c.base);
    }
}

}  // namespace
}  // namespace fv::cloud
