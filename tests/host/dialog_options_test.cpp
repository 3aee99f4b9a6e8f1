/*
 * Checks the choice of the folder a file dialog opens in. Each case gives a suggested path and the
 * last folder used, and the answer falls from the suggestion's folder to the last folder and then
 * to home, passing over folders that do not exist.
 */
#include <gtest/gtest.h>

#include "commands/platform.h"
#include "test_support.h"

namespace fv::test {
namespace {

TEST(DialogStartFolder, opens_on_a_real_folder_rather_than_the_recent_files) {
    TempDir dir;
    // This folder is not created, yet cases expect it as the answer: home is the end of the chain
    // and is given back without a look at the disk.
    auto home = (dir / "home").string();
    auto last = dir / "last";
    auto docs = dir / "docs";
    std::filesystem::create_directories(last);
    std::filesystem::create_directories(docs);
    auto gone = (dir / "gone").string();

    struct Case {
        const char* name;
        std::string default_path;
        std::string last_folder;
        std::string expected;
    };
    // Notes.md is never written: with docs there, the suggestion docs/Notes.md still gives docs,
    // since the folder decides and not the file.
    const Case cases[] = {
        {"nothing known gives home", "", "", home},
        {"the last folder used comes before home", "", last.string(), last.string()},
        {"a last folder since removed gives home", "", gone, home},
        {"a suggested file opens in its folder", (docs / "Notes.md").string(), last.string(), docs.string()},
        {"a suggested folder opens on itself", docs.string(), last.string(), docs.string()},
        {"a suggestion in a missing folder falls back", (dir / "gone" / "a.md").string(), last.string(), last.string()},
        {"a bare file name falls back", "Notes.md", "", home},
    };
    for (const auto& c : cases) {
        commands::DialogOptions options;
        options.default_path = c.default_path;
        EXPECT_EQ(commands::dialog_start_folder(options, c.last_folder, home), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace fv::test
