#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

namespace fv::app {

// The main window's geometry and state, kept in the user's config folder between runs.
struct WindowState {
    int width = 1150;
    int height = 760;
    int x = -1;
    int y = -1;
    bool has_position = false;
    bool maximized = false;
    bool fullscreen = false;
    // The page's background colour when the window last closed, "#rrggbb": the window shows it
    // from the start, so a dark interface does not open with a light flash before it draws.
    std::optional<GdkRGBA> background;

    static std::string file_path();
    static WindowState load();
    void save() const;

    void apply(GtkWindow* window) const;
    // Reads the size and position of a window that is neither maximised nor full screen.
    void capture_geometry(GtkWindow* window);
    // Takes a colour as the page reports it ("#rrggbb"); anything else keeps the one remembered.
    void remember_background(std::string_view color);
};

}  // namespace fv::app
