// The cloud commands through folvane-docs-server, as the interface's dialogs call them, with the
// server pointed at the loopback lab and this session's default browser played by a script.

#include <gtest/gtest.h>

#include "cloud_lab.h"
#include "cloud_test_support.h"
#include "server_process.h"
#include "test_support.h"

namespace fv::test {
namespace {

// Runs one account's cloud life through the server's commands: signed out, signed in, backup,
// restore, delete, signed out again. SetUp checks what the run depends on, writes the lab's
// settings to a cloud.json in the scratch folder and starts the server while an environment
// variable points at that file. The test then sends commands in a fixed order, because the blob
// name answered by cloud_backup feeds the listing, restore and delete steps.
class CloudServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!secret_service_running()) GTEST_SKIP() << "needs a private Secret Service (with-keyring.sh)";
        if (!m_lab.running()) GTEST_SKIP() << m_lab.error();
        if (!install_default_browser(m_temp.path())) GTEST_SKIP() << "needs with-keyring.sh's scratch home";
        auto config = m_lab.config();
        write_text(m_temp / "cloud.json", R"({"authority":)" + fv::test::quoted(config.authority) + R"(,"clientId":)" +
                                              fv::test::quoted(config.client_id) + R"(,"scope":)" +
                                              fv::test::quoted(config.scope) + R"(,"apiBase":)" +
                                              fv::test::quoted(config.api_base) + "}");
        // The variable is set only while ServerProcess is constructed, so processes started later
        // from this test do not inherit it.
        setenv("FV_SERVER_CLOUD_CONFIG", (m_temp / "cloud.json").c_str(), 1);
        m_server = std::make_unique<ServerProcess>();
        unsetenv("FV_SERVER_CLOUD_CONFIG");
    }

    // Compares the whole body as text, so key order and spacing count. An empty `expected` checks
    // the status alone.
    void expect_ok(const std::string& command, const std::string& body, const std::string& expected) {
        HttpAnswer answer = m_server->call(command, body);
        EXPECT_EQ(answer.status, 200) << command << ": " << answer.body;
        if (!expected.empty()) {
            EXPECT_EQ(answer.body, expected) << command;
        }
    }

    // Members are destroyed in reverse order: the server goes first, then its folder, and the lab
    // last, so the lab outlives the server that talks to it.
    CloudLab m_lab;
    TempDir m_temp;
    std::unique_ptr<ServerProcess> m_server;
};

TEST_F(CloudServerTest, the_commands_sign_in_keep_a_backup_restore_it_and_sign_out) {
    // Clears whatever sign-in the keyring may still hold, and shows that signing out answers null.
    expect_ok("cloud_logout", "{}", "null");
    expect_ok("cloud_account", "{}", "null");
    HttpAnswer signed_out = m_server->call("cloud_list_backups", "{}");
    EXPECT_EQ(signed_out.status, 400);
    EXPECT_EQ(signed_out.body, "not signed in");

    const std::string account = R"({"name":"Ada Example","email":"ada@example.test"})";
    expect_ok("cloud_login", "{}", account);
    expect_ok("cloud_account", "{}", account);
    expect_ok("cloud_list_backups", "{}", "[]");

    std::filesystem::create_directories(m_temp / "Team notes/pages");
    write_text(m_temp / "Team notes/manifest.json", "{}");
    write_text(m_temp / "Team notes/pages/a.json", "[]");
    HttpAnswer backup =
        m_server->call("cloud_backup", R"({"path":)" + fv::test::quoted((m_temp / "Team notes").string()) +
                                           R"(,"includeHistory":false})");
    ASSERT_EQ(backup.status, 200) << backup.body;
    // The body is a JSON string, so dropping its first and last character leaves the bare name.
    // The unstripped body is reused below wherever JSON needs a quoted value.
    std::string blob = backup.body.substr(1, backup.body.size() - 2);
    EXPECT_EQ(blob.rfind("Team notes-", 0), 0u);

    HttpAnswer listed = m_server->call("cloud_list_backups", "{}");
    EXPECT_NE(listed.body.find(R"("name":)" + backup.body + R"(,"size":)"), std::string::npos) << listed.body;

    std::filesystem::create_directories(m_temp / "restored");
    HttpAnswer restored = m_server->call("cloud_restore", R"({"blobName":)" + backup.body + R"(,"parent":)" +
                                                              fv::test::quoted((m_temp / "restored").string()) + "}");
    ASSERT_EQ(restored.status, 200) << restored.body;
    // The restored folder is named after the blob without its last four characters, the length of
    // ".zip".
    EXPECT_EQ(read_text(m_temp / "restored" / blob.substr(0, blob.size() - 4) / "pages/a.json"), "[]");

    // Leaves out `parent`: the command is refused by key name before the unknown blob "x" matters.
    HttpAnswer missing_key = m_server->call("cloud_restore", R"({"blobName":"x"})");
    EXPECT_EQ(missing_key.status, 400);
    EXPECT_EQ(missing_key.body, "command cloud_restore missing required key parent");

    expect_ok("cloud_delete_backup", R"({"blobName":)" + backup.body + "}", "null");
    expect_ok("cloud_list_backups", "{}", "[]");
    expect_ok("cloud_logout", "{}", "null");
    expect_ok("cloud_account", "{}", "null");
}

}  // namespace
}  // namespace fv::test
