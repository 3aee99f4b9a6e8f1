#pragma once

// The vault: every secret of the cloud account in one credential-store item, a compact JSON object
// of strings. The item is read once per process run and the copy in memory answers everything
// after; each change rewrites the whole item, and an empty vault is no item at all.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "cloud/vault/credential_store.h"
#include "common/expected.h"

namespace fv::cloud {

using SecretMap = std::map<std::string, std::string>;

inline constexpr const char* kVaultService = "Folvane Docs";
inline constexpr const char* kVaultAccount = "vault";

class Vault {
  public:
    explicit Vault(CredentialStore& store) : m_store(store) {}

    Result<SecretMap> load_map();
    Status save_map(const SecretMap& map);

    Result<std::optional<std::string>> load_secret(const std::string& name);
    Status store_secret(const std::string& name, const std::string& value);
    Status delete_secret(const std::string& name);

  private:
    // Both expect m_mutex held: a change reads, edits and writes under one hold, so two changes
    // running together can't lose one of them.
    Result<SecretMap> load_locked();
    Status save_locked(const SecretMap& map);

    CredentialStore& m_store;
    std::mutex m_mutex;
    std::optional<SecretMap> m_cache;
};

// The process's vault on the platform's credential store.
Vault& process_vault();

// The item's text: compact, members in byte order of their names.
std::string vault_text(const SecretMap& map);
// The map a stored text stands for; anything but a JSON object of strings reads as empty.
SecretMap parse_vault_text(const std::string& text);

}  // namespace fv::cloud
