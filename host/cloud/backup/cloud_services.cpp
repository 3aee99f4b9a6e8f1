/*
 * Holds the process's one set of cloud services, built on the first call of cloud_services() and
 * kept from then on. A configuration given to configure_cloud counts only if it is set before that
 * call; otherwise build_config() supplies it.
 */
#include "cloud/backup/cloud_services.h"

#include <mutex>
#include <optional>

#include "cloud/vault/vault.h"
#include "common/json.h"

namespace fv::cloud {

namespace {

std::optional<CloudConfig>& chosen_config() {
    static std::optional<CloudConfig> config;
    return config;
}

}  // namespace

void configure_cloud(CloudConfig config) {
    chosen_config() = std::move(config);
}

CloudServices& cloud_services() {
    static CloudServices services = [] {
        CloudServices made;
        made.browser = make_system_browser();
        made.signin =
            std::make_unique<SignIn>(chosen_config().value_or(build_config()), process_vault(), *made.browser);
        // BackupClient keeps a reference to the SignIn, which lives on the heap and so stays put
        // when the struct is moved.
        made.backups = std::make_unique<BackupClient>(*made.signin);
        return made;
    }();
    return services;
}

Result<CloudConfig> cloud_config_from_json(const std::string& text) {
    auto document = TRY(json::parse(text));
    CloudConfig config;
    const std::pair<const char*, std::string*> members[] = {{"authority", &config.authority},
                                                            {"clientId", &config.client_id},
                                                            {"scope", &config.scope},
                                                            {"apiBase", &config.api_base}};
    for (const auto& [name, target] : members) {
        // A root that is no object counts as having no members, so it fails with "missing field
        // `authority`", the first in the table.
        auto value = document.root().is_object() ? document.root().find(name) : std::nullopt;
        if (!value) return fail(std::string("missing field `") + name + "`");
        *target = TRY(json::as_string(*value));
    }
    return config;
}

}  // namespace fv::cloud
