#pragma once

// Signing in to the cloud account through the system browser (authorization code flow with PKCE
// and a loopback redirect), and fresh access tokens for the backup client. Only the refresh token
// and the account record are kept, in the vault; access tokens are never stored.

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

std::string access_token_error_text(const AccessTokenError& error);

// The account named in an ID token's payload; the signature is not checked (the token came
// straight from the token endpoint over TLS). Padded or malformed payloads give nothing.
std::optional<CloudAccount> parse_id_token(const std::string& id_token);

// The exclusive lock on the refresh lock file, shared by every process of this user.
class RefreshFileLock {
  public:
    // Waits while another process holds it; nothing when the file can't be opened or locked.
    static std::optional<RefreshFileLock> acquire(const std::filesystem::path& path = default_path());
    RefreshFileLock(RefreshFileLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    RefreshFileLock& operator=(RefreshFileLock&&) = delete;
    ~RefreshFileLock();

    // "folvane-docs-refresh.lock" in the user's temporary folder.
    static std::filesystem::path default_path();

  private:
    explicit RefreshFileLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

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

  private:
    CloudConfig m_config;
    Vault& m_vault;
    Browser& m_browser;
    std::filesystem::path m_lock_path = RefreshFileLock::default_path();
};

}  // namespace fv::cloud
