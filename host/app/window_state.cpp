/*
 * Keeps the window's geometry, state flags and background colour in a JSON file under the user's
 * config folder. load starts from the struct's defaults and replaces what the file gives in usable
 * form, so a missing or damaged file still yields a usable state. apply puts that state on a GTK
 * window, capture_geometry and remember_background update it from the running one, and save writes
 * it back. Colours pass through parse_background both from the file and from the page.
 */
#include "app/window_state.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "common/files.h"
#include "common/json.h"

namespace fv::app {

namespace {

// These bound both the loaded size and the resizing by the user: a stored width of 500 loads as
// 720.
constexpr int kMinWidth = 720;
constexpr int kMinHeight = 480;

// Falls back when the member is missing, is not a number or does not fit an int. stoi stops at the
// first character that is not a digit, so 800.7 reads as 800.
int read_int(const json::Value& object, const char* name, int fallback) {
    auto v = object.find(name);
    if (!v || v->type() != json::Value::Type::Number) return fallback;
    try {
        return std::stoi(std::string(v->text()));
    } catch (...) {
        return fallback;
    }
}

// Only an opaque "#rrggbb": the page has no other way to give one, and a translucent or named
// colour in a damaged file must not paint the window.
std::optional<GdkRGBA> parse_background(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    for (char c : text.substr(1)) {
        if (!g_ascii_isxdigit(c)) return std::nullopt;
    }
    GdkRGBA color;
    if (!gdk_rgba_parse(&color, std::string(text).c_str())) return std::nullopt;
    return color;
}

std::string format_background(const GdkRGBA& color) {
    // Clamping keeps each channel within two hex digits, so the text fills the 8 bytes exactly
    // with its terminating zero. Adding 0.5 rounds to nearest: 0.5 becomes 127.5, then 128,
    // written as 80.
    auto channel = [](double v) { return static_cast<unsigned>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(color.red), channel(color.green), channel(color.blue));
    return text;
}

bool read_bool(const json::Value& object, const char* name) {
    auto v = object.find(name);
    return v && v->boolean();
}

}  // namespace

std::string WindowState::file_path() {
    return (std::filesystem::path(g_get_user_config_dir()) / "folvane-docs" / "window-state.json").string();
}

WindowState WindowState::load() {
    WindowState state;
    auto text = files::read_file(file_path());
    if (!text) return state;
    auto document = json::parse(*text);
    if (!document || !document->root().is_object()) return state;  // a damaged file just means default geometry
    json::Value value = document->root();
    state.width = std::max(kMinWidth, read_int(value, "width", state.width));
    state.height = std::max(kMinHeight, read_int(value, "height", state.height));
    // One coordinate alone is no position. A coordinate that is present but unreadable becomes -1
    // below, which save and apply both reject.
    state.has_position = value.find("x") && value.find("y");
    state.x = read_int(value, "x", -1);
    state.y = read_int(value, "y", -1);
    state.maximized = read_bool(value, "maximized");
    state.fullscreen = read_bool(value, "fullscreen");
    if (auto v = value.find("background"); v && v->is_string()) {
        if (auto text = json::as_string(*v)) state.background = parse_background(*text);
    }
    return state;
}

void WindowState::save() const {
    json::Writer w(json::Writer::Style::Pretty);
    w.begin_object();
    w.key("width");
    w.number(static_cast<uint64_t>(width));
    w.key("height");
    w.number(static_cast<uint64_t>(height));
    // The writer is given unsigned numbers, so a negative coordinate would turn into a huge one;
    // such a position is left out of the file.
    if (has_position && x >= 0 && y >= 0) {
        w.key("x");
        w.number(static_cast<uint64_t>(x));
        w.key("y");
        w.number(static_cast<uint64_t>(y));
    }
    w.key("maximized");
    w.boolean(maximized);
    w.key("fullscreen");
    w.boolean(fullscreen);
    if (background) {
        w.key("background");
        w.string(format_background(*background));
    }
    w.end_object();
    std::filesystem::path file = file_path();
    std::error_code ec;
    // The error code is not checked here: if the folder can't be made, the write below fails and
    // reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (auto ok = files::write_file_atomic(file, w.text()); !ok) {
        std::cerr << "folvane-docs: cannot remember the window state: " << ok.error() << "\n";
    }
}

void WindowState::apply(GtkWindow* window) const {
    GdkGeometry hints{};
    hints.min_width = kMinWidth;
    hints.min_height = kMinHeight;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_default_size(window, width, height);
    if (has_position && x >= 0 && y >= 0) gtk_window_move(window, x, y);
    if (maximized) gtk_window_maximize(window);
    if (fullscreen) gtk_window_fullscreen(window);
}

void WindowState::capture_geometry(GtkWindow* window) {
    // A maximised or full-screen window has the size of the screen. Keeping the earlier numbers
    // preserves the normal size to go back to. The flags must therefore be up to date before this
    // is called.
    if (maximized || fullscreen) return;
    gtk_window_get_size(window, &width, &height);
    gtk_window_get_position(window, &x, &y);
    has_position = true;
}

void WindowState::remember_background(std::string_view color) {
    if (auto parsed = parse_background(color)) background = parsed;
}

}  // namespace fv::app
