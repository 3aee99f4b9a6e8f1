#include "channel/file_manager.h"

#include <gio/gio.h>

#include <filesystem>

namespace fv::channel {

namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int kBusTimeoutMs = 5000;

std::string take_message(GError* error) {
    std::string message = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return message;
}

Result<std::string> file_uri(const std::string& path) {
    GError* error = nullptr;
    char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (uri == nullptr) return fail(take_message(error));
    std::string out = uri;
    g_free(uri);
    return out;
}

bool show_items(const std::string& uri) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    const char* uris[] = {uri.c_str(), nullptr};
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr);
    g_object_unref(bus);
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
}

}  // namespace

Status show_in_file_manager(const std::string& path) {
    auto item = TRY(file_uri(path));
    if (show_items(item)) return {};
    // No file manager on the bus: the folder that holds the item, opened as the desktop opens folders.
    auto folder = TRY(file_uri(std::filesystem::path(path).parent_path().string()));
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(folder.c_str(), nullptr, &error)) return fail(take_message(error));
    return {};
}

}  // namespace fv::channel
