// The loopback listener against raw requests, as browsers (and others) may send them.

#include "cloud/signin/redirect_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

namespace fv::cloud {
namespace {

// Must contain a hyphen, because one case below replaces the first one with its percent-encoded
// form.
const std::string kState = "s7aT3-_xyzAbCdEfGhIjKlMnOpQrStUvWxYz0123456";

// Gives a connected descriptor that the caller closes, or -1 when the connection is refused, which
// one test expects.
int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until the listener closes the connection. An error ends the loop just as end of file does,
// so a reset leaves whatever had arrived before it.
std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) out.append(buffer, static_cast<size_t>(got));
    return out;
}

struct Served {
    Result<std::string> code;
    std::string reply;  // what the "browser" received
};

// Sends the request in the given pieces (a pause between them) and collects the outcome.
Served serve(const std::vector<std::string>& pieces) {
    auto listener = Listener::bind_loopback();
    EXPECT_TRUE(listener) << listener.error();
    // The wait blocks its caller, so it gets a thread of its own while this one plays the browser.
    auto waiting = std::async(std::launch::async, [&] { return wait_for_redirect(*listener, kState); });
    int fd = connect_to(listener->port());
    EXPECT_GE(fd, 0);
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The pause lets the listener read the first piece alone; sent back to back, both could
        // arrive in one read. MSG_NOSIGNAL matters for the second piece: if the listener has
        // already closed the connection, the send fails instead of raising SIGPIPE.
        if (i > 0) usleep(300'000);
        ::send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
    }
    // Braced initialisers run from left to right, so the wait has ended before the reply is read.
    // The reply stays in the socket's buffer meanwhile.
    Served served{waiting.get(), read_all(fd)};
    ::close(fd);
    return served;
}

// The target goes in unencoded, so a case decides exactly which bytes reach the listener.
std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

std::string page_reply(std::string_view page) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + std::string(page);
}

TEST(RedirectListenerTest, the_two_pages_are_answered_byte_for_byte) {
    // page_reply is built from these same constants and would follow a change to their text, so
    // the fixed sizes are what notices one.
    EXPECT_EQ(kSuccessPage.size(), 182u);
    EXPECT_EQ(kFailurePage.size(), 144u);
    Served ok = serve({get("/?code=abc&state=" + kState)});
    EXPECT_EQ(ok.reply, page_reply(kSuccessPage));
    // The failure page is also sent with status 200; only the body tells the two outcomes apart.
    Served bad = serve({get("/favicon.ico")});
    EXPECT_EQ(bad.reply, page_reply(kFailurePage));
}

struct RedirectCase {
    const char* what;
    std::string request;
    std::string expected;  // the code, or the error text
    bool succeeds;
    // Unread bytes left on a closed socket make the kernel reset the connection, which may drop
    // the page before the test reads it.
    bool reply_readable = true;
};

TEST(RedirectListenerTest, each_request_ends_the_wait_as_the_rules_say) {
    const std::string mismatch = "login redirect was invalid (state mismatch)";
    std::string hyphen_encoded = kState;
    // It would equal kState once decoded, so the expected mismatch shows that the state is
    // compared as received.
    hyphen_encoded.replace(hyphen_encoded.find('-'), 1, "%2D");
    // "GET /?pad=" and the 4096 fill characters already exceed 4096 bytes, so neither code nor
    // state lies within the first 4096.
    std::string long_target = "/?pad=" + std::string(4096, 'x') + "&code=c&state=" + kState;
    // A code with the right state wins, even over an error and even when its value is empty.
    // Otherwise whichever of error and error_description comes first gives the message, and a
    // request with neither is a state mismatch.
    const RedirectCase cases[] = {
        {"plain redirect with the provider's extra iss", get("/?code=c0de&state=" + kState + "&iss=http%3A%2F%2Fop"),
         "c0de", true},
        {"the site icon asked for first", get("/favicon.ico"), mismatch, false},
        {"error first, then its description", get("/?error=access_denied&error_description=user+said+no"),
         "login was denied: access_denied", false},
        {"description first, plus turned into spaces", get("/?error_description=user+said+no&error=access_denied"),
         "login was denied: user said no", false},
        {"a valid code and state win over an error", get("/?error=oops&code=c&state=" + kState), "c", true},
        {"a state that differs only by percent-encoding", get("/?code=c&state=" + hyphen_encoded), mismatch, false},
        {"a code is passed on exactly as received", get("/?code=a%2Fb+c&state=" + kState), "a%2Fb+c", true},
        {"a later code replaces an earlier one", get("/?code=first&state=" + kState + "&code=second"), "second", true},
        {"no query at all", get("/"), mismatch, false},
        {"a code without a state", get("/?code=c"), mismatch, false},
        {"a name without a value", get("/?code&state=" + kState), "", true},
        {"the state beyond the first 4096 bytes", get(long_target), mismatch, false, false},
        {"not HTTP at all", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", mismatch, false},
    };
    // Each case binds a listener of its own, because a listener serves a single connection.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Served served = serve({c.request});
        // Must stop the test on a mismatch: the next line reads either the value or the error, and
        // only one of them exists.
        ASSERT_EQ(served.code.has_value(), c.succeeds) << (served.code ? *served.code : served.code.error());
        EXPECT_EQ(c.succeeds ? *served.code : served.code.error(), c.expected);
        if (c.reply_readable) {
            EXPECT_EQ(served.reply, page_reply(c.succeeds ? kSuccessPage : kFailurePage));
        }
    }
}

TEST(RedirectListenerTest, only_the_first_segment_of_a_split_request_is_read) {
    // A request line split across two segments is seen only in part: the state never arrives.
    Served served = serve({"GET /?code=c&sta", "te=" + kState + " HTTP/1.1\r\n\r\n"});
    ASSERT_FALSE(served.code);
    EXPECT_EQ(served.code.error(), "login redirect was invalid (state mismatch)");
}

TEST(RedirectListenerTest, a_connection_that_sends_nothing_counts_as_an_empty_request) {
    auto listener = Listener::bind_loopback();
    ASSERT_TRUE(listener);
    RedirectTiming timing;
    // Nothing is sent, so this timeout is what ends the read; 200 ms keeps the test short.
    timing.read_timeout = std::chrono::milliseconds(200);
    auto waiting = std::async(std::launch::async, [&] { return wait_for_redirect(*listener, kState, timing); });
    int fd = connect_to(listener->port());
    // The socket stays open until the wait is over. Closed earlier, it would end the read by end
    // of file and the timeout would go untested.
    auto code = waiting.get();
    ::close(fd);
    ASSERT_FALSE(code);
    EXPECT_EQ(code.error(), "login redirect was invalid (state mismatch)");
}

TEST(RedirectListenerTest, after_the_first_connection_the_port_accepts_nothing_more) {
    auto listener = Listener::bind_loopback();
    ASSERT_TRUE(listener);
    int port = listener->port();
    auto waiting = std::async(std::launch::async, [&] { return wait_for_redirect(*listener, kState); });
    int fd = connect_to(port);
    std::string request = get("/?code=c&state=" + kState);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // Besides checking the outcome, get() makes sure the wait is over before the second connection
    // is tried.
    ASSERT_TRUE(waiting.get());
    ::close(fd);
    // The Listener object is still in scope here, so the refusal comes from the wait having closed
    // the listening socket, not from a destructor.
    EXPECT_EQ(connect_to(port), -1);
}

TEST(RedirectListenerTest, no_request_before_the_deadline_times_out) {
    auto listener = Listener::bind_loopback();
    ASSERT_TRUE(listener);
    RedirectTiming timing;
    timing.deadline = std::chrono::milliseconds(400);
    timing.poll = std::chrono::milliseconds(50);
    // Nobody connects, so the wait can run on the test's own thread and returns once the shortened
    // deadline has passed.
    auto code = wait_for_redirect(*listener, kState, timing);
    ASSERT_FALSE(code);
    EXPECT_EQ(code.error(), "login timed out — no response from the browser");
}

TEST(RedirectListenerTest, the_listener_is_bound_to_the_loopback_address_only) {
    auto listener = Listener::bind_loopback();
    ASSERT_TRUE(listener);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Asks the kernel for the address really bound; a socket open to other machines would report
    // the wildcard or an interface address.
    ASSERT_EQ(::getsockname(listener->fd(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_GT(listener->port(), 0);
}

}  // namespace
}  // namespace fv::cloud
