#pragma once

#include <gtk/gtk.h>

#include <string>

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

    static std::string file_path();
    static WindowState load();
    void save() const;

    void apply(GtkWindow* window) const;
    // Reads the size and position of a window that is neither maximised nor full screen.
    void capture_geometry(GtkWindow* window);
};

}  // namespace fv::app
