// The default browser through GIO, which follows the desktop's x-scheme-handler/https choice.

#include <gio/gio.h>

#include "cloud/signin/browser.h"

namespace fv::cloud {

namespace {

class GioBrowser : public Browser {
  public:
    Status open(const std::string& url) override {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
        std::string text = error != nullptr && error->message != nullptr ? error->message : "no browser found";
        if (error != nullptr) g_error_free(error);
        return fail(text);
    }
};

}  // namespace

std::unique_ptr<Browser> make_system_browser() {
    return std::make_unique<GioBrowser>();
}

}  // namespace fv::cloud
