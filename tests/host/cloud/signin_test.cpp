// Sign-in and token refresh against a real OpenID Connect provider on loopback, with the test
// playing the browser and the secrets in a private Secret Service.

#include "cloud/signin/signin.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "cloud/signin/pkce.h"
#include "cloud_lab.h"
#include "cloud_test_support.h"
#include "test_support.h"

namespace fv::cloud {
namespace {

using test::CloudLab;
using test::CountingStore;
using test::PlayedBrowser;

// Checks sign-in and token refresh by what they answer, what they leave in the keyring and how
// many token requests reach the provider. Calls run from SignIn through a Vault and a
// CountingStore to the platform's store, while `stored` reads that store directly. The suite
// shares one lab, but each test starts signed out with its own vault, browser and lock file. Most
// tests sign in first, then shape the next token answer, hold the lock file or change the settings
// before asking for an access token.
class SignInTest : public test::LabSuite {
  protected:
    void SetUp() override {
        if (!lab_ready()) GTEST_SKIP() << m_skip;
        m_real = make_platform_store("Folvane Docs test");
        // The keyring outlives a test, so a sign-in left by an earlier one is removed before the
        // vault is built.
        ASSERT_TRUE(m_real->remove(kVaultAccount));
        m_store = std::make_unique<CountingStore>(*m_real);
        m_vault = std::make_unique<Vault>(*m_store);
        m_signin = make_signin(s_lab->config());
    }

    // Builds a SignIn over the shared vault and browser. Tests call it again with altered settings
    // to refresh an existing sign-in against another address or with shorter limits.
    std::unique_ptr<SignIn> make_signin(CloudConfig config) {
        auto signin = std::make_unique<SignIn>(std::move(config), *m_vault, m_browser);
        // A lock file in the scratch folder keeps the test away from the user's real one and gives
        // it a path it can lock itself.
        signin->set_lock_path(m_temp / "folvane-docs-refresh.lock");
        return signin;
    }

    // Reads through a new Vault on the real store, so it shows what was really saved, not what
    // m_vault may remember. It also bypasses the counts and forced failures of CountingStore. A
    // failed read is reported and then gives nullopt, like a missing secret.
    std::optional<std::string> stored(const std::string& name) {
        Vault fresh(*m_real);
        auto value = fresh.load_secret(name);
        EXPECT_TRUE(value) << value.error();
        return value ? *value : std::nullopt;
    }

    // Signs in through the lab and checks that it worked.
    void sign_in() {
        auto account = m_signin->login(m_timing);
        ASSERT_TRUE(account) << account.error();
    }

    // A lab that died must not keep a test waiting for the browser's full five minutes.
    RedirectTiming m_timing{std::chrono::seconds(60)};

    test::TempDir m_temp;
    PlayedBrowser m_browser;
    // Each of these is built on the one above it. Reverse destruction takes down the sign-in first
    // and the real store last, so no reference outlives its target.
    std::unique_ptr<CredentialStore> m_real;
    std::unique_ptr<CountingStore> m_store;
    std::unique_ptr<Vault> m_vault;
    std::unique_ptr<SignIn> m_signin;
};

// Splits a URL's query into names and values, leaving the values percent-encoded. `order`, when
// given, receives the names as they appear, which the sorted map loses.
std::map<std::string, std::string> query_of(const std::string& url, std::vector<std::string>* order = nullptr) {
    std::map<std::string, std::string> query;
    std::string rest = url.substr(url.find('?') + 1);
    size_t start = 0;
    // For "a=1&b=2", seven characters long, the pieces start at 0 and 4; then `start` becomes 8
    // and the loop ends. The last piece has no '&' after it, so its end is the string's end.
    while (start <= rest.size()) {
        size_t end = rest.find('&', start);
        if (end == std::string::npos) end = rest.size();
        std::string piece = rest.substr(start, end - start);
        std::string name = piece.substr(0, piece.find('='));
        // In a piece without '=', npos + 1 wraps to 0, so the whole piece becomes both name and
        // value.
        query[name] = piece.substr(piece.find('=') + 1);
        if (order) order->push_back(name);
        start = end + 1;
    }
    return query;
}

TEST_F(SignInTest, a_full_sign_in_stores_the_refresh_token_and_the_account_from_the_id_token) {
    auto account = m_signin->login(m_timing);
    ASSERT_TRUE(account) << account.error();
    EXPECT_EQ(*account, (CloudAccount{"Ada Example", "ada@example.test"}));
    EXPECT_EQ(stored("account"), R"({"name":"Ada Example","email":"ada@example.test"})");
    // Only presence is checked, since the provider makes up the token; the account above has fixed
    // text.
    ASSERT_TRUE(stored("refresh_token"));
    auto read_back = m_signin->account();
    ASSERT_TRUE(read_back);
    EXPECT_EQ(*read_back, account);

    auto opened = m_browser.opened();
    ASSERT_EQ(opened.size(), 1u);
    const std::string& url = opened[0];
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(url.rfind(s_lab->config().authority + "/oauth2/v2.0/authorize?", 0), 0u);
    std::vector<std::string> order;
    auto query = query_of(url, &order);
    EXPECT_EQ(order, (std::vector<std::string>{"client_id", "response_type", "redirect_uri", "scope", "code_challenge",
                                               "code_challenge_method", "state", "prompt"}));
    EXPECT_EQ(query["client_id"], s_lab->config().client_id);
    EXPECT_EQ(query["response_type"], "code");
    EXPECT_EQ(query["redirect_uri"].rfind("http%3A%2F%2Flocalhost%3A", 0), 0u);
    EXPECT_EQ(query["scope"], urlencode(s_lab->config().scope));
    // A SHA-256 digest has 32 bytes, which is 43 characters in base64url without padding.
    EXPECT_EQ(query["code_challenge"].size(), 43u);
    EXPECT_EQ(query["code_challenge_method"], "S256");
    EXPECT_EQ(query["state"].size(), 43u);
    EXPECT_EQ(query["prompt"], "select_account");
}

TEST_F(SignInTest, each_access_token_redeems_and_rotates_the_stored_refresh_token) {
    sign_in();
    // Kept to compare with the value after each refresh: the provider issues a new refresh token
    // every time, and the new one must replace the old in the keyring.
    auto first_rt = stored("refresh_token");
    auto token = m_signin->access_token_str();
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ(std::count(token->begin(), token->end(), '.'), 2);  // a JWT for the backup service
    auto second_rt = stored("refresh_token");
    ASSERT_TRUE(second_rt);
    EXPECT_NE(second_rt, first_rt);
    // This refresh can work only with the token stored by the previous one, as a reused token
    // would revoke the grant.
    ASSERT_TRUE(m_signin->access_token_str());
    EXPECT_NE(stored("refresh_token"), second_rt);
    // The account record stays as the sign-in wrote it.
    EXPECT_EQ(stored("account"), R"({"name":"Ada Example","email":"ada@example.test"})");
}

TEST_F(SignInTest, an_id_token_with_fill_characters_gives_an_empty_account_and_the_sign_in_still_succeeds) {
    // JWT parts are base64url without '=' padding, so a padded ID token is not decoded. The name
    // and email stay empty, but the tokens are still good.
    s_lab->next_token_answer(R"({"padIdToken":true})");
    auto account = m_signin->login(m_timing);
    ASSERT_TRUE(account) << account.error();
    EXPECT_EQ(*account, (CloudAccount{"", ""}));
    EXPECT_EQ(stored("account"), R"({"name":"","email":""})");
    EXPECT_TRUE(stored("refresh_token"));
}

TEST_F(SignInTest, a_failed_sign_in_keeps_the_earlier_one_and_says_why) {
    // Gives every case an earlier sign-in that a failed attempt could damage.
    sign_in();
    auto earlier = stored("refresh_token");
    struct Case {
        const char* what;
        std::string control;  // the token endpoint's next answer; "" to leave it alone
        // Null lets PlayedBrowser follow the URL as usual, so the sign-in gets as far as the token
        // endpoint.
        std::function<void(const std::string&)> browser;
        std::string expected;
    };
    const Case cases[] = {
        {"no refresh token in the answer", R"({"dropRefreshToken":true})", nullptr,
         "login gave no refresh token (offline_access missing?)"},
        {"code refused with a description",
         R"({"status":400,"body":{"error":"invalid_grant","error_description":"code expired"}})", nullptr,
         "login service: code expired"},
        {"code refused with a body that is not JSON", R"({"status":403,"body":"go away","contentType":"text/plain"})",
         nullptr, "login service: go away"},
        {"service failing",
         R"({"status":503,"body":{"error":"temporarily_unavailable","error_description":"try later"}})", nullptr,
         "login service: try later"},
        {"user denies in the browser", "",
         [](const std::string& url) {
             auto query = query_of(url);
             // The encoded "http%3A%2F%2Flocalhost%3A" is 25 characters long, so substr(25) leaves
             // the port: from "...localhost%3A53124" it takes "53124".
             std::string redirect = "http://localhost:" + query["redirect_uri"].substr(25);
             // Sends back the genuine state, so the answer is accepted as belonging to this
             // sign-in and its error is reported as a denial.
             test::follow(redirect +
                          "/?error=access_denied&error_description=The+user+said+no&state=" + query["state"]);
         },
         "login was denied: access_denied"},
        {"a stranger's request reaches the listener first", "",
         [](const std::string& url) {
             auto query = query_of(url);
             // This request carries no state, so it fails the state check and ends the sign-in,
             // even though the browser's real answer has not come.
             test::follow("http://localhost:" + query["redirect_uri"].substr(25) + "/favicon.ico");
         },
         "login redirect was invalid (state mismatch)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The browser cases end before a token request, so they set no answer that a later request
        // could pick up.
        if (!c.control.empty()) s_lab->next_token_answer(c.control);
        // Assigned in every round, so a null entry also clears the function of the round before.
        m_browser.instead = c.browser;
        auto account = m_signin->login(m_timing);
        ASSERT_FALSE(account);
        EXPECT_EQ(account.error(), c.expected);
        // The new login stores nothing until it has fully succeeded, so the earlier token must be
        // unchanged.
        EXPECT_EQ(stored("refresh_token"), earlier);
    }
}

TEST_F(SignInTest, a_browser_that_cannot_be_opened_ends_the_sign_in) {
    struct NoBrowser : Browser {
        Status open(const std::string&) override { return fail("Operation not supported"); }
    } none;
    // Shares the test's vault but takes a browser whose open fails; the sign-in must put that
    // reason in its own message.
    SignIn signin(s_lab->config(), *m_vault, none);
    auto account = signin.login(m_timing);
    ASSERT_FALSE(account);
    EXPECT_EQ(account.error(), "could not open browser: Operation not supported");
}

TEST_F(SignInTest, a_browser_that_never_comes_back_times_out) {
    // A function that does nothing still counts as set, so the URL is never followed. A null one
    // would let the browser complete the sign-in.
    m_browser.instead = [](const std::string&) {};
    RedirectTiming timing;
    timing.deadline = std::chrono::milliseconds(300);
    auto account = m_signin->login(timing);
    ASSERT_FALSE(account);
    EXPECT_EQ(account.error(), "login timed out — no response from the browser");
}

TEST_F(SignInTest, without_a_stored_sign_in_there_is_no_access_token_and_no_request) {
    // The count is taken before and after, to show that a missing token is noticed locally and the
    // provider is not asked.
    int before = s_lab->token_requests();
    auto token = m_signin->access_token_str();
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error(), "not signed in");
    EXPECT_EQ(s_lab->token_requests(), before);
    auto account = m_signin->account();
    ASSERT_TRUE(account);
    // Being signed out is not an error for `account`: the result succeeds and holds no account.
    // Only the access token call fails.
    EXPECT_FALSE(*account);
}

TEST_F(SignInTest, a_refused_refresh_signs_out_while_a_failing_service_keeps_the_sign_in) {
    struct Case {
        const char* what;
        std::string control;
        bool unreachable;  // the provider's port closed: a network failure
        // Empty where the wording comes from the network layer; then any non-empty message will
        // do.
        std::string expected;
        bool signed_in_after;
    };
    // A 400 or 401 means the grant itself is refused, so the secrets are removed. A 503, an
    // unusable 2xx or no connection says nothing about the grant, so they stay. Column 23 in the
    // parse error is the length of {"token_type":"Bearer"}, where the object closes without the
    // field.
    const Case cases[] = {
        {"refused with 400",
         R"({"status":400,"body":{"error":"invalid_grant","error_description":"grant request is invalid"}})", false,
         kSignInExpired, false},
        {"refused with 401 and an empty body", R"({"status":401,"body":""})", false, kSignInExpired, false},
        {"service answers 503", R"({"status":503,"body":{"error":"x","error_description":"down for maintenance"}})",
         false, "login service: down for maintenance", true},
        {"2xx answer without an access token", R"({"status":200,"body":{"token_type":"Bearer"}})", false,
         "missing field `access_token` at line 1 column 23", true},
        {"network failure", "", true, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Signs in every round, because the refused cases leave the keyring empty.
        sign_in();
        auto rt = stored("refresh_token");
        std::unique_ptr<SignIn> signin;
        if (c.unreachable) {
            CloudConfig config = s_lab->config();
            config.authority = "http://127.0.0.1:9/tenant";  // the discard port: nobody listens there
            signin = make_signin(config);
        } else {
            s_lab->next_token_answer(c.control);
            signin = make_signin(s_lab->config());
        }
        // The reason for a refusal goes to stderr, not into the returned error. The capture is
        // ended before the first assertion that could leave the test.
        testing::internal::CaptureStderr();
        auto token = signin->access_token_str();
        std::string diagnostics = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(token);
        if (!c.expected.empty()) {
            EXPECT_EQ(token.error(), c.expected);
        }
        EXPECT_FALSE(token.error().empty());
        if (c.signed_in_after) {
            // Equal to the earlier token, not merely present: a failed refresh must not replace
            // it.
            EXPECT_EQ(stored("refresh_token"), rt);
            EXPECT_TRUE(stored("account"));
            EXPECT_EQ(diagnostics.find("rejected"), std::string::npos);
        } else {
            EXPECT_FALSE(stored("refresh_token"));
            EXPECT_FALSE(stored("account"));
            EXPECT_NE(diagnostics.find("cloud: refresh token rejected ("), std::string::npos);
            // m_signin is a different object from the one refused, but it shares the vault and so
            // must see the sign-out.
            EXPECT_EQ(m_signin->access_token_str().error(), "not signed in");
        }
    }
}

TEST_F(SignInTest, a_rotated_token_that_cannot_be_stored_signs_out) {
    sign_in();
    // Set after signing in, so the login could store its token. From here reads still work while
    // writes and removes fail.
    m_store->fail_writes = "Cannot create an item in a locked collection";
    testing::internal::CaptureStderr();
    auto token = m_signin->access_token_str();
    std::string diagnostics = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(token);
    // Redeeming has already spent the old token and the new one can't be kept, so the caller is
    // told to sign in again although the provider accepted the refresh.
    EXPECT_EQ(token.error(), kSignInExpired);
    EXPECT_NE(diagnostics.find("cloud: could not store the rotated refresh token (Cannot create an item in a locked "
                               "collection)"),
              std::string::npos);
}

TEST_F(SignInTest, two_refreshes_at_once_run_one_after_the_other_with_the_rotated_token) {
    sign_in();
    int before = s_lab->token_requests();
    // A reused refresh token makes the provider revoke the whole grant, so both succeed only when
    // the second refresh waits for the first and redeems the token it stored.
    auto first = std::async(std::launch::async, [&] { return m_signin->access_token_str(); });
    auto second = std::async(std::launch::async, [&] { return m_signin->access_token_str(); });
    auto a = first.get();
    auto b = second.get();
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(b) << b.error();
    // Different tokens and two more requests show that each caller made its own refresh and did
    // not share one result.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(s_lab->token_requests(), before + 2);
    // A third refresh works only if the grant was not revoked and the last rotated token was
    // stored.
    EXPECT_TRUE(m_signin->access_token_str());
}

TEST_F(SignInTest, another_process_holding_the_lock_file_makes_the_refresh_wait) {
    sign_in();
    // A flock belongs to the open file description, so this separate open blocks the refresh just
    // as another process would.
    int held = ::open((m_temp / "folvane-docs-refresh.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    int before = s_lab->token_requests();
    auto refresh = std::async(std::launch::async, [&] { return m_signin->access_token_str(); });
    // Timing out is the expected result here: the refresh must still be waiting after half a
    // second.
    EXPECT_EQ(refresh.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    // The lock comes before the request. Redeeming the token first and waiting afterwards would
    // defeat the lock.
    EXPECT_EQ(s_lab->token_requests(), before);
    ::close(held);  // releases it
    auto token = refresh.get();
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ(s_lab->token_requests(), before + 1);
    // The file is never written.
    EXPECT_EQ(std::filesystem::file_size(m_temp / "folvane-docs-refresh.lock"), 0u);
}

TEST_F(SignInTest, a_lock_file_held_for_ever_ends_each_refresh_with_a_clear_error_and_keeps_the_sign_in) {
    sign_in();
    int held = ::open((m_temp / "folvane-docs-refresh.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Shortens the wait to 500 ms, far below the ten seconds allowed for each refresh below.
    m_signin->set_lock_wait(std::chrono::milliseconds(500));
    int before = s_lab->token_requests();
    // The second queues behind the first inside this process; the one deadline bounds both waits.
    auto first = std::async(std::launch::async, [&] { return m_signin->access_token_str(); });
    auto second = std::async(std::launch::async, [&] { return m_signin->access_token_str(); });
    for (auto* refresh : {&first, &second}) {
        ASSERT_EQ(refresh->wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the wait never ended";
        auto token = refresh->get();
        ASSERT_FALSE(token);
        EXPECT_EQ(token.error(), kRefreshBusy);
    }
    // Neither refresh got the lock, so neither may have used up the stored token.
    EXPECT_EQ(s_lab->token_requests(), before);
    EXPECT_TRUE(stored("refresh_token"));
    ::close(held);
    // The busy error is temporary: once the file is free, the same SignIn object refreshes with
    // the token it kept.
    auto token = m_signin->access_token_str();
    ASSERT_TRUE(token) << token.error();
}

TEST_F(SignInTest, a_hung_token_endpoint_is_given_up_and_both_locks_are_released) {
    sign_in();
    CloudConfig config = s_lab->config();
    // Gives up after one second without progress, so the hung answer does not hold the test for
    // the normal limit.
    config.limits.stall_seconds = 1;
    auto signin = make_signin(config);
    s_lab->next_token_answer(R"({"hang":true})");
    auto token = signin->access_token_str();
    ASSERT_FALSE(token);
    // The wording is libcurl's for a transfer below its minimum speed, which shows that the stall
    // limit ended it and not some other error.
    EXPECT_NE(token.error().find("Operation too slow"), std::string::npos) << token.error();
    EXPECT_TRUE(stored("refresh_token"));
    // The next refresh gets both locks and works.
    auto next = signin->access_token_str();
    ASSERT_TRUE(next) << next.error();
}

TEST_F(SignInTest, a_server_that_never_accepts_hits_the_connect_limit) {
    // A listening socket whose backlog is full never completes a handshake.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so the system picks a free one at bind and getsockname reads it back
    // into `address`.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    int port = ntohs(address.sin_port);
    std::vector<int> fillers;
    // With a backlog of 0, a few connections that are never accepted fill the queue. The sockets
    // are non-blocking so that the ones left hanging don't stop the test here.
    for (int i = 0; i < 4; ++i) {
        int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    // Signs in against the lab first, since a refresh needs a stored token; only the refresh goes
    // to the stuck port.
    sign_in();
    CloudConfig config = s_lab->config();
    config.authority = "http://127.0.0.1:" + std::to_string(port) + "/tenant";
    // One second bounds the connection attempt, because without a handshake there is no transfer
    // to measure.
    config.limits.connect_seconds = 1;
    config.limits.stall_seconds = 1;
    auto signin = make_signin(config);
    auto token = signin->access_token_str();
    ASSERT_FALSE(token);
    EXPECT_FALSE(token.error().empty());
    EXPECT_TRUE(stored("refresh_token"));
    // The fillers stay open until now, because closing them earlier could free places in the
    // queue.
    for (int filler : fillers) ::close(filler);
    ::close(fd);
}

TEST_F(SignInTest, signing_out_forgets_both_secrets_and_never_fails) {
    sign_in();
    m_signin->clear_login();
    EXPECT_FALSE(stored("refresh_token"));
    EXPECT_FALSE(stored("account"));
    // With nothing left to remove, a second sign-out must be as quiet as the first.
    m_signin->clear_login();
    auto account = m_signin->account();
    ASSERT_TRUE(account);
    EXPECT_FALSE(*account);
}

TEST_F(SignInTest, a_stored_account_that_is_not_a_record_reads_as_signed_out) {
    // The text is valid JSON but lacks the email, so it is not a complete account. Reading it
    // gives no account and no error, and the user can simply sign in again.
    ASSERT_TRUE(m_vault->store_secret("account", R"({"name":"Ada"})"));
    auto account = m_signin->account();
    ASSERT_TRUE(account);
    EXPECT_FALSE(*account);
}

// The system launcher (GIO) with this session's default browser set to a script that plays it.
TEST_F(SignInTest, the_system_browser_launcher_opens_the_desktop_default_browser) {
    if (!test::install_default_browser(m_temp.path())) GTEST_SKIP() << "needs with-keyring.sh's scratch home";
    auto system = make_system_browser();
    SignIn signin(s_lab->config(), *m_vault, *system);
    // This SignIn is not built by make_signin, so its lock file has to be moved into the scratch
    // folder here.
    signin.set_lock_path(m_temp / "lock");
    // Succeeds only if the launcher really ran the script, since nothing else in this test answers
    // the loopback listener.
    auto account = signin.login(m_timing);
    ASSERT_TRUE(account) << account.error();
    EXPECT_EQ(account->email, "ada@example.test");
}

}  // namespace
}  // namespace fv::cloud
