/*
 * Checks how the choice between CPU and GPU compositing follows from a setting and from the files
 * in a device folder, here a temporary one holding plain files, so no graphics device is needed.
 */
#include "common/rendering.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"

namespace fv {
namespace {

using test::TempDir;
using test::write_text;

TEST(Compositing, ChosenByTheRenderNodesFound) {
    TempDir dir;
    const auto dri = dir / "dri";
    EXPECT_EQ(choose_compositing("", dri), Compositing::Cpu) << "no dri folder at all";

    std::filesystem::create_directory(dri);
    write_text(dri / "card0", "");
    EXPECT_EQ(choose_compositing("", dri), Compositing::Cpu) << "a display card alone is no render node";

    write_text(dri / "renderD128", "");
    EXPECT_EQ(choose_compositing("", dri), Compositing::Gpu);
    // An unknown setting does not turn the GPU off while a render node is there.
    EXPECT_EQ(choose_compositing("something else", dri), Compositing::Gpu);
}

TEST(Compositing, ARenderNodeThatCannotBeOpenedDoesNotCount) {
    if (::geteuid() == 0) GTEST_SKIP() << "access rights do not bind root";
    TempDir dir;
    write_text(dir / "renderD128", "");
    ::chmod((dir / "renderD128").c_str(), 0);
    EXPECT_EQ(choose_compositing("", dir.path()), Compositing::Cpu);
}

TEST(Compositing, TheSettingOverridesTheChoice) {
    TempDir dir;
    // Each setting is tried against a folder that would lead to the opposite answer without it.
    EXPECT_EQ(choose_compositing("gpu", dir / "missing"), Compositing::Gpu);
    write_text(dir / "renderD128", "");
    EXPECT_EQ(choose_compositing("cpu", dir.path()), Compositing::Cpu);
}

}  // namespace
}  // namespace fv
