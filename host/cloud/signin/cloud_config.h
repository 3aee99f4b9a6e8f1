#pragma once

// Where the cloud account lives: the identity provider's tenant, this application's client id and
// scopes, and the backup service. The build supplies them; tests point them at loopback servers.

#include <string>

#include "cloud/http/http_client.h"

namespace fv::cloud {

struct CloudConfig {
    std::string authority;  // identity provider tenant, no trailing slash
    std::string client_id;
    std::string scope;     // the API scope, then "openid profile offline_access"
    std::string api_base;  // backup service, ending in "/api", no trailing slash
    HttpLimits limits;

    std::string authorize_endpoint() const { return authority + "/oauth2/v2.0/authorize"; }
    std::string token_endpoint() const { return authority + "/oauth2/v2.0/token"; }
    bool configured() const { return !authority.empty() && !client_id.empty() && !scope.empty(); }
};

// The values this build was configured with (CMake cache variables FV_CLOUD_*).
CloudConfig build_config();

}  // namespace fv::cloud
