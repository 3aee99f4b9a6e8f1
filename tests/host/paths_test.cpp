/*
 * Checks how relative_parts splits a path into components, or refuses it, under its workspace,
 * archive and URL forms. A table compares the three on the same input, and a second test checks
 * which error a refusal carries.
 */
#include "common/paths.h"

#include <gtest/gtest.h>

namespace fv::paths {
namespace {

// One guard reads workspace paths, archive entry names and URL paths; each row shows where the
// three forms agree and where they part.
TEST(RelativeParts, each_form_accepts_and_refuses_by_its_own_rules) {
    constexpr const char* kRefused = "refused";
    struct Case {
        std::string rel;
        const char* workspace;  // the components joined with "/", or kRefused
        const char* archive;
        const char* url;
    };
    // For "a/../b" the archive form lets ".." cancel "a" and yields "b", but "a/../../b" would
    // climb above the start and is refused. The URL form refuses empty and "." components instead
    // of dropping them. The NUL row needs std::string with a length, or it would shrink to a plain
    // "a".
    const Case cases[] = {
        {"assets/a.png", "assets/a.png", "assets/a.png", "assets/a.png"},
        {"", "", "", kRefused},
        {"assets//a.png", "assets/a.png", "assets/a.png", kRefused},
        {"assets/./a.png", "assets/a.png", "assets/a.png", kRefused},
        {"assets/", "assets", "assets", kRefused},
        {"./assets/a.png", kRefused, "assets/a.png", kRefused},
        {"a/../b", kRefused, "b", kRefused},
        {"../b", kRefused, kRefused, kRefused},
        {"a/../../b", kRefused, kRefused, kRefused},
        {"/etc/passwd", kRefused, kRefused, kRefused},
        {std::string("a\0/b", 4), kRefused, kRefused, kRefused},
        {"a\\b", "a\\b", "a\\b", kRefused},
        {"..a/.b", "..a/.b", "..a/.b", "..a/.b"},
    };
    // Turns the result into one string for comparison. An accepted path with no components gives
    // an empty string, which stays distinct from a refusal.
    auto read = [](std::string_view rel, RelativeForm form) -> std::string {
        auto parts = relative_parts(rel, form);
        if (!parts) return kRefused;
        std::string joined;
        for (auto part : *parts) joined += (joined.empty() ? "" : "/") + std::string(part);
        return joined;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        EXPECT_EQ(read(c.rel, RelativeForm::Workspace), c.workspace);
        EXPECT_EQ(read(c.rel, RelativeForm::ArchiveEntry), c.archive);
        EXPECT_EQ(read(c.rel, RelativeForm::Url), c.url);
    }
}

TEST(RelativeParts, an_absolute_path_is_told_apart_from_a_bad_component) {
    // Only the workspace form is asked, since its callers show these two errors as different
    // messages.
    EXPECT_EQ(relative_parts("/x.png", RelativeForm::Workspace).error(), kAbsoluteError);
    EXPECT_EQ(relative_parts("x/../y.png", RelativeForm::Workspace).error(), kComponentError);
    EXPECT_EQ(relative_parts("./x.png", RelativeForm::Workspace).error(), kComponentError);
}

}  // namespace
}  // namespace fv::paths
