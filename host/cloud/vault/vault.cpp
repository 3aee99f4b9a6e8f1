#include "cloud/vault/vault.h"

#include <cstdio>

#include "common/json.h"

namespace fv::cloud {

namespace {

void diagnostic(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}

}  // namespace

std::string vault_text(const SecretMap& map) {
    json::Writer out(json::Writer::Style::Compact);
    out.begin_object();
    for (const auto& [name, value] : map) {  // std::map iterates in byte order of the names
        out.key(name);
        out.string(value);
    }
    out.end_object();
    return out.take();
}

// One member that is not a string discards the whole map: {"a":"x","b":1} gives an empty map, not
// one that holds a.
SecretMap parse_vault_text(const std::string& text) {
    auto document = json::parse(text);
    if (!document || !document->root().is_object()) return {};
    SecretMap map;
    for (const auto& member : document->root().members()) {
        if (!member.value.is_string()) return {};
        map[std::string(member.key)] = std::string(member.value.text());
    }
    return map;
}

Result<SecretMap> Vault::load_locked() {
    if (m_cache) return *m_cache;
    diagnostic("cloud: keychain read (vault)");
    auto secret = m_store.read(kVaultAccount);
    if (!secret) {
        // A store that merely failed is not asked again this run (it may prompt the user each
        // time); a locked one is, so that unlocking it brings the sign-in back.
        if (!is_locked_error(secret.error())) m_cache = SecretMap{};
        return fail(secret.error());
    }
    SecretMap map = *secret ? parse_vault_text(**secret) : SecretMap{};
    // Cached before the rewrite below, whose result is dropped, so a store that can be read but
    // refuses the write still yields the secrets.
    m_cache = map;
    // Rewriting the item on the first read renews it with this build as its writer.
    if (!map.empty()) (void)save_locked(map);
    return map;
}

Status Vault::save_locked(const SecretMap& map) {
    if (map.empty()) {
        diagnostic("cloud: keychain write (vault: delete)");
        TRY(m_store.remove(kVaultAccount));
    } else {
        diagnostic("cloud: keychain write (vault: replace)");
        TRY(m_store.write(kVaultAccount, vault_text(map)));
    }
    m_cache = map;
    return {};
}

Result<SecretMap> Vault::load_map() {
    std::lock_guard lock(m_mutex);
    return load_locked();
}

Status Vault::save_map(const SecretMap& map) {
    std::lock_guard lock(m_mutex);
    return save_locked(map);
}

Result<std::optional<std::string>> Vault::load_secret(const std::string& name) {
    std::lock_guard lock(m_mutex);
    auto map = TRY(load_locked());
    auto found = map.find(name);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

Status Vault::store_secret(const std::string& name, const std::string& value) {
    std::lock_guard lock(m_mutex);
    auto map = TRY(load_locked());
    map[name] = value;
    return save_locked(map);
}

Status Vault::delete_secret(const std::string& name) {
    std::lock_guard lock(m_mutex);
    auto map = TRY(load_locked());
    if (map.erase(name) == 0) return {};
    return save_locked(map);
}

Vault& process_vault() {
    // Vault keeps a reference to the store, so the store is built first; statics are destroyed in
    // reverse order, which lets it outlive the vault.
    static std::unique_ptr<CredentialStore> store = make_platform_store(kVaultService);
    static Vault vault(*store);
    return vault;
}

}  // namespace fv::cloud
