/*
 * Fills a CloudConfig from the build's FV_CLOUD_* macros, leaving the HTTP limits at their
 * defaults.
 */
#include "cloud/signin/cloud_config.h"

#include "cloud_build_config.h"

namespace fv::cloud {

CloudConfig build_config() {
    CloudConfig config;
    config.authority = FV_CLOUD_AUTHORITY;
    config.client_id = FV_CLOUD_CLIENT_ID;
    config.scope = FV_CLOUD_SCOPE;
    config.api_base = FV_CLOUD_API_BASE;
    return config;
}

}  // namespace fv::cloud
