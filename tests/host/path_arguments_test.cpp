// Path arguments through the real command table: every argument declared as a place on disk
// refuses a NUL (which the system would cut the name at) and, where it needs a location, an empty
// or relative path (which the system would take against the process's working folder), before the
// command body runs and touches anything.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "test_support.h"

namespace fv::commands {
namespace {

struct DeclaredArg {
    std::string key;
    std::string type;
};

struct Declared {
    std::string name;
    std::vector<DeclaredArg> args;
};

std::vector<Declared> declared_commands_from_source() {
    std::ifstream in(std::string(FV_SOURCE_DIR) + "/host/commands/commands.ipc");
    std::vector<Declared> commands;
    std::regex line_form(R"(^([a-z][a-z0-9_]*)\((.*)\)\s*=>.*$)");
    std::regex arg_form(R"(\s*([A-Za-z0-9]+)\s*:\s*(\S+)\s*)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (line.empty() || line[0] == '#' || !std::regex_match(line, m, line_form)) continue;
        Declared command{m[1], {}};
        std::stringstream args(m[2].str());
        for (std::string part; std::getline(args, part, ',');) {
            std::smatch a;
            if (std::regex_match(part, a, arg_form)) command.args.push_back({a[1], a[2]});
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

// A value each declared type accepts, so that only the argument under test is wrong.
std::string good_value(const std::string& type, const std::filesystem::path& folder) {
    if (type == "path") return test::quoted((folder / "ws").string());
    if (type == "relpath") return "\"assets/a.png\"";
    if (type == "bool") return "false";
    if (type == "string[]" || type == "ExportFile[]") return "[]";
    if (type == "Manifest") return R"({"version":1,"pages":[]})";
    if (type == "DialogOptions") return "{}";
    if (type == "json") return "null";
    return "\"x\"";
}

// The answer within a few seconds, or nothing; a dispatcher stuck in a command is let go rather
// than waited for, so that a command that never answers fails the test instead of hanging it.
std::optional<Outcome> call_bounded(std::unique_ptr<Dispatcher>& dispatcher, const std::string& name,
                                    std::string body) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    dispatcher->dispatch(name, std::move(body), [promise](Outcome outcome) { promise->set_value(std::move(outcome)); });
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        (void)dispatcher.release();
        return std::nullopt;
    }
    return future.get();
}

// Runs in a fresh working folder, so that a path taken against it would show up there.
class PathArguments : public ::testing::Test {
  protected:
    void SetUp() override {
        m_was = std::filesystem::current_path();
        std::filesystem::current_path(m_cwd.path());
    }
    void TearDown() override { std::filesystem::current_path(m_was); }

    std::vector<std::string> left_behind() const {
        std::vector<std::string> names;
        for (const auto& folder : {m_cwd.path(), m_root.path()}) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                names.push_back(entry.path().string());
            }
        }
        return names;
    }

    std::filesystem::path m_was;
    test::TempDir m_cwd;
    test::TempDir m_root;
    test::NoPlatform m_platform;
};

TEST_F(PathArguments, every_declared_path_argument_refuses_a_nul_an_empty_and_a_relative_path) {
    const std::string root = m_root.path().string();
    struct Bad {
        std::string value;
        std::string location_error;  // for `path`
        std::string relative_error;  // for `relpath`; empty: accepted by the reader
    };
    const Bad bad[] = {
        {test::quoted(root + std::string("/out.md\0.txt", 12)), "invalid path", "invalid path"},
        {test::quoted(std::string("assets/a\0.png", 13)), "invalid path", "invalid path"},
        {"\"\"", "path is empty", ""},
        {"\"notes\"", "path must be absolute", ""},
        {"\"./notes/a.md\"", "path must be absolute", ""},
        {"\"../notes\"", "path must be absolute", ""},
    };
    auto dispatcher = std::make_unique<Dispatcher>(command_table(m_platform));
    std::vector<std::string> checked;
    for (const auto& command : declared_commands_from_source()) {
        for (size_t i = 0; i < command.args.size(); ++i) {
            const auto& arg = command.args[i];
            if (arg.type != "path" && arg.type != "relpath") continue;
            checked.push_back(command.name + "." + arg.key);
            for (const auto& b : bad) {
                std::string expected = arg.type == "path" ? b.location_error : b.relative_error;
                if (expected.empty()) continue;
                std::string body = "{";
                for (size_t j = 0; j < command.args.size(); ++j) {
                    if (j > 0) body += ",";
                    const auto& other = command.args[j];
                    body += test::quoted(other.key) + ":" + (j == i ? b.value : good_value(other.type, m_root.path()));
                }
                body += "}";
                SCOPED_TRACE(command.name + " " + body);
                auto out = call_bounded(dispatcher, command.name, body);
                ASSERT_TRUE(out) << "no answer";
                ASSERT_FALSE(*out) << (*out)->body;
                EXPECT_EQ(out->error(), expected);
                EXPECT_EQ(left_behind(), std::vector<std::string>{});
            }
        }
    }
    // The declaration is read from the source: a parse that missed these would prove nothing.
    for (const char* named : {"write_text_file.dest", "import_workspace.parent", "export_tree.dir", "read_asset.rel",
                              "cloud_restore.parent", "show_in_folder.path"}) {
        EXPECT_NE(std::find(checked.begin(), checked.end(), named), checked.end()) << named;
    }
}

TEST_F(PathArguments, a_nul_cut_name_is_never_written_or_created) {
    const std::string root = m_root.path().string();
    const std::string nul("\0", 1);
    test::write_text(m_root / "w.zip", "");
    struct Case {
        std::string command;
        std::string body;
    };
    const Case cases[] = {
        {"write_text_file", R"({"dest":)" + test::quoted(root + "/out.md" + nul + ".txt") + R"(,"content":"x"})"},
        {"export_tree", R"({"dir":)" + test::quoted(root + "/exp" + nul + "x/inner") +
                            R"(,"files":[{"rel_path":"a.md","content":"x"}]})"},
        {"save_page", R"({"path":)" + test::quoted(root + "/ws" + nul + "x") +
                          R"(,"id":"a","content":"[]","title":"t","text":"","links":[]})"},
        // Cut at the NUL, every candidate name for the new folder would exist and the search for a
        // free one would never end.
        {"import_workspace",
         R"({"zipPath":)" + test::quoted(root + "/w.zip") + R"(,"parent":)" + test::quoted(root + nul + "x") + "}"},
    };
    auto dispatcher = std::make_unique<Dispatcher>(command_table(m_platform));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto out = call_bounded(dispatcher, c.command, c.body);
        ASSERT_TRUE(out) << "no answer";
        ASSERT_FALSE(*out);
        EXPECT_EQ(out->error(), "invalid path");
        EXPECT_EQ(left_behind(), std::vector<std::string>{(m_root / "w.zip").string()});
    }
    // The serial worker is still free for the next command.
    auto page = dispatcher->call("read_page", R"({"path":)" + test::quoted(root) + R"(,"id":"a"})");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->body, "\"\"");
}

TEST_F(PathArguments, workspace_relative_arguments_keep_their_own_checks) {
    const std::string root = m_root.path().string();
    std::filesystem::create_directories(m_root / "assets");
    test::write_text(m_root / "assets/a.png", "png");
    struct Case {
        std::string rel;
        std::string error;  // empty: read
    };
    const Case cases[] = {
        {"assets/a.png", ""},
        {"assets//a.png", ""},
        {"../a.png", "invalid path component"},
        {"/tmp/a.png", "absolute paths are not allowed"},
    };
    Dispatcher dispatcher(command_table(m_platform));
    for (const auto& c : cases) {
        auto out = dispatcher.call("read_asset",
                                   R"({"path":)" + test::quoted(root) + R"(,"rel":)" + test::quoted(c.rel) + "}");
        if (c.error.empty()) {
            ASSERT_TRUE(out) << c.rel << ": " << out.error();
            EXPECT_EQ(out->body.rfind("\"data:image/png;base64,", 0), 0u) << out->body;
        } else {
            ASSERT_FALSE(out) << c.rel;
            EXPECT_EQ(out.error(), c.error) << c.rel;
        }
    }
}

}  // namespace
}  // namespace fv::commands
