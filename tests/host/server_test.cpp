/*
 * Runs the real server program and checks its HTTP answers, its effects on disk and its behaviour
 * towards slow or half-finished clients. The HostServer tests share one process for the whole
 * suite, so queued dialog answers and peak memory carry over from one test to the next. Ordinary
 * requests go through ServerProcess, while requests that stay unfinished or declare a huge body go
 * through a raw socket. Tests that need another environment or another way of passing the token
 * start a server of their own.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "archive_test_support.h"
#include "cloud/signin/cloud_config.h"
#include "server_process.h"
#include "test_support.h"

namespace fv::test {
namespace {

class HostServer : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, so a test that stopped the server or left it
    // unable to answer would fail the tests after it.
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
    // The inner quotes belong to the body, since the answer is a JSON string and not bare text.
    EXPECT_EQ(answer.body, "\"0.14.2\"");
}

TEST_F(HostServer, opens_a_workspace_through_the_real_table) {
    TempDir dir;
    // The ws folder does not exist yet; opening it creates the folder and a default manifest. The
    // same manifest is compact in the answer but indented by two spaces on disk, without a newline
    // at the end, and both forms are compared byte for byte.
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
    // Column 49 in the last error is the closing brace of the manifest object, counted from 1: 37
    // characters up to and including the colon after "manifest", then the 12 of {"pages":[]}.
    // Changing the length of the path in that body shifts the number.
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
    // The longer token starts with the right one, so a comparison of the prefix alone would let it
    // in. The host cases vary one part at a time: a foreign name with the right port, then the
    // right address with a wrong port.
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
            // A refusal must not carry the command's result along with the 403 status.
            EXPECT_EQ(answer.body.find("0.14.2"), std::string::npos);
        }
    }
}

TEST_F(HostServer, a_refused_request_changes_nothing_on_disk) {
    TempDir dir;
    auto answer = server().request("POST", "/ipc/open_workspace", R"({"path":)" + quoted((dir / "ws").string()) + "}",
                                   "", host());
    // With the right token the same kind of body creates the folder, so its absence shows that the
    // command never ran, not merely that its answer was withheld.
    EXPECT_EQ(answer.status, 403);
    EXPECT_FALSE(std::filesystem::exists(dir / "ws"));
}

TEST_F(HostServer, serves_the_interface_with_the_content_policy_and_refuses_escapes) {
    // The page loads without a token, but the host check still applies to it, as the last request
    // of this test shows.
    auto page = server().request("GET", "/", "", "", host());
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    auto escape = server().request("GET", "/../CMakeLists.txt", "", "", host());
    EXPECT_EQ(escape.status, 404);
    auto other_host = server().request("GET", "/", "", "", "attacker.test");
    EXPECT_EQ(other_host.status, 403);
}

TEST_F(HostServer, dialogs_answer_from_the_queue_and_cancel_when_it_is_empty) {
    // The order matters: one answer is queued, dialog_open uses it up, and dialog_save then finds
    // the queue empty. A cancelled dialog is a success with the body null, not an error. An answer
    // left in the queue would be handed to the next dialog on this shared server.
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

// A raw connection to the server, for requests no well-behaved client sends.
class RawConnection {
  public:
    explicit RawConnection(int port) {
        // SOCK_CLOEXEC keeps a server started later from inheriting this descriptor, which would
        // hold the connection open after the destructor closed it here.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Fatal assertions can't be used in a constructor, so a failed connect is recorded as a
        // failure and the test carries on with an unconnected socket.
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "connect";
        timeval wait{30, 0};  // a generous bound, only so that a broken server fails the test instead of hanging
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    }
    ~RawConnection() { ::close(m_fd); }

    // The limit applies to each recv, not to a whole read_to_end, which can last longer while
    // bytes keep trickling in.
    void set_read_timeout(int seconds) {
        timeval wait{seconds, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }

    // Sends as much as the server takes; false once it stops taking (closed or not reading).
    bool send(const std::string& bytes) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the test program. A partial send, as when the send timeout strikes midway, also
        // counts as false.
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // Everything up to the server's end of the connection (or a reset, or the read timeout).
    std::string read_to_end() {
        std::string out;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                // Zero is an orderly end, and a reset also means that the server is gone. A
                // timeout sets errno to EAGAIN and leaves this false, which is how closed() tells
                // the cases apart. The bytes received so far are returned either way.
                m_closed = n == 0 || errno == ECONNRESET;
                return out;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
    }
    // Whether the server has neither answered nor ended the connection yet.
    bool open_and_silent() {
        char byte;
        // MSG_PEEK leaves a waiting byte in place for a later read_to_end, and MSG_DONTWAIT
        // returns at once despite the receive timeout. Data gives 1 and an ended connection gives
        // 0, so both count as not silent.
        ssize_t n = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    // Whether the server ended the connection (rather than the wait running out).
    bool closed() const { return m_closed; }

  private:
    // Closed by the destructor, so the object must not be copied; the tests hold groups of
    // connections through unique_ptr.
    int m_fd = -1;
    bool m_closed = false;
};

// Reads the highest resident memory the process has reached, so a buffer that was already freed
// still shows. The 6 skips "VmHWM:", and stol passes over the blanks and stops before the unit:
// "VmHWM:   5120 kB" gives 5120. The result is -1 if the line is absent.
long peak_resident_kb(pid_t pid) {
    std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

TEST_F(HostServer, a_refused_or_oversized_request_is_answered_without_reading_its_body) {
    struct Case {
        std::string token;
        std::string length;
        std::string status_line;
    };
    // Both cases declare a body of 1 GiB, so the 403 of the first shows that the token is judged
    // before the size.
    const Case cases[] = {
        {"wrong", "1073741824", "HTTP/1.1 403 Forbidden"},
        {"s3cret-token", "1073741824", "HTTP/1.1 413 Payload Too Large"},
    };
    // The peak includes whatever earlier tests caused, so only the growth from here on is
    // measured.
    long before = peak_resident_kb(s_server->pid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status_line);
        RawConnection connection(server().port());
        ASSERT_TRUE(connection.send("POST /ipc/app_version HTTP/1.1\r\nHost: " + host() + "\r\nX-Fv-Token: " + c.token +
                                    "\r\nContent-Length: " + c.length + "\r\n\r\n"));
        // Keep sending while the server takes it: 64 MB if it read the body, far less if it doesn't.
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 64 && connection.send(chunk); ++i) {
        }
        std::string answer = connection.read_to_end();
        // Closing a connection while sent bytes are still unread can reset it, and the reset may
        // discard the answer before it is read here. The status line is therefore compared only if
        // something arrived; rfind from position 0 tests for a prefix.
        if (!answer.empty()) {
            EXPECT_EQ(answer.rfind(c.status_line, 0), 0u) << answer.substr(0, 80);
        }
    }
    // The limit is 32768 kB, half of the 65536 kB that the 64 chunks add up to, so a server that
    // kept the whole body in memory would exceed it.
    EXPECT_LT(peak_resident_kb(s_server->pid()) - before, 32 * 1024) << "kB the server grew by";
    EXPECT_EQ(server().call("app_version", "{}").status, 200);
}

TEST_F(HostServer, clients_that_dribble_their_headers_cannot_hold_up_a_normal_request) {
    // More slow clients than the worker pool used to have, each sending a byte well within any
    // per-read timeout but never finishing its header block.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 12; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server().port()));
        // The Host line is left without an end, so the bytes sent later only lengthen its value
        // and the header block never completes.
        ASSERT_TRUE(slow.back()->send("POST /ipc/app_version HTTP/1.1\r\nHost: "));
    }
    std::atomic<bool> stop = false;
    // The fatal assertions come before this thread starts: returning early while it was still
    // joinable would terminate the program. It only sends, while the main thread reads from the
    // same sockets, and the list itself no longer changes. Failed sends are ignored, as they are
    // expected once the server hangs up.
    std::thread dribble([&] {
        while (!stop) {
            for (auto& connection : slow) connection->send("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });

    auto answer = server().call("app_version", "{}");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "\"0.14.2\"");
    // And the server drops them once their time for the headers is up: all at about the same time.
    slow.front()->read_to_end();
    // The read before this loop waits out the header deadline, with up to 30 seconds for a recv,
    // so 2 seconds are enough for the others. The first connection is read again here, and an
    // ended connection simply reports its end once more.
    for (auto& connection : slow) {
        connection->set_read_timeout(2);
        EXPECT_EQ(connection->read_to_end(), "");
        EXPECT_TRUE(connection->closed());
    }
    stop = true;
    dribble.join();
}

TEST_F(HostServer, idle_connections_that_send_nothing_do_not_hold_up_a_normal_request) {
    // Three times the server's workers, each connected but silent: none may sit on a worker until
    // its header deadline runs out.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 48; ++i) idle.push_back(std::make_unique<RawConnection>(server().port()));
    auto answer = server().call("app_version", "{}");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "\"0.14.2\"");
    // Answered before any of them ran out of time for its headers: the request waited for none.
    for (auto& connection : idle) EXPECT_TRUE(connection->open_and_silent());
    for (auto& connection : idle) {
        // The first read waits for what remains of the header deadline, which must therefore end
        // within 10 seconds from here. The connections opened together, so the rest follow
        // closely. An empty text means that the server hangs up without sending an error answer.
        connection->set_read_timeout(10);
        EXPECT_EQ(connection->read_to_end(), "");
        EXPECT_TRUE(connection->closed());
    }
}

TEST(HostServerCloud, without_cloud_settings_every_cloud_command_says_so_and_leaves_the_keyring_alone) {
    if (cloud::build_config().configured()) GTEST_SKIP() << "this build has cloud settings";
    // Without a session bus any use of the keyring would answer with the bus's own error instead.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "FV_SERVER_CLOUD_CONFIG"}) {
        const char* value = std::getenv(name);
        // The value is copied because the pointer from getenv may not survive unsetenv. An empty
        // optional records that the variable was not set, so the restoring loop leaves it that
        // way.
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    // Has to start between the two loops: the process takes its environment at launch, and
    // restoring the variables afterwards affects this test program but not the running server.
    ServerProcess server;
    for (const auto& [name, value] : saved) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
    }
    TempDir dir;
    const std::string folder = quoted(dir.path().string());
    // The arguments are complete, so that a complaint about a missing key can't take the place of
    // the expected error.
    const std::pair<const char*, std::string> commands[] = {
        {"cloud_login", "{}"},
        {"cloud_logout", "{}"},
        {"cloud_account", "{}"},
        {"cloud_list_backups", "{}"},
        {"cloud_backup", R"({"path":)" + folder + R"(,"includeHistory":false})"},
        {"cloud_restore", R"({"blobName":"a.zip","parent":)" + folder + "}"},
        {"cloud_delete_backup", R"({"blobName":"a.zip"})"},
    };
    for (const auto& [command, body] : commands) {
        HttpAnswer answer = server.call(command, body);
        EXPECT_EQ(answer.status, 400) << command;
        EXPECT_EQ(answer.body, "cloud sign-in is not configured in this build") << command;
    }
    // The folder was named in both the backup and the restore, and neither may have written to it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(HostServerToken, the_token_can_come_from_the_environment_a_file_or_standard_input_and_stays_out_of_the_arguments) {
    const std::pair<TokenVia, std::string> ways[] = {
        {TokenVia::Environment, "environment"},
        {TokenVia::File, "file"},
        {TokenVia::StandardInput, "standard input"},
    };
    for (const auto& [via, name] : ways) {
        SCOPED_TRACE(name);
        // The number of the enumerator makes the token differ for each way: Environment is 1, so
        // its token is t0ken-from-1.
        ServerProcess server("t0ken-from-" + std::to_string(static_cast<int>(via)), via);
        EXPECT_EQ(server.first_line(),
                  "http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + server.token());
        EXPECT_EQ(server.call("app_version", "{}").status, 200);
        std::string host = "127.0.0.1:" + std::to_string(server.port());
        // Together with the accepted call before it, this shows that the given token really
        // arrived and is enforced.
        EXPECT_EQ(server.request("POST", "/ipc/app_version", "{}", "wrong", host).status, 403);
        // Other users can read a process's arguments, but not its environment or our files.
        std::string arguments = read_text("/proc/" + std::to_string(server.pid()) + "/cmdline");
        // The arguments in cmdline are separated by null bytes, which std::string::find searches
        // across, so the check is not limited to the program name.
        EXPECT_EQ(arguments.find(server.token()), std::string::npos);
    }
}

TEST(HostServerToken, help_names_every_way_to_give_the_token) {
    auto result = run_process({FV_SERVER_BINARY, "--help"});
    EXPECT_EQ(result.status, 0);
    // Looks for separate words, so the help text around them can be reworded without breaking the
    // test.
    for (const char* word : {"--token-file", "FV_SERVER_TOKEN", "--token T", "process list", "--port", "--ui"}) {
        EXPECT_NE(result.output.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace fv::test
