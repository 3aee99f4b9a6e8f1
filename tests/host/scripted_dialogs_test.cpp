#include "channel/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support.h"

namespace fv::test {
namespace {

using Answer = std::optional<std::string>;

// The callback writes to local variables by reference, so this works only because the dialog
// answers before the call returns. The answered flag tells a cancelled dialog from a callback that
// never ran.
Answer ask(channel::ScriptedDialogs& dialogs, bool save = false) {
    Answer picked;
    bool answered = false;
    auto done = [&](Result<Answer> answer) {
        answered = true;
        picked = answer.value();
    };
    if (save) {
        dialogs.save_dialog({}, done);
    } else {
        dialogs.open_dialog({}, done);
    }
    EXPECT_TRUE(answered);
    return picked;
}

void append(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::app) << text;
}

TEST(ScriptedDialogs, answers_come_from_the_file_in_order_as_a_test_appends_them) {
    TempDir dir;
    auto file = dir / "answers";
    write_text(file, "");
    channel::ScriptedDialogs dialogs(file);
    EXPECT_EQ(ask(dialogs), std::nullopt) << "no answer yet means cancelled";
    // This adds two answers: a path and an empty line, which stands for a cancelled dialog. Open
    // and save dialogs draw from the same queue, so the save call below takes the empty line.
    append(file, "/w/one\n\n");
    append(file, "/w/two\n");
    EXPECT_EQ(ask(dialogs), Answer("/w/one"));
    EXPECT_EQ(ask(dialogs, true), std::nullopt) << "an empty line cancels";
    EXPECT_EQ(ask(dialogs), Answer("/w/two"));
    EXPECT_EQ(ask(dialogs), std::nullopt);
    append(file, "/w/three");
    EXPECT_EQ(ask(dialogs), Answer("/w/three")) << "a last line without its line end still counts";
    EXPECT_EQ(read_text(file), "/w/one\n\n/w/two\n/w/three") << "the file is read, never cut down";
}

TEST(ScriptedDialogs, a_file_started_afresh_is_read_from_its_start) {
    TempDir dir;
    auto file = dir / "answers";
    write_text(file, "/first/run/long/path\n");
    channel::ScriptedDialogs dialogs(file);
    EXPECT_EQ(ask(dialogs), Answer("/first/run/long/path"));
    // The new content is 7 bytes, shorter than the 21 already read. A reader that only kept its
    // old position would look past the end and find nothing.
    write_text(file, "/again\n");
    EXPECT_EQ(ask(dialogs), Answer("/again"));
}

TEST(ScriptedDialogs, pushed_answers_and_file_answers_share_one_queue) {
    TempDir dir;
    auto file = dir / "answers";
    write_text(file, "");
    channel::ScriptedDialogs dialogs(file);
    dialogs.push("/pushed");
    append(file, "/from/file\n");
    EXPECT_EQ(ask(dialogs), Answer("/pushed"));
    EXPECT_EQ(ask(dialogs), Answer("/from/file"));
    EXPECT_EQ(ask(dialogs), std::nullopt);
}

TEST(ScriptedDialogs, without_a_file_only_pushed_answers_count_and_a_missing_file_cancels) {
    channel::ScriptedDialogs bare;
    EXPECT_EQ(ask(bare), std::nullopt);
    TempDir dir;
    channel::ScriptedDialogs missing(dir / "never-written");
    EXPECT_EQ(ask(missing), std::nullopt);
    // A cancelled dialog is logged too, with its default options written out.
    EXPECT_EQ(missing.log_json(), R"([{"kind":"open","title":"","directory":false,"defaultPath":"","filters":[]}])");
}

TEST(ScriptedDialogs, items_to_show_are_noted_for_the_test_instead_of_opening_a_file_manager) {
    TempDir dir;
    auto file = dir / "answers";
    write_text(file, "");
    channel::ScriptedDialogs dialogs(file);
    for (const std::string path : {"/w/Notes.zip", "/w/a \"b\".md"}) {
        // The outer optional shows whether the callback ran, the Status inside whether it reported
        // success.
        std::optional<Status> answer;
        dialogs.show_in_folder(path, [&](Status shown) { answer = shown; });
        ASSERT_TRUE(answer.has_value()) << "answered at once";
        EXPECT_TRUE(answer->has_value());
    }
    // The file beside the answers holds one raw path per line, while the JSON log escapes the
    // quotes in the second path.
    EXPECT_EQ(read_text(channel::ScriptedDialogs::shown_file(file)), "/w/Notes.zip\n/w/a \"b\".md\n");
    EXPECT_EQ(dialogs.log_json(), R"([{"kind":"show","path":"/w/Notes.zip"},{"kind":"show","path":"/w/a \"b\".md"}])");
    EXPECT_EQ(read_text(file), "") << "the answers are not touched";
}

}  // namespace
}  // namespace fv::test
