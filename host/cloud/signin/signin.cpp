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

constexpr const char* kRefreshToken = "refresh_token";
constexpr const char* kAccount = "account";

// Refreshes of this process queue here before they queue for the lock file.
std::timed_mutex& refresh_lock() {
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
    return unicode::lossy_utf8(body);
}

Result<TokenResponse> decode_token_response(const std::string& body) {
    auto document = json::parse(body);
    if (!document) return fail(document.error());
    json::Value root = document->root();
    if (!root.is_object()) return fail(json::invalid_type(root, "struct TokenResponse"));
    TokenResponse response;
    bool have_access = false;
    for (const auto& member : root.members()) {
        std::optional<std::string>* target = nullptr;
        if (member.key == "access_token") {
            auto text = json::as_string(member.value);
            if (!text) return fail(text.error());
            response.access_token = *text;
            have_access = true;
            continue;
        }
        if (member.key == "refresh_token") target = &response.refresh_token;
        if (member.key == "id_token") target = &response.id_token;
        if (target == nullptr || member.value.is_null()) continue;
        auto text = json::as_string(member.value);
        if (!text) return fail(text.error());
        *target = *text;
    }
    if (!have_access) return fail("missing field `access_token`" + json::at(root.end()));
    return response;
}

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
    return error.message;
}

std::optional<CloudAccount> parse_id_token(const std::string& id_token) {
    size_t first = id_token.find('.');
    if (first == std::string::npos) return std::nullopt;
    size_t second = id_token.find('.', first + 1);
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
    if (auto runtime = folder_from("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime / kName;
    std::filesystem::path cache = folder_from("XDG_CACHE_HOME");
    if (cache.empty()) {
        std::filesystem::path home = folder_from("HOME");
        if (home.empty()) {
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
    std::filesystem::create_directories(path.parent_path(), ec);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::optional<RefreshFileLock>();
    RefreshFileLock lock(fd);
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
    if (m_fd >= 0) ::close(m_fd);
}

std::expected<TokenResponse, TokenError> SignIn::token_request(
    const std::vector<std::pair<std::string, std::string>>& form) {
    HttpRequest request;
    request.method = "POST";
    request.url = m_config.token_endpoint();
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.body = form_body(form);
    auto response = http_send(request, m_config.limits);
    if (!response) return std::unexpected(TokenError{TokenError::Kind::Transient, response.error()});
    if (is_success(response->status)) {
        auto decoded = decode_token_response(response->body);
        if (!decoded) return std::unexpected(TokenError{TokenError::Kind::Transient, decoded.error()});
        return *decoded;
    }
    std::string message = token_error_message(response->body);
    if (response->status >= 500 && response->status <= 599) {
        return std::unexpected(TokenError{TokenError::Kind::Transient, "login service: " + message});
    }
    return std::unexpected(TokenError{TokenError::Kind::Rejected, message});
}

Result<CloudAccount> SignIn::login(const RedirectTiming& timing) {
    if (!m_config.configured()) return fail(kNotConfigured);
    std::string verifier = random_token();
    std::string challenge = code_challenge(verifier);
    std::string state = random_token();

    auto listener = Listener::bind_loopback();
    if (!listener) return fail(listener.error());
    std::string redirect_uri = "http://localhost:" + std::to_string(listener->port());
    std::string url = m_config.authorize_endpoint() + "?client_id=" + m_config.client_id +
                      "&response_type=code&redirect_uri=" + urlencode(redirect_uri) +
                      "&scope=" + urlencode(m_config.scope) + "&code_challenge=" + challenge +
                      "&code_challenge_method=S256&state=" + state + "&prompt=select_account";
    if (auto opened = m_browser.open(url); !opened) return fail("could not open browser: " + opened.error());

    auto code = wait_for_redirect(*listener, state, timing);
    listener->close();
    if (!code) return fail(code.error());

    auto answer = token_request({{"client_id", m_config.client_id},
                                 {"grant_type", "authorization_code"},
                                 {"code", *code},
                                 {"redirect_uri", redirect_uri},
                                 {"code_verifier", verifier},
                                 {"scope", m_config.scope}});
    if (!answer) {
        if (answer.error().kind == TokenError::Kind::Rejected) return fail("login service: " + answer.error().message);
        return fail(answer.error().message);
    }
    if (!answer->refresh_token) return fail("login gave no refresh token (offline_access missing?)");
    CloudAccount account;
    if (answer->id_token) {
        if (auto parsed = parse_id_token(*answer->id_token)) account = *parsed;
    }
    if (auto stored = m_vault.store_secret(kRefreshToken, *answer->refresh_token); !stored) return fail(stored.error());
    if (auto stored = m_vault.store_secret(kAccount, account_json(account)); !stored) return fail(stored.error());
    return account;
}

std::expected<std::string, AccessTokenError> SignIn::access_token() {
    using Kind = AccessTokenError::Kind;
    if (!m_config.configured()) return std::unexpected(AccessTokenError{Kind::Failed, kNotConfigured});
    // Both waits share one deadline, so that a refresh stuck elsewhere (another process holding the
    // lock file for ever) costs each command a bounded wait and never its worker for good.
    auto deadline = std::chrono::steady_clock::now() + m_lock_wait;
    std::unique_lock in_process(refresh_lock(), std::defer_lock);
    if (!in_process.try_lock_until(deadline)) return std::unexpected(AccessTokenError{Kind::Failed, kRefreshBusy});
    auto across_processes = RefreshFileLock::acquire(m_lock_path, deadline);  // nothing: go on unguarded
    if (!across_processes) return std::unexpected(AccessTokenError{Kind::Failed, across_processes.error()});

    auto stored = m_vault.load_secret(kRefreshToken);
    if (!stored) return std::unexpected(AccessTokenError{Kind::Failed, stored.error()});
    if (!*stored) return std::unexpected(AccessTokenError{Kind::NotSignedIn, ""});

    auto answer = token_request({{"client_id", m_config.client_id},
                                 {"grant_type", "refresh_token"},
                                 {"refresh_token", **stored},
                                 {"scope", m_config.scope}});
    if (!answer) {
        if (answer.error().kind == TokenError::Kind::Transient) {
            return std::unexpected(AccessTokenError{Kind::Failed, answer.error().message});
        }
        diagnostic("cloud: refresh token rejected (" + answer.error().message + ") — clearing the stored login");
        clear_login();
        return std::unexpected(AccessTokenError{Kind::SignInExpired, ""});
    }
    if (answer->refresh_token) {
        if (auto kept = m_vault.store_secret(kRefreshToken, *answer->refresh_token); !kept) {
            diagnostic("cloud: could not store the rotated refresh token (" + kept.error() + ")");
            clear_login();
            return std::unexpected(AccessTokenError{Kind::SignInExpired, ""});
        }
    }
    return answer->access_token;
}

Result<std::string> SignIn::access_token_str() {
    auto token = access_token();
    if (!token) return fail(access_token_error_text(token.error()));
    return *token;
}

void SignIn::clear_login() {
    (void)m_vault.delete_secret(kRefreshToken);
    (void)m_vault.delete_secret(kAccount);
}

Result<std::optional<CloudAccount>> SignIn::account() {
    if (!m_config.configured()) return fail(kNotConfigured);
    auto stored = m_vault.load_secret(kAccount);
    if (!stored) return fail(stored.error());
    if (!*stored) return std::optional<CloudAccount>();
    return account_from_json(**stored);
}

}  // namespace fv::cloud
