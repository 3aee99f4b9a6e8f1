#pragma once

// The operating system's per-user secret store, reduced to what the vault needs: get, replace and
// remove one text secret by service and account name. Each platform supplies its own file.

#include <memory>
#include <optional>
#include <string>

#include "common/expected.h"

namespace fv::cloud {

// What a store answers when it holds the item but is locked and can't unlock it here.
inline constexpr const char* kStoreLocked = "the credential store is locked";
inline bool is_locked_error(const std::string& text) {
    return text == kStoreLocked;
}

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // The secret, or nothing when there is no such item. A store that holds the item but can't
    // hand it out (a locked keyring) answers with an error, never with "no item".
    virtual Result<std::optional<std::string>> read(const std::string& account) = 0;
    // Creates the item or replaces its secret in one step, so a failure leaves the old secret.
    virtual Status write(const std::string& account, const std::string& secret) = 0;
    // Removes the item; a missing item is not an error.
    virtual Status remove(const std::string& account) = 0;
};

// The store of this platform, holding items under the service name `service`.
std::unique_ptr<CredentialStore> make_platform_store(std::string service);

}  // namespace fv::cloud
