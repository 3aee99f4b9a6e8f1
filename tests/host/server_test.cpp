#include <gtest/gtest.h>

#include "server_process.h"
#include "test_support.h"

namespace fv::test {
namespace {

class HostServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new ServerProcess("s3cret-token"); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    const ServerProcess& server() const { return *s_server; }
    std::string host() const { return "127.0.0.1:" + std::to_string(s_server->port()); }

    static ServerProcess* s_server;
};

ServerProcess* HostServer::s_server = nullptr;

TEST_F(HostServer, first_line_names_the_address_and_the_token) {
    EXPECT_EQ(server().first_line(), "http://127.0.0.1:" + std::to_string(server().port()) + "/?token=s3cret-token");
}

TEST_F(HostServer, answers_commands_as_compact_json) {
    auto answer = server().call("app_version", "{}");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.content_type, "application/json");
    EXPECT_EQ(answer.body, "\"0.14.2\"");
}

TEST_F(HostServer, opens_a_workspace_through_the_real_table) {
    TempDir dir;
    auto answer = server().call("open_workspace", R"({"path":)" + quoted((dir / "ws").string()) + "}");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"({"version":1,"pages":[]})");
    EXPECT_EQ(read_text(dir / "ws/manifest.json"), "{\n  \"version\": 1,\n  \"pages\": []\n}");
}

TEST_F(HostServer, failures_are_status_400_with_the_plain_error_text) {
    struct Case {
        std::string command;
        std::string body;
        std::string error;
    };
    const Case cases[] = {
        {"no_such_command", "{}", "Command no_such_command not found"},
        {"open_workspace", "{}", "command open_workspace missing required key path"},
        {"save_manifest", R"({"path":"/nonexistent-fv","manifest":{"pages":[]}})",
         "invalid args `manifest` for command `save_manifest`: missing field `version` at line 1 column 49"},
    };
    for (const auto& c : cases) {
        auto answer = server().call(c.command, c.body);
        EXPECT_EQ(answer.status, 400) << c.command;
        EXPECT_EQ(answer.content_type, "text/plain; charset=utf-8");
        EXPECT_EQ(answer.body, c.error);
    }
}

TEST_F(HostServer, commands_need_the_token_and_a_loopback_host_name) {
    struct Case {
        std::string token;
        std::string host;
        int status;
    };
    const Case cases[] = {
        {"", host(), 403},
        {"wrong", host(), 403},
        {"s3cret-token-and-more", host(), 403},
        {"s3cret-token", "evil.example:" + std::to_string(server().port()), 403},
        {"s3cret-token", "127.0.0.1:1", 403},
        {"s3cret-token", "localhost:" + std::to_string(server().port()), 200},
        {"s3cret-token", host(), 200},
    };
    for (const auto& c : cases) {
        auto answer = server().request("POST", "/ipc/app_version", "{}", c.token, c.host);
        EXPECT_EQ(answer.status, c.status) << "token '" << c.token << "' host '" << c.host << "'";
        if (c.status == 403) {
            EXPECT_EQ(answer.body.find("0.14.2"), std::string::npos);
        }
    }
}

TEST_F(HostServer, a_refused_request_changes_nothing_on_disk) {
    TempDir dir;
    auto answer =
        server().request("POST", "/ipc/open_workspace", R"({"path":)" + quoted((dir / "ws").string()) + "}", "", host());
    EXPECT_EQ(answer.status, 403);
    EXPECT_FALSE(std::filesystem::exists(dir / "ws"));
}

TEST_F(HostServer, serves_the_interface_with_the_content_policy_and_refuses_escapes) {
    auto page = server().request("GET", "/", "", "", host());
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    auto escape = server().request("GET", "/../CMakeLists.txt", "", "", host());
    EXPECT_EQ(escape.status, 404);
    auto other_host = server().request("GET", "/", "", "", "attacker.test");
    EXPECT_EQ(other_host.status, 403);
}

TEST_F(HostServer, dialogs_answer_from_the_queue_and_cancel_when_it_is_empty) {
    auto queued = server().request("POST", "/test/dialog", R"({"answer":"/tmp/picked"})", "s3cret-token", host());
    EXPECT_EQ(queued.status, 200);
    auto picked = server().call("dialog_open", R"({"options":{"title":"Open workspace folder","directory":true}})");
    EXPECT_EQ(picked.body, "\"/tmp/picked\"");
    auto cancelled = server().call("dialog_save", R"({"options":{"defaultPath":"a.zip"}})");
    EXPECT_EQ(cancelled.status, 200);
    EXPECT_EQ(cancelled.body, "null");
    auto unprotected = server().request("POST", "/test/dialog", R"({"answer":"/x"})", "", host());
    EXPECT_EQ(unprotected.status, 403);
}

}  // namespace
}  // namespace fv::test
