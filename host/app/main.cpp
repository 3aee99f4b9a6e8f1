// folvane-docs: the desktop app. Starts one window showing the embedded interface and answers its
// commands until the user quits.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/app_window.h"
#include "app/single_instance.h"
#include "assets/embedded_assets.h"
#include "common/rendering.h"
#include "version.h"

namespace {

constexpr size_t kStartupStack = 8 * 1024 * 1024;
constexpr const char* kDevServerUrl = "http://127.0.0.1:1420/";

constexpr const char* kUsage =
    "usage: folvane-docs [--help | --version]\n"
    "\n"
    "Opens the Folvane Docs window, a local-first documentation editor. Workspaces are opened\n"
    "from inside the app; other arguments are ignored.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

struct StartupContext {
    fv::app::AppConfig config;
    std::string error;
};

// Everything static the window needs, checked before a window exists, so a broken build fails
// with one line instead of a blank window.
void* build_context(void* data) {
    auto* context = static_cast<StartupContext*>(data);
    if (context->config.start_url.rfind("fv://", 0) == 0 && !fv::assets::embedded("/index.html")) {
        context->error = "the embedded interface has no index.html";
    }
    return nullptr;
}

extern "C" const unsigned char fv_app_icon[];
extern "C" const unsigned char fv_app_icon_end[];

void set_default_icon() {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, fv_app_icon, static_cast<gsize>(fv_app_icon_end - fv_app_icon), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader));
    }
    g_object_unref(loader);
}

}  // namespace

int main(int argc, char** argv) {
    StartupContext startup;
    // Besides the automation switch that the WebDriver passes, only the two questions a shell user
    // asks of any installed command are answered; they need no display. All else is ignored.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) startup.config.automation = fv::app::Automation::On;
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << kUsage;
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "folvane-docs " FV_VERSION "\n";
            return 0;
        }
    }
    if (const char* dev = std::getenv("FV_DEV_SERVER"); dev != nullptr && *dev != '\0') {
        startup.config.start_url = kDevServerUrl;
        startup.config.own_origin = kDevServerUrl;
        startup.config.developer_tools = true;
    }
    if (const char* answers = std::getenv("FV_DIALOG_ANSWERS"); answers != nullptr && *answers != '\0') {
        startup.config.dialog_answer_file = answers;
    }

    const char* compositing = std::getenv("FV_COMPOSITING");
    startup.config.compositing = fv::choose_compositing(compositing != nullptr ? compositing : "");

    if (!gtk_init_check(&argc, &argv)) {
        std::cerr << "folvane-docs: error while running application: cannot open the display\n";
        return 1;
    }
    g_set_application_name(FV_PRODUCT_NAME);
    g_set_prgname("folvane-docs");
    set_default_icon();

    std::unique_ptr<fv::app::AppWindow> window;
    // Automation sessions are test runs; they must not hand over to a window the user has open.
    if (startup.config.automation == fv::app::Automation::Off) {
        auto role = fv::app::SingleInstance::claim([&window] {
            if (window) window->present();
        });
        if (role == fv::app::SingleInstance::Role::HandedOver) return 0;
    }

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStartupStack);
    pthread_t thread;
    if (pthread_create(&thread, &attr, build_context, &startup) != 0) {
        std::cerr << "folvane-docs: unable to create thread with 8MiB stack\n";
        std::abort();
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    if (!startup.error.empty()) {
        std::cerr << "folvane-docs: the generated application context failed during creation: " << startup.error
                  << "\n";
        return 101;
    }

    window = std::make_unique<fv::app::AppWindow>(startup.config);
    window->show();
    // A polite stop from the session (log-out, kill) closes like the window's close button does.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(
            signal,
            [](gpointer data) -> gboolean {
                static_cast<fv::app::AppWindow*>(data)->begin_close();
                return G_SOURCE_REMOVE;
            },
            window.get());
    }
    gtk_main();
    window.reset();
    return 0;
}
