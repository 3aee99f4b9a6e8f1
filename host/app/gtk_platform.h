#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "commands/platform.h"

namespace fv::app {

// Window-level commands for the desktop app: native file dialogs and the full-screen query. Every
// call hops to the GTK main thread, where the window lives.
class GtkPlatform : public commands::Platform {
public:
    void set_window(GtkWindow* window) { m_window = window; }
    void set_fullscreen(bool fullscreen) { m_fullscreen = fullscreen; }
    // Under automation, dialogs are answered from this file (one answer a line; an empty line
    // means cancel) because a WebDriver session can't drive a native dialog.
    void set_answer_file(std::optional<std::string> path) { m_answer_file = std::move(path); }

    void open_dialog(commands::DialogOptions options, commands::PathCallback done) override;
    void save_dialog(commands::DialogOptions options, commands::PathCallback done) override;
    void is_fullscreen(std::function<void(bool)> done) override;

private:
    void show(commands::DialogOptions options, bool save, commands::PathCallback done);
    std::optional<std::string> answer_from_file();

    GtkWindow* m_window = nullptr;
    bool m_fullscreen = false;
    std::optional<std::string> m_answer_file;
};

// Runs `fn` on the GTK main thread.
void run_on_main(std::function<void()> fn);

}  // namespace fv::app
