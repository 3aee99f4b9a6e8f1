// The freedesktop Secret Service (GNOME Keyring, KWallet) through libsecret.

#include <libsecret/secret.h>

#include "cloud/vault/credential_store.h"

namespace fv::cloud {

namespace {

// Static because libsecret is handed a pointer to it. With SECRET_SCHEMA_NONE the schema name
// takes part in matching, so renaming it, or either attribute, would hide items already stored.
// The null entry ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "org.folvane.docs.Vault",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &kSchema;
}

// Takes ownership of a non-null error; the message is copied before the error that holds it is
// freed.
std::string take_error(GError* error) {
    std::string text = error->message != nullptr ? error->message : "credential store error";
    g_error_free(error);
    return text;
}

class SecretServiceStore : public CredentialStore {
  public:
    explicit SecretServiceStore(std::string service) : m_service(std::move(service)) {}

    Result<std::optional<std::string>> read(const std::string& account) override {
        GError* error = nullptr;
        // The attributes are name and value pairs closed by a null pointer. The pair names must be
        // those of schema(), and the closing null is what stops libsecret reading further
        // arguments.
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", m_service.c_str(), "account",
                                                    account.c_str(), nullptr);
        if (error != nullptr) return fail(take_error(error));
        if (secret != nullptr) {
            // Copied first, because secret_password_free() wipes and releases libsecret's buffer.
            std::string text = secret;
            secret_password_free(secret);
            return text;
        }
        // libsecret answers a locked item exactly like a missing one; only a search can tell.
        if (TRY(item_locked(account))) return fail(kStoreLocked);
        // Reached only once the search has found no locked match, so callers can take it as a real
        // absence.
        return std::nullopt;
    }

    Status write(const std::string& account, const std::string& secret) override {
        GError* error = nullptr;
        // Storing under the same attributes replaces the existing item's secret in place.
        gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Folvane Docs vault",
                                                     secret.c_str(), nullptr, &error, "service", m_service.c_str(),
                                                     "account", account.c_str(), nullptr);
        if (error != nullptr) return fail(take_error(error));
        // Covers a false result that comes without an error, which would otherwise pass for
        // success.
        if (!stored) return fail("the credential store did not keep the secret");
        return {};
    }

    Status remove(const std::string& account) override {
        GError* error = nullptr;
        gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", m_service.c_str(),
                                                      "account", account.c_str(), nullptr);
        if (error != nullptr) return fail(take_error(error));
        // A false result without an error is ambiguous, so it is settled by the search below.
        if (removed) return {};
        // Nothing removed: fine when there is no item, a failure when a locked one stays behind.
        if (TRY(item_locked(account))) return fail(kStoreLocked);
        return {};
    }

  private:
    // Whether an item with these attributes exists and is locked.
    Result<bool> item_locked(const std::string& account) {
        GError* error = nullptr;
        // SECRET_SEARCH_ALL asks for every match; the default is at most one. As
        // SECRET_SEARCH_UNLOCK is not given, the search does not try to unlock anything.
        GList* items = secret_password_search_sync(schema(), SECRET_SEARCH_ALL, nullptr, &error, "service",
                                                   m_service.c_str(), "account", account.c_str(), nullptr);
        if (error != nullptr) return fail(take_error(error));
        bool locked = false;
        // One locked match is enough: of two items with one locked, the answer is true. No match
        // is a null list, which skips the loop and gives false.
        for (GList* item = items; item != nullptr; item = item->next) {
            if (secret_item_get_locked(SECRET_ITEM(item->data))) locked = true;
        }
        // Frees the list and drops the reference it holds on each item.
        g_list_free_full(items, g_object_unref);
        return locked;
    }

    std::string m_service;
};

}  // namespace

std::unique_ptr<CredentialStore> make_platform_store(std::string service) {
    return std::make_unique<SecretServiceStore>(std::move(service));
}

}  // namespace fv::cloud
