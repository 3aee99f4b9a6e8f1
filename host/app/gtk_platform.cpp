/*
 * Answers the interface's window commands with native GTK file choosers, the web context's spell
 * checker and the desktop's file manager. Work on GTK or WebKit objects goes through run_on_main,
 * so a command may arrive on another thread; set_context makes no such hop and has to be called on
 * the main thread. A native dialog starts in show and ends in on_response, which calls back and
 * frees what show allocated. Once an answer file is set, dialogs and folder requests go to the
 * scripted object instead. The queued closures hold a bare pointer to the platform, so it must
 * outlive them.
 */
#include "app/gtk_platform.h"

#include <filesystem>
#include <sstream>
#include <thread>

#include "channel/file_manager.h"

namespace fv::app {

namespace {

// Owns the heap-allocated function and deletes it after one call. Returning G_SOURCE_REMOVE
// matters: a repeat call would run a deleted function.
gboolean run_once(gpointer data) {
    auto* fn = static_cast<std::function<void()>*>(data);
    (*fn)();
    delete fn;
    return G_SOURCE_REMOVE;
}

// "md" -> "*.[mM][dD]": GTK's patterns are case-sensitive, file names on disk are not so tidy.
std::string case_blind_pattern(const std::string& ext) {
    std::string out = "*.";
    // The unsigned type matters because isalpha is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes. Characters that aren't letters pass through as they are,
    // so "mp3" becomes "*.[mM][pP]3".
    for (unsigned char c : ext) {
        if (std::isalpha(c)) {
            out += '[';
            out += static_cast<char>(std::tolower(c));
            out += static_cast<char>(std::toupper(c));
            out += ']';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// What one open dialog needs until its response; show allocates it and on_response deletes it. The
// folder pointer leads into the platform itself.
struct DialogRun {
    GtkFileChooserNative* dialog;
    commands::PathCallback done;
    bool multiple;
    std::string* last_folder;
};

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
    auto* run = static_cast<DialogRun*>(data);
    std::optional<std::string> picked;
    // Cancelling, closing, or a choice without a local file name leaves the result empty, and the
    // remembered folder stays unchanged. Picking /home/a/notes.md remembers /home/a; picking the
    // folder /home/a/docs remembers /home/a too.
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
        if (char* name = gtk_file_chooser_get_filename(chooser)) {
            picked = name;
            g_free(name);
            *run->last_folder = std::filesystem::path(*picked).parent_path().string();
        }
    }
    run->done(picked);
    // A native dialog isn't owned by GTK's window list, so the reference taken at creation is
    // dropped here.
    g_object_unref(run->dialog);
    delete run;
}

// Tries the dictionaries language by language and keeps, for each, the first the checker could
// load; the checker reports what it loaded, so nothing here needs to know where dictionaries
// live. Runs on the GTK main thread, where the checker is.
commands::SpellCheckState apply_spell_check(WebKitWebContext* context,
                                            const std::vector<commands::SpellLanguage>& wanted) {
    // Copies the names, because the returned array belongs to the context and setting new
    // languages may replace it.
    auto loaded = [context] {
        std::vector<std::string> names;
        const gchar* const* list = webkit_web_context_get_spell_checking_languages(context);
        for (size_t i = 0; list != nullptr && list[i] != nullptr; ++i) names.emplace_back(list[i]);
        return names;
    };
    auto load = [context, &loaded](const std::vector<std::string>& names) {
        std::vector<const char*> list;
        for (const auto& name : names) list.push_back(name.c_str());
        // WebKit finds the end of the list by this null entry.
        list.push_back(nullptr);
        webkit_web_context_set_spell_checking_languages(context, list.data());
        return loaded();
    };
    commands::SpellCheckState state = commands::choose_dictionaries(wanted, loaded(), load);
    // Without any dictionary the engine would fall back to one of its own choosing.
    webkit_web_context_set_spell_checking_enabled(context, state.enabled);
    return state;
}

}  // namespace

std::vector<std::string> system_locales() {
    std::vector<std::string> out;
    for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) out.emplace_back(*name);
    return out;
}

void run_on_main(std::function<void()> fn) {
    // On the thread that owns the default main context the function runs before this call returns;
    // from other threads it is queued. Callers can't count on either order.
    g_main_context_invoke(nullptr, run_once, new std::function<void()>(std::move(fn)));
}

void GtkPlatform::set_answer_file(std::optional<std::string> path) {
    m_scripted = path ? std::make_unique<channel::ScriptedDialogs>(*path) : nullptr;
}

void GtkPlatform::show(commands::DialogOptions options, bool save, commands::PathCallback done) {
    // Scripted answers are taken on the caller's thread, without the hop below.
    if (m_scripted) {
        return save ? m_scripted->save_dialog(std::move(options), std::move(done))
                    : m_scripted->open_dialog(std::move(options), std::move(done));
    }
    run_on_main([this, options = std::move(options), save, done = std::move(done)] {
        GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
        std::string title = options.title;
        if (title.empty()) title = save ? "Save" : "Open";
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), m_window, action, nullptr, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_select_multiple(chooser, FALSE);
        // Worked out inside the closure because the last folder belongs to the main thread. An
        // empty result leaves the starting place to GTK.
        std::string folder = commands::dialog_start_folder(options, m_last_folder, g_get_home_dir());
        if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        if (save) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            // Only a save dialog can suggest a name, and it takes just the last path component:
            // "/home/a/notes.md" suggests "notes.md".
            if (!options.default_path.empty()) {
                gtk_file_chooser_set_current_name(chooser,
                                                  std::filesystem::path(options.default_path).filename().c_str());
            }
        }
        for (const auto& filter : options.filters) {
            GtkFileFilter* f = gtk_file_filter_new();
            gtk_file_filter_set_name(f, filter.name.c_str());
            for (const auto& ext : filter.extensions) {
                // The temporary pattern string lives until the end of this statement, and GTK
                // copies it.
                gtk_file_filter_add_pattern(f, ext == "*" ? "*" : case_blind_pattern(ext).c_str());
            }
            gtk_file_chooser_add_filter(chooser, f);
        }
        auto* run = new DialogRun{dialog, done, options.multiple, &m_last_folder};
        g_signal_connect(dialog, "response", G_CALLBACK(on_response), run);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        // Returns at once; the answer arrives later through the response signal.
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    });
}

void GtkPlatform::open_dialog(commands::DialogOptions options, commands::PathCallback done) {
    show(std::move(options), false, std::move(done));
}

void GtkPlatform::save_dialog(commands::DialogOptions options, commands::PathCallback done) {
    show(std::move(options), true, std::move(done));
}

void GtkPlatform::is_fullscreen(std::function<void(bool)> done) {
    run_on_main([this, done = std::move(done)] { done(m_fullscreen); });
}

void GtkPlatform::set_context(WebKitWebContext* context) {
    m_context = context;
    const auto locales = system_locales();
    // The interface's "auto" language: German on a German system, English otherwise.
    const bool german = !locales.empty() && locales.front().rfind("de", 0) == 0;
    // Only the first locale decides the interface language: "de_AT.UTF-8" gives "de", while
    // "en_US" followed by "de" gives "en". If no languages come back, the checker is left as it
    // is.
    auto wanted = commands::spell_check_languages("auto", german ? "de" : "en", locales);
    if (wanted) apply_spell_check(m_context, *wanted);
}

void GtkPlatform::spell_check(std::string setting, std::string language, commands::SpellCheckCallback done) {
    run_on_main([this, setting = std::move(setting), language = std::move(language), done = std::move(done)] {
        auto wanted = commands::spell_check_languages(setting, language, system_locales());
        if (!wanted) return done(std::unexpected(wanted.error()));
        // Without a context the call still succeeds, but with an empty state, which sets it apart
        // from the error above.
        if (m_context == nullptr) return done(std::optional<commands::SpellCheckState>{});
        done(std::optional<commands::SpellCheckState>{apply_spell_check(m_context, *wanted)});
    });
}

void GtkPlatform::show_in_folder(std::string path, commands::StatusCallback done) {
    if (m_scripted) return m_scripted->show_in_folder(std::move(path), std::move(done));
    // The bus call may wait seconds for a file manager to start: never on the GTK main thread.
    std::thread([path = std::move(path), done = std::move(done)] {
        // The callback runs on this worker thread, not the main one. The closure owns the path and
        // callback and holds no pointer to the platform, so the detached thread doesn't depend on
        // its lifetime.
        done(channel::show_in_file_manager(path));
    }).detach();
}

}  // namespace fv::app
