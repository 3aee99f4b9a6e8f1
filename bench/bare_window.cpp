// The floor for the start-up and memory benchmarks: the least a WebKitGTK window can be, a window
// with a web view showing a tiny page. It has the same engine, cache model, compositing and kind
// of data folders as the app, and nothing of the app's own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>

#include "common/rendering.h"

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    g_set_prgname("bare-window");
    std::filesystem::path data = std::filesystem::path(g_get_user_data_dir()) / "bare-window";
    std::filesystem::path cache = std::filesystem::path(g_get_user_cache_dir()) / "bare-window";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                        "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1150, 760);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    // Composited the way the app chooses on this machine, so the two are compared like for like.
    const char* compositing = std::getenv("FV_COMPOSITING");
    if (fv::choose_compositing(compositing != nullptr ? compositing : "") == fv::Compositing::Cpu) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              "<!doctype html><title>Bare</title><body style='font: 16px sans-serif'>"
                              "<h1>Bare window</h1><p>A tiny page, drawn as soon as the engine can.</p></body>",
                              "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    g_object_unref(manager);
    g_object_unref(context);
    return 0;
}
