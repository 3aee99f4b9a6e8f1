#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/scripted_dialogs.h"
#include "commands/platform.h"

namespace fv::app {

// Window-level commands for the desktop app: native file dialogs and the full-screen query. Every
// call hops to the GTK main thread, where the window lives.
class GtkPlatform : public commands::Platform {
  public:
    void set_window(GtkWindow* window) { m_window = window; }
    void set_fullscreen(bool fullscreen) { m_fullscreen = fullscreen; }
    // The web context whose spell checker `spell_check` sets; until the interface says otherwise
    // it checks as "auto" would with the interface in the system's language.
    void set_context(WebKitWebContext* context);
    // Under automation, dialogs take their answers from this file, the same way as in the host
    // server, because a WebDriver session can't drive a native dialog.
    void set_answer_file(std::optional<std::string> path);

    void open_dialog(commands::DialogOptions options, commands::PathCallback done) override;
    void save_dialog(commands::DialogOptions options, commands::PathCallback done) override;
    void is_fullscreen(std::function<void(bool)> done) override;
    void show_in_folder(std::string path, commands::StatusCallback done) override;
    void spell_check(std::string setting, std::string language, commands::SpellCheckCallback done) override;

  private:
    void show(commands::DialogOptions options, bool save, commands::PathCallback done);

    GtkWindow* m_window = nullptr;
    WebKitWebContext* m_context = nullptr;
    bool m_fullscreen = false;
    std::unique_ptr<channel::ScriptedDialogs> m_scripted;
    // Where the last answered dialog picked its file or folder; touched on the GTK main thread only.
    std::string m_last_folder;
};

// The user's languages as the system names them, most wanted first ("de_AT.UTF-8", "de_AT", "de").
std::vector<std::string> system_locales();

// Runs `fn` on the GTK main thread.
void run_on_main(std::function<void()> fn);

}  // namespace fv::app
