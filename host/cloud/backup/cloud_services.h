#pragma once

// The cloud account of this process: the build's settings (or those a development server was
// given), the system browser and the process's vault, with sign-in and the backup client on them.

#include <memory>

#include "cloud/backup/backup_client.h"
#include "cloud/signin/browser.h"
#include "cloud/signin/cloud_config.h"
#include "cloud/signin/signin.h"

namespace fv::cloud {

struct CloudServices {
    std::unique_ptr<Browser> browser;
    std::unique_ptr<SignIn> signin;
    std::unique_ptr<BackupClient> backups;
};

// Made on first use.
CloudServices& cloud_services();

// Replaces the build's settings; only before the first use (the development server's option).
void configure_cloud(CloudConfig config);

// The settings a development server reads from a JSON file: "authority", "clientId", "scope",
// "apiBase" (all strings).
Result<CloudConfig> cloud_config_from_json(const std::string& text);

}  // namespace fv::cloud
