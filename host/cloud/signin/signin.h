#pragma once

// Signing in to the cloud account through the system browser (authorization code flow with PKCE
// and a loopback redirect), and fresh access tokens for the backup client. Only the refresh token
// and the account record are kept, in the vault; access tokens are never stored.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/signin/browser.h"
#include "cloud/signin/cloud_config.h"
#include "cloud/signin/redirect_listener.h"
#include "cloud/vault/vault.h"
#include "common/expected.h"

namespace fv::cloud {

struct CloudAccount {
    std::string name;
    std::string email;

    bool operator==(const CloudAccount&) const = default;
};

std::string account_json(const CloudAccount& account);
// Both members must be present as strings.
std::optional<CloudAccount> account_from_json(const std::string& text);

struct TokenResponse {
    std::string access_token;
    std::optional<std::string> refresh_token;
    std::optional<std::string> id_token;
};

struct TokenError {
    enum class Kind { Rejected, Transient };
    Kind kind;
    std::string message;
};

struct AccessTokenError {
    enum class Kind { NotSignedIn, SignInExpired, Failed };
    Kind kind;
    std::string message;  // for Failed
};

inline constexpr const char* kNotSignedIn = "not signed in";
inline constexpr const char* kSignInExpired = "the saved sign-in is no longer valid — please sign in again";
inline constexpr const char* kNotConfigured = "cloud sign-in is not configured in this build";

std::string access_token_error_text(const AccessTokenError& error);

// The account named in an ID token's payload; the signature is not checked (the token came
// straight from the token endpoint over TLS). Padded or malformed payloads give nothing.
std::optional<CloudAccount> parse_id_token(const std::string& id_token);

// The exclusive lock on the refresh lock file, shared by every process of this user.
class RefreshFileLock {
  public:
    // Waits while another process holds it, until `deadline`: then the error says so. Nothing when
    // the file can't be opened or locked at all (the refresh then goes on without it).
    static Result<std::optional<RefreshFileLock>> acquire(const std::filesystem::path& path,
                                                          std::chrono::steady_clock::time_point deadline);
    RefreshFileLock(RefreshFileLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    RefreshFileLock& operator=(RefreshFileLock&&) = delete;
    ~RefreshFileLock();

    // "folvane-docs-refresh.lock" in a folder that only this user can write to: the runtime folder
    // (XDG_RUNTIME_DIR), else "folvane-docs" in the user's cache folder. Never a fixed name in the
    // shared temporary folder, where another user could create it first and hold it for ever.
    // Empty when there is no such folder.
    static std::filesystem::path default_path();

  private:
    explicit RefreshFileLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

inline constexpr const char* kRefreshBusy = "timed out waiting for another process to finish refreshing the sign-in";

class SignIn {
  public:
    SignIn(CloudConfig config, Vault& vault, Browser& browser)
        : m_config(std::move(config)), m_vault(vault), m_browser(browser) {}

    Result<CloudAccount> login(const RedirectTiming& timing = {});
    std::expected<std::string, AccessTokenError> access_token();
    Result<std::string> access_token_str();
    void clear_login();
    // The stored record; nothing when there is none or it can't be read as one.
    Result<std::optional<CloudAccount>> account();

    std::expected<TokenResponse, TokenError> token_request(
        const std::vector<std::pair<std::string, std::string>>& form);

    const CloudConfig& config() const { return m_config; }
    // For tests: where the cross-process refresh lock lives.
    void set_lock_path(std::filesystem::path path) { m_lock_path = std::move(path); }
    // How long a refresh waits for the two refresh locks together before it gives up.
    void set_lock_wait(std::chrono::milliseconds wait) { m_lock_wait = wait; }

  private:
    CloudConfig m_config;
    Vault& m_vault;
    Browser& m_browser;
    std::filesystem::path m_lock_path = RefreshFileLock::default_path();
    // Long enough for another refresh to run into both of its request limits and give up.
    std::chrono::milliseconds m_lock_wait =
        std::chrono::seconds(m_config.limits.connect_seconds + m_config.limits.stall_seconds + 10);
};

}  // namespace fv::cloud
