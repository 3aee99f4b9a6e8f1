#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "cloud/vault/credential_store.h"

namespace fv::test {

// Set by tests/cloud/with-keyring.sh.
inline bool secret_service_running() {
    const char* mode = std::getenv("FV_TEST_SECRET_SERVICE");
    return mode != nullptr && std::string(mode) == "running";
}
inline bool secret_service_absent() {
    const char* mode = std::getenv("FV_TEST_SECRET_SERVICE");
    return mode != nullptr && std::string(mode) == "none";
}

// The real store, counted: how often the vault reaches it is part of its contract. Writes can be
// made to fail to see that the vault keeps what it had.
class CountingStore : public cloud::CredentialStore {
  public:
    explicit CountingStore(cloud::CredentialStore& real) : m_real(real) {}
    Result<std::optional<std::string>> read(const std::string& account) override {
        ++reads;
        return m_real.read(account);
    }
    Status write(const std::string& account, const std::string& secret) override {
        ++writes;
        if (fail_writes) return fail(*fail_writes);
        return m_real.write(account, secret);
    }
    Status remove(const std::string& account) override {
        ++removes;
        if (fail_writes) return fail(*fail_writes);
        return m_real.remove(account);
    }

    int reads = 0;
    int writes = 0;
    int removes = 0;
    std::optional<std::string> fail_writes;

  private:
    cloud::CredentialStore& m_real;
};

}  // namespace fv::test
