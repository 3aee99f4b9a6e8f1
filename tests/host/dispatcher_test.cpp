/*
 * Sends commands by name with a JSON body and compares the answer or the error text exactly, since
 * the front end receives that text as it stands. Tests of single answers use call, which returns
 * the outcome, while tests of order and threads use dispatch, whose callback sets a promise or
 * raises a counter the test then waits on. State that command bodies capture by reference is
 * declared before the dispatcher, so it outlives it. The window commands come from the real
 * command table, with a recording front end in the place of dialogs and file manager.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "commands/command_table.h"
#include "test_support.h"

namespace fv::commands {
namespace {

using Str = std::string;
using Strs = std::vector<std::string>;

// Filled by the body of join alone, so an empty list after a call proves that the arguments were
// refused before the body ran.
struct Recorded {
    std::vector<std::string> calls;
};

// The join body keeps a reference to recorded, so the caller's object must outlive the returned
// dispatcher. The four commands cover a JSON text, a returned error, a thrown exception and raw
// bytes.
Dispatcher make_dispatcher(Recorded& recorded) {
    std::vector<Command> table = {
        make_command<Str, Strs>("join", {"path", "links"}, Execution::Worker,
                                [&recorded](Str path, Strs links) -> Outcome {
                                    std::string out = path;
                                    for (auto& l : links) out += "," + l;
                                    recorded.calls.push_back(out);
                                    return Reply::string(out);
                                }),
        make_command<Str>("boom", {"path"}, Execution::Worker,
                          [](Str) -> Outcome { return fail("disk on fire: it's \"hot\""); }),
        make_command<Str>("throws", {"path"}, Execution::Pool,
                          [](Str) -> Outcome { throw std::runtime_error("stray exception"); }),
        make_command<Str>("bytes", {"path"}, Execution::Worker,
                          [](Str) -> Outcome { return Reply::bytes(std::string("\0\x01\xff", 3)); }),
    };
    return Dispatcher(std::move(table));
}

TEST(Dispatcher, unknown_command_is_named_in_the_error) {
    Recorded recorded;
    auto d = make_dispatcher(recorded);
    auto out = d.call("no_such", "{}");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "Command no_such not found");
}

// A body can have several faults, and the answer must name the first in the order of the table's
// keys, not of the JSON text.
TEST(Dispatcher, arguments_are_read_in_table_order_and_the_first_problem_is_reported) {
    struct Case {
        const char* body;
        const char* error;
    };
    // With path 5 and links "x" both are of the wrong type, but path comes first in the table and
    // is the one named. Columns count from 1 and point at the last character of the value: in
    // {"path":5 the 5 is character 9, and the null after "links": ends at 24. An empty body and a
    // body that is an array count as having no keys, while a body cut off in the middle is a parse
    // error.
    const Case cases[] = {
        {"{}", "command join missing required key path"},
        {R"({"links":["a"]})", "command join missing required key path"},
        {R"({"path":"p"})", "command join missing required key links"},
        {R"({"path":5,"links":"x"})",
         "invalid args `path` for command `join`: invalid type: integer `5`, expected a string at line 1 column 9"},
        {R"({"path":"p","links":[1]})",
         "invalid args `links` for command `join`: invalid type: integer `1`, expected a string at line 1 column 22"},
        {R"({"path":"p","links":null})",
         "invalid args `links` for command `join`: invalid type: null, expected a sequence at line 1 column 24"},
        {"", "command join missing required key path"},
        {"[1]", "command join missing required key path"},
        {R"({"path":)", "EOF while parsing a value at line 1 column 8"},
    };
    Recorded recorded;
    auto d = make_dispatcher(recorded);
    for (const auto& c : cases) {
        auto out = d.call("join", c.body);
        ASSERT_FALSE(out) << c.body;
        EXPECT_EQ(out.error(), c.error) << c.body;
    }
    EXPECT_TRUE(recorded.calls.empty()) << "no body may run when arguments are wrong";
}

// The extra key holds a nested object and array, so skipping it means stepping over a whole value.
// The quote in a"b is unescaped on the way in and escaped again in the answer.
TEST(Dispatcher, unknown_keys_are_ignored_and_results_are_compact_json) {
    Recorded recorded;
    auto d = make_dispatcher(recorded);
    auto out = d.call("join", R"({"extra":{"deep":[1,2]},"path":"a\"b","links":["x","y"]})");
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->kind, Reply::Kind::Json);
    EXPECT_EQ(out->body, R"("a\"b,x,y")");
}

TEST(Dispatcher, error_strings_pass_through_unchanged) {
    Recorded recorded;
    auto d = make_dispatcher(recorded);
    auto out = d.call("boom", R"({"path":"p"})");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "disk on fire: it's \"hot\"");
}

TEST(Dispatcher, a_stray_exception_becomes_the_error_text) {
    Recorded recorded;
    auto d = make_dispatcher(recorded);
    auto out = d.call("throws", R"({"path":"p"})");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "stray exception");
}

// The length 3 is given because the first byte is zero: built from the bare literal, the string
// would be empty and the comparison would prove nothing.
TEST(Dispatcher, raw_bytes_results_keep_every_byte) {
    Recorded recorded;
    auto d = make_dispatcher(recorded);
    auto out = d.call("bytes", R"({"path":"p"})");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->kind, Reply::Kind::Bytes);
    EXPECT_EQ(out->body, std::string("\0\x01\xff", 3));
}

TEST(Dispatcher, sync_commands_run_one_at_a_time_in_arrival_order) {
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> overlap{0};
    std::vector<Command> table = {
        make_command<Str>("step", {"path"}, Execution::Worker,
                          [&](Str n) -> Outcome {
                              // fetch_add returns the count before the addition, so anything but 0
                              // means that another body is between its add and its sub at this
                              // moment.
                              if (running.fetch_add(1) != 0) overlap++;
                              // The first body is by far the slowest. If the others could run
                              // beside it, they would finish first and the order would begin with
                              // something other than 0.
                              std::this_thread::sleep_for(std::chrono::milliseconds(n == "0" ? 30 : 1));
                              // The vector has no lock of its own: the pushes rely on the rule
                              // under test, that one body ends before the next begins.
                              order.push_back(std::stoi(n));
                              running.fetch_sub(1);
                              return Reply::null();
                          }),
    };
    Dispatcher d(std::move(table));
    std::atomic<int> answered{0};
    for (int i = 0; i < 20; ++i) {
        // dispatch returns without the result, so the callbacks count the answers and the wait
        // below ends at 20. Checking earlier would read the list while it is still being filled.
        d.dispatch("step", R"({"path":")" + std::to_string(i) + R"("})", [&](Outcome) { answered++; });
    }
    while (answered.load() < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(overlap.load(), 0);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

// Three requests go to one Latest command: the first is running, the second is queued and the
// third is the newest. The first two must end with the superseded error and the third must run to
// its end, all while the serial worker is held by another command.
TEST(Dispatcher, a_newer_latest_request_supersedes_the_running_and_the_queued_ones_without_waiting_for_the_worker) {
    std::promise<void> first_started;
    std::atomic<bool> release_serial{false};
    std::atomic<bool> all_sent{false};
    std::vector<Command> table = {
        // Runs until it sees a newer request, as a search does.
        make_command<Str>("find", {"path"}, Execution::Latest,
                          [&](Str query) -> Outcome {
                              if (query == "first") {
                                  first_started.set_value();
                                  // Seeing superseded() is not enough to stop here, as that
                                  // becomes true with the second request already. Waiting for
                                  // all_sent too keeps the first body running until the third is
                                  // sent, so the second cannot start in between and is surely
                                  // still queued when it is replaced.
                                  while (!superseded() || !all_sent)
                                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                  return fail(std::string(kSupersededError));
                              }
                              // The suffix would show up in the body if the newest request were
                              // wrongly told that it is superseded; the test expects plain
                              // "third".
                              return Reply::string(query + (superseded() ? " superseded" : ""));
                          }),
        make_command<Str>("hold", {"path"}, Execution::Worker,
                          [&](Str) -> Outcome {
                              while (!release_serial) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                              return Reply::null();
                          }),
    };
    Dispatcher d(std::move(table));
    // The serial worker is busy for the whole test: latest requests must not queue behind it.
    std::promise<Outcome> held;
    d.dispatch("hold", R"({"path":""})", [&](Outcome out) { held.set_value(std::move(out)); });

    std::promise<Outcome> first, second, third;
    d.dispatch("find", R"({"path":"first"})", [&](Outcome out) { first.set_value(std::move(out)); });
    // Without this wait the second request could arrive before the first has started, and the
    // first would be dropped from the queue instead of being stopped while running.
    first_started.get_future().wait();
    d.dispatch("find", R"({"path":"second"})", [&](Outcome out) { second.set_value(std::move(out)); });
    d.dispatch("find", R"({"path":"third"})", [&](Outcome out) { third.set_value(std::move(out)); });
    all_sent = true;

    auto first_out = first.get_future().get();
    auto second_out = second.get_future().get();
    auto third_out = third.get_future().get();
    ASSERT_FALSE(first_out);
    EXPECT_EQ(first_out.error(), "superseded by a newer request") << "the running one was told to stop";
    ASSERT_FALSE(second_out);
    EXPECT_EQ(second_out.error(), "superseded by a newer request") << "the queued one never ran";
    ASSERT_TRUE(third_out) << third_out.error();
    EXPECT_EQ(third_out->body, R"("third")");
    EXPECT_FALSE(superseded()) << "outside a latest body nothing is superseded";
    // The held body loops until this is set, so it must come before the get below, which would
    // otherwise wait for ever. That the hold command ends only now shows the find requests were
    // answered while it was busy.
    release_serial = true;
    EXPECT_TRUE(held.get_future().get());
}

// A front end that records what it was asked and answers at once, as a dialog the user closed would.
struct RecordingPlatform : Platform {
    // Holds the options of open and save dialogs alike, in the order of the calls, so a test that
    // opens two dialogs finds the second at index 1.
    std::vector<DialogOptions> asked;
    // Left empty it stands for a cancelled dialog, which the command answers with null. A test
    // sets it before the call to play a chosen path.
    std::optional<std::string> picked;
    void open_dialog(DialogOptions options, PathCallback done) override {
        asked.push_back(std::move(options));
        done(picked);
    }
    void save_dialog(DialogOptions options, PathCallback done) override {
        asked.push_back(std::move(options));
        done(fail("no display"));
    }
    void is_fullscreen(std::function<void(bool)> done) override { done(true); }
    std::vector<std::string> shown;
    // A default Status is success. A test that wants the file manager to fail assigns an error
    // before the call.
    Status show_answer;
    void show_in_folder(std::string path, StatusCallback done) override {
        shown.push_back(std::move(path));
        done(show_answer);
    }
};

TEST(Dispatcher, window_commands_are_answered_while_every_pool_thread_is_busy) {
    // Cloud commands hold pool threads for as long as the browser or the network take.
    std::promise<void> release;
    // Shared, because three bodies wait on the same release and a plain future can be waited on by
    // one owner only.
    std::shared_future<void> released = release.get_future().share();
    RecordingPlatform platform;
    std::vector<Command> table = command_table(platform);
    table.push_back(make_command<>("hold", {}, Execution::Pool, [released]() -> Outcome {
        released.wait();
        return Reply::null();
    }));
    // Two pool threads and three hold requests: two bodies occupy both threads and the third waits
    // in the queue, so a window command sent through the pool would have to wait as well.
    Dispatcher d(std::move(table), 2);
    std::atomic<int> held_answers{0};
    for (int i = 0; i < 3; ++i) d.dispatch("hold", "{}", [&](Outcome) { held_answers++; });

    std::promise<Outcome> answer;
    d.dispatch("window_is_fullscreen", "{}", [&](Outcome outcome) { answer.set_value(std::move(outcome)); });
    auto future = answer.get_future();
    // The wait has a limit so that a window command stuck behind the pool fails the test instead
    // of hanging it. The release follows before the assertion, because a failed ASSERT leaves the
    // test at once.
    bool answered = future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(answered) << "the window command waited behind the pool";
    auto full = future.get();
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->body, "true");
    while (held_answers.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(Dispatcher, window_commands_read_their_arguments_before_the_front_end_is_asked) {
    struct Case {
        const char* command;
        const char* body;
        const char* error;
    };
    // The key "option" is ignored as unknown, so the error speaks of the missing "options". Faults
    // inside the options are reported at their place in the whole body: the 5 is character 21, and
    // "md" ends with its closing quote at 26.
    const Case cases[] = {
        {"dialog_open", "{}", "command dialog_open missing required key options"},
        {"dialog_save", R"({"option":{}})", "command dialog_save missing required key options"},
        {"dialog_open", R"({"options":{"title":5}})",
         "invalid args `options` for command `dialog_open`: invalid type: integer `5`, expected a string at line 1 "
         "column 21"},
        {"dialog_open", R"({"options":{"filters":"md"}})",
         "invalid args `options` for command `dialog_open`: invalid type: string \"md\", expected a sequence at line "
         "1 column 26"},
    };
    RecordingPlatform platform;
    Dispatcher d(command_table(platform));
    for (const auto& c : cases) {
        auto out = d.call(c.command, c.body);
        ASSERT_FALSE(out) << c.body;
        EXPECT_EQ(out.error(), c.error) << c.body;
    }
    EXPECT_TRUE(platform.asked.empty()) << "no dialog may open when the options are wrong";
}

TEST(Dispatcher, window_commands_answer_with_what_the_front_end_gives) {
    RecordingPlatform platform;
    Dispatcher d(command_table(platform));

    // Options of null are accepted like an empty object, unlike a missing key, which is an error.
    // The null in the answer has another source: picked is still empty, so the dialog counts as
    // cancelled.
    auto cancelled = d.call("dialog_open", R"({"options":null})");
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_EQ(cancelled->body, "null");

    platform.picked = "/home/ana/Notes \"2\"";
    auto picked = d.call("dialog_open", R"({"options":{"title":"Pick","directory":true,"defaultPath":"x.md",)"
                                        R"("filters":[{"name":"Markdown","extensions":["md"]}]}})");
    ASSERT_TRUE(picked) << picked.error();
    EXPECT_EQ(picked->body, R"("/home/ana/Notes \"2\"")");
    // The cancelled dialog above was recorded too, so the picked one is the second entry.
    ASSERT_EQ(platform.asked.size(), 2u);
    EXPECT_EQ(platform.asked[1].title, "Pick");
    EXPECT_TRUE(platform.asked[1].directory);
    EXPECT_EQ(platform.asked[1].default_path, "x.md");
    ASSERT_EQ(platform.asked[1].filters.size(), 1u);
    EXPECT_EQ(platform.asked[1].filters[0].extensions, Strs{"md"});

    auto failed = d.call("dialog_save", R"({"options":{}})");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no display");

    auto full = d.call("window_is_fullscreen", "{}");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->body, "true");
}

TEST(Dispatcher, show_in_folder_hands_the_file_manager_only_existing_absolute_paths) {
    test::TempDir dir;
    test::write_text(dir / "notes.md", "x");
    std::filesystem::create_directory(dir / "out");
    const std::string root = dir.path().string();
    struct Case {
        std::string body;
        std::string error;  // empty: shown
        std::string shown;
    };
    // Relative and empty paths are refused by their text alone, the others by what is on the disk.
    // notes.md is a file, so looking for something inside it gives "Not a directory". An accepted
    // path is normalised before it is handed on: out/../notes.md becomes notes.md, and the slash
    // after out is dropped. The explicit length carries the zero byte into the path; cut off
    // there, it would name the existing notes.md and be shown.
    const Case cases[] = {
        {"{}", "command show_in_folder missing required key path", ""},
        {R"({"path":5})",
         "invalid args `path` for command `show_in_folder`: invalid type: integer `5`, expected a string at line 1 "
         "column 9",
         ""},
        {R"({"path":""})", "path is empty", ""},
        {R"({"path":"notes.md"})", "path must be absolute", ""},
        {R"({"path":"../notes.md"})", "path must be absolute", ""},
        {"{\"path\":" + test::quoted(root + "/missing.zip") + "}", "No such file or directory", ""},
        {"{\"path\":" + test::quoted(root + "/notes.md/inner") + "}", "Not a directory", ""},
        {"{\"path\":" + test::quoted(root + std::string("/notes.md\0.zip", 15)) + "}", "invalid path", ""},
        {"{\"path\":" + test::quoted(root + "/notes.md") + "}", "", root + "/notes.md"},
        {"{\"path\":" + test::quoted(root + "/out/../notes.md") + "}", "", root + "/notes.md"},
        {"{\"path\":" + test::quoted(root + "/out/") + "}", "", root + "/out"},
    };
    for (const auto& c : cases) {
        // A new front end for each case, so that shown holds the paths of this case alone.
        RecordingPlatform platform;
        Dispatcher d(command_table(platform));
        auto out = d.call("show_in_folder", c.body);
        if (c.error.empty()) {
            ASSERT_TRUE(out) << c.body << ": " << out.error();
            EXPECT_EQ(out->body, "null");
            EXPECT_EQ(platform.shown, Strs{c.shown}) << c.body;
        } else {
            ASSERT_FALSE(out) << c.body;
            EXPECT_EQ(out.error(), c.error) << c.body;
            EXPECT_TRUE(platform.shown.empty()) << "nothing may be shown for " << c.body;
        }
    }
}

TEST(Dispatcher, show_in_folder_reports_the_file_managers_failure) {
    test::TempDir dir;
    RecordingPlatform platform;
    platform.show_answer = fail("no file manager");
    Dispatcher d(command_table(platform));
    auto out = d.call("show_in_folder", "{\"path\":" + test::quoted(dir.path().string()) + "}");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "no file manager");
}

// Without a web engine of its own (the host server) the browser checks by itself: the answer says
// so with null, and a setting that is no language is still refused.
TEST(Dispatcher, spell_check_without_a_checker_of_its_own_answers_null) {
    RecordingPlatform platform;
    Dispatcher d(command_table(platform));
    auto out = d.call("spell_check", R"({"setting":"de","language":"en"})");
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->body, "null");
    // The language stays the same as in the accepted call, so the refusal is due to the setting:
    // de passes, de_DE with its underscore does not.
    auto bad = d.call("spell_check", R"({"setting":"de_DE","language":"en"})");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "invalid spell-check setting");
    auto missing = d.call("spell_check", R"({"setting":"de"})");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "command spell_check missing required key language");
}

}  // namespace
}  // namespace fv::commands
