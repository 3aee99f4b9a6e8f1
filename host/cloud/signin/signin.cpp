/*
 * Obtains tokens from the identity provider over OAuth and keeps the resulting sign-in in the
 * vault. login() sends the browser to the authorization page, waits for the code on a loopback
 * port and trades it for tokens. access_token() later trades the stored refresh token for a new
 * access token, holding an in-process mutex and, where one can be had, a lock file. Both go
 * through token_request(), whose split into rejected and transient failures decides whether the
 * stored sign-in survives a failed refresh.
 */
#include "cloud/signin/signin.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "cloud/signin/pkce.h"
#include "common/json.h"
#include "common/unicode.h"

namespace fv::cloud {

namespace {

// The vault names shared by login(), access_token(), account() and clear_login(). Under a changed
// name, sign-ins already stored would no longer be found.
constexpr const char* kRefreshToken = "refresh_token";
constexpr const char* kAccount = "account";

// Refreshes of this process queue here before they queue for the lock file.
std::timed_mutex& refresh_lock() {
    // One mutex for the whole process, so separate SignIn objects also exclude each other. It is a
    // timed mutex because access_token() gives up at a deadline.
    static std::timed_mutex lock;
    return lock;
}

// How often a refresh looks again at a lock file that another process holds.
constexpr std::chrono::milliseconds kLockPoll{50};

// The message of a refused token request: the answer's error_description, else its body.
std::string token_error_message(const std::string& body) {
    if (auto document = json::parse(body); document && document->root().is_object()) {
        if (auto description = document->root().find("error_description"); description && description->is_string()) {
            return std::string(description->text());
        }
    }
    // Reached by a body that is not JSON, such as a proxy's HTML page, and by JSON without a
    // string error_description.
    return unicode::lossy_utf8(body);
}

// Only access_token is required. A refresh_token or id_token that is missing or null stays empty,
// which callers test for; unknown members are skipped, so additions by the service do no harm.
Result<TokenResponse> decode_token_response(const std::string& body) {
    auto document = TRY(json::parse(body));
    json::Value root = document.root();
    if (!root.is_object()) return fail(json::invalid_type(root, "struct TokenResponse"));
    TokenResponse response;
    bool have_access = false;
    for (const auto& member : root.members()) {
        std::optional<std::string>* target = nullptr;
        if (member.key == "access_token") {
            response.access_token = TRY(json::as_string(member.value));
            have_access = true;
            continue;
        }
        if (member.key == "refresh_token") target = &response.refresh_token;
        if (member.key == "id_token") target = &response.id_token;
        if (target == nullptr || member.value.is_null()) continue;
        *target = TRY(json::as_string(member.value));
    }
    if (!have_access) return fail("missing field `access_token`" + json::at(root.end()));
    return response;
}

// For a rejected refresh, access_token() returns SignInExpired with an empty message, so the
// service's reason appears only here.
void diagnostic(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

std::string account_json(const CloudAccount& account) {
    json::Writer out(json::Writer::Style::Compact);
    out.begin_object();
    out.key("name");
    out.string(account.name);
    out.key("email");
    out.string(account.email);
    out.end_object();
    return out.take();
}

// Reads back what account_json() writes, so the member names must agree. Empty strings are
// accepted: login() stores them when the ID token names nobody.
std::optional<CloudAccount> account_from_json(const std::string& text) {
    auto document = json::parse(text);
    if (!document || !document->root().is_object()) return std::nullopt;
    auto name = document->root().find("name");
    auto email = document->root().find("email");
    if (!name || !email || !name->is_string() || !email->is_string()) return std::nullopt;
    return CloudAccount{std::string(name->text()), std::string(email->text())};
}

std::string access_token_error_text(const AccessTokenError& error) {
    switch (error.kind) {
        case AccessTokenError::Kind::NotSignedIn:
            return kNotSignedIn;
        case AccessTokenError::Kind::SignInExpired:
            return kSignInExpired;
        case AccessTokenError::Kind::Failed:
            break;
    }
    // Only Failed carries a text of its own; the other two kinds leave message empty and get fixed
    // texts above.
    return error.message;
}

std::optional<CloudAccount> parse_id_token(const std::string& id_token) {
    size_t first = id_token.find('.');
    if (first == std::string::npos) return std::nullopt;
    size_t second = id_token.find('.', first + 1);
    // Takes the part between the first two dots: in "aa.bbb.c" they are at 2 and 6, so 3
    // characters from position 3 give "bbb". Without a second dot the rest of the string is taken.
    auto payload = base64url_decode(std::string_view(id_token).substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
    if (!payload) return std::nullopt;
    auto document = json::parse(*payload);
    if (!document) return std::nullopt;
    CloudAccount account;
    if (document->root().is_object()) {
        if (auto name = document->root().find("name"); name && name->is_string()) account.name = name->text();
        if (auto user = document->root().find("preferred_username"); user && user->is_string()) {
            account.email = user->text();
        }
    }
    // A payload that parses but lacks a name or preferred_username still gives an account, with
    // those members empty.
    return account;
}

std::filesystem::path RefreshFileLock::default_path() {
    constexpr const char* kName = "folvane-docs-refresh.lock";
    // Only an absolute value counts, as the XDG base directories ask.
    auto folder_from = [](const char* variable) -> std::filesystem::path {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value != '/') return {};
        return value;
    };
    // With XDG_RUNTIME_DIR=/run/user/1000 the result is /run/user/1000/folvane-docs-refresh.lock.
    // With only HOME=/home/a it is /home/a/.cache/folvane-docs/folvane-docs-refresh.lock.
    if (auto runtime = folder_from("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime / kName;
    std::filesystem::path cache = folder_from("XDG_CACHE_HOME");
    if (cache.empty()) {
        std::filesystem::path home = folder_from("HOME");
        if (home.empty()) {
            // HOME can be unset or relative, so the password database is the last source. Its
            // record lives in storage that later calls may overwrite; the assignment to the path
            // copies the text.
            if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
                home = user->pw_dir;
            }
        }
        if (home.empty() || !home.is_absolute()) return {};
        cache = home / ".cache";
    }
    return cache / "folvane-docs" / kName;
}

Result<std::optional<RefreshFileLock>> RefreshFileLock::acquire(const std::filesystem::path& path,
                                                                std::chrono::steady_clock::time_point deadline) {
    if (path.empty()) return std::optional<RefreshFileLock>();
    std::error_code ec;
    // The error code is not examined because a folder that could not be made shows up as a failed
    // open() next.
    std::filesystem::create_directories(path.parent_path(), ec);
    // Close-on-exec matters here: a program started meanwhile would otherwise inherit the
    // descriptor and keep the lock after this process closed its own. Nothing is written to the
    // file; only the lock on it counts.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::optional<RefreshFileLock>();
    // Owns the descriptor from here on, so each return below closes it unless the lock is moved
    // out.
    RefreshFileLock lock(fd);
    // A blocking flock() could not keep to the deadline, so the lock is polled. With 20 ms left
    // the sleep is 20 ms, not 50, and one more attempt follows before kRefreshBusy is reported.
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::optional<RefreshFileLock>(std::move(lock));
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return std::optional<RefreshFileLock>();
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return fail(kRefreshBusy);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now, kLockPoll));
    }
}

RefreshFileLock::~RefreshFileLock() {
    // Closing the descriptor releases the lock. A moved-from object holds -1 and must leave the
    // new owner's descriptor alone. The file itself stays: deleting it would let two processes
    // lock different files under one path.
    if (m_fd >= 0) ::close(m_fd);
}

std::expected<TokenResponse, TokenError> SignIn::token_request(
    const std::vector<std::pair<std::string, std::string>>& form) {
    HttpRequest request;
    request.method = "POST";
    request.url = m_config.token_endpoint();
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.body = form_body(form);
    // A network fault or an answer that cannot be read may pass; only a refusal is final.
    auto transient = [](std::string message) { return TokenError{TokenError::Kind::Transient, std::move(message)}; };
    auto response = TRY(http_send(request, m_config.limits), transient);
    if (is_success(response.status)) return TRY(decode_token_response(response.body), transient);
    std::string message = token_error_message(response.body);
    // A 503 is the service's own trouble and leaves a stored sign-in intact; a 400 falls through
    // to Rejected, on which access_token() clears it.
    if (response.status >= 500 && response.status <= 599) {
        return std::unexpected(TokenError{TokenError::Kind::Transient, "login service: " + message});
    }
    return std::unexpected(TokenError{TokenError::Kind::Rejected, message});
}

Result<CloudAccount> SignIn::login(const RedirectTiming& timing) {
    if (!m_config.configured()) return fail(kNotConfigured);
    // The verifier stays here until the code is exchanged; the browser sees only its hash. The
    // state ties the redirect to this attempt.
    std::string verifier = random_token();
    std::string challenge = code_challenge(verifier);
    std::string state = random_token();

    // The listener must exist before the browser opens, since its port is part of the redirect
    // address.
    auto listener = TRY(Listener::bind_loopback());
    std::string redirect_uri = "http://localhost:" + std::to_string(listener.port());
    // The challenge and state are base64url, whose characters need no percent-encoding in a query.
    std::string url = m_config.authorize_endpoint() + "?client_id=" + m_config.client_id +
                      "&response_type=code&redirect_uri=" + urlencode(redirect_uri) +
                      "&scope=" + urlencode(m_config.scope) + "&code_challenge=" + challenge +
                      "&code_challenge_method=S256&state=" + state + "&prompt=select_account";
    TRY(m_browser.open(url), [](std::string error) { return "could not open browser: " + error; });

    // The result is kept rather than unwrapped at once, so that the port is closed on failure too
    // and before the token request.
    auto code = wait_for_redirect(listener, state, timing);
    listener.close();
    TRY(code);

    // Transient server errors already carry the "login service: " prefix from token_request();
    // only rejections get it here.
    auto refused = [](TokenError error) {
        return error.kind == TokenError::Kind::Rejected ? "login service: " + error.message : std::move(error.message);
    };
    // The redirect address must equal the one sent to the authorization page, or the provider
    // refuses the code.
    auto answer = TRY(token_request({{"client_id", m_config.client_id},
                                     {"grant_type", "authorization_code"},
                                     {"code", *code},
                                     {"redirect_uri", redirect_uri},
                                     {"code_verifier", verifier},
                                     {"scope", m_config.scope}}),
                      refused);
    if (!answer.refresh_token) return fail("login gave no refresh token (offline_access missing?)");
    CloudAccount account;
    // The ID token only supplies a name to show, so a missing or unreadable one leaves the account
    // empty without failing the sign-in.
    if (answer.id_token) {
        if (auto parsed = parse_id_token(*answer.id_token)) account = *parsed;
    }
    TRY(m_vault.store_secret(kRefreshToken, *answer.refresh_token));
    TRY(m_vault.store_secret(kAccount, account_json(account)));
    return account;
}

std::expected<std::string, AccessTokenError> SignIn::access_token() {
    using Kind = AccessTokenError::Kind;
    if (!m_config.configured()) return std::unexpected(AccessTokenError{Kind::Failed, kNotConfigured});
    // Both waits share one deadline, so that a refresh stuck elsewhere (another process holding the
    // lock file for ever) costs each command a bounded wait and never its worker for good.
    auto deadline = std::chrono::steady_clock::now() + m_lock_wait;
    // With the default limits the shared wait is 20 + 60 + 10 = 90 s: 30 s spent on this mutex
    // leaves 60 s for the lock file. Being declared first, the mutex is released last.
    std::unique_lock in_process(refresh_lock(), std::defer_lock);
    if (!in_process.try_lock_until(deadline)) return std::unexpected(AccessTokenError{Kind::Failed, kRefreshBusy});
    auto failed = [](std::string message) { return AccessTokenError{Kind::Failed, std::move(message)}; };
    // Held until the refresh is done; an empty one (no lock file to be had) goes on unguarded.
    auto across_processes = TRY(RefreshFileLock::acquire(m_lock_path, deadline), failed);

    // Must be read after the locks are taken: the previous holder may have replaced the refresh
    // token, and a copy read earlier would be the retired one.
    auto stored = TRY(m_vault.load_secret(kRefreshToken), failed);
    if (!stored) return std::unexpected(AccessTokenError{Kind::NotSignedIn, ""});

    // A refused refresh token will never work again: forget it, so the next command asks for a
    // sign-in instead of trying it once more.
    auto refused = [this](TokenError error) {
        if (error.kind == TokenError::Kind::Transient) return AccessTokenError{Kind::Failed, std::move(error.message)};
        diagnostic("cloud: refresh token rejected (" + error.message + ") — clearing the stored login");
        clear_login();
        return AccessTokenError{Kind::SignInExpired, ""};
    };
    auto answer = TRY(token_request({{"client_id", m_config.client_id},
                                     {"grant_type", "refresh_token"},
                                     {"refresh_token", *stored},
                                     {"scope", m_config.scope}}),
                      refused);
    // The service may already have retired the old token, so a rotated one that cannot be kept
    // leaves no sign-in worth keeping.
    auto not_kept = [this](std::string error) {
        diagnostic("cloud: could not store the rotated refresh token (" + error + ")");
        clear_login();
        return AccessTokenError{Kind::SignInExpired, ""};
    };
    // An answer without a refresh token means the stored one remains in use.
    if (answer.refresh_token) TRY(m_vault.store_secret(kRefreshToken, *answer.refresh_token), not_kept);
    return answer.access_token;
}

Result<std::string> SignIn::access_token_str() {
    return TRY(access_token(), access_token_error_text);
}

void SignIn::clear_login() {
    (void)m_vault.delete_secret(kRefreshToken);
    (void)m_vault.delete_secret(kAccount);
}

Result<std::optional<CloudAccount>> SignIn::account() {
    if (!m_config.configured()) return fail(kNotConfigured);
    auto stored = TRY(m_vault.load_secret(kAccount));
    if (!stored) return std::optional<CloudAccount>();
    // A record that can't be read gives nothing rather than an error, the same answer as for no
    // record.
    return account_from_json(*stored);
}

}  // namespace fv::cloud
