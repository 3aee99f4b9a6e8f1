#include "app/app_window.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/page_calls.generated.h"
#include "app/schemes.h"
#include "commands/command_table.h"
#include "version.h"

namespace fv::app {

namespace {

// The close-time wait, declared with the page's calls in page_calls.ipc: quiet time after the last
// key event the page took in, and the longest the window stays however busy the page is.
constexpr gint64 kFlushQuietMicroseconds = gint64{page_calls::kCloseQuietMs} * 1000;
constexpr gint64 kFlushLimitMicroseconds = gint64{page_calls::kCloseLimitMs} * 1000;
// Key events the page leaves unhandled come back through the widget once more; the ones seen
// lately are remembered so those are not counted twice. More than any backlog of keys.
constexpr size_t kRecentKeyEvents = 512;

// "de_DE.UTF-8" -> "de-DE"; the C locale says nothing about the user's language.
std::vector<std::string> preferred_languages() {
    std::vector<std::string> out;
    for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
        std::string lang = *name;
        if (lang == "C" || lang == "POSIX") continue;
        lang = lang.substr(0, lang.find_first_of(".@"));
        for (char& c : lang) {
            if (c == '_') c = '-';
        }
        if (std::find(out.begin(), out.end(), lang) == out.end()) out.push_back(lang);
    }
    if (out.empty()) out.push_back("en-US");
    return out;
}

}  // namespace

AppWindow::AppWindow(AppConfig config) : m_config(std::move(config)) {
    m_platform.set_answer_file(m_config.automation == Automation::On ? m_config.dialog_answer_file : std::nullopt);
    m_dispatcher = std::make_unique<commands::Dispatcher>(commands::command_table(m_platform));
    m_state = WindowState::load();
    m_context = create_context();

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    m_window = GTK_WINDOW(window);
    gtk_window_set_title(m_window, FV_PRODUCT_NAME);
    gtk_widget_set_name(window, "main");
    gtk_window_set_role(m_window, "main");
    m_state.apply(m_window);
    m_platform.set_window(m_window);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Tells the interface that commands go through the ipc scheme; runs before any page script.
    WebKitUserScript* channel =
        webkit_user_script_new("window.__FV_CHANNEL__ = \"ipc\";", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, channel);
    webkit_user_script_unref(channel);

    m_view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "user-content-manager", content,
                                     "is-controlled-by-automation", m_config.automation == Automation::On, nullptr));
    g_object_unref(content);
    configure_view();
    // Until the page draws, the window and then the view show their own background: the page's
    // colour from the last run, so a dark window stays dark from its first frame.
    if (m_state.background) paint_background(*m_state.background);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(m_view));

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(m_view, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(m_view, "notify::title", G_CALLBACK(on_title_changed), this);
    g_signal_connect(m_view, "key-press-event", G_CALLBACK(on_key_event), this);
    g_signal_connect(m_view, "key-release-event", G_CALLBACK(on_key_event), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);

    webkit_web_view_load_uri(m_view, m_config.start_url.c_str());
}

AppWindow::~AppWindow() {
    // Stop the workers before the platform and the window they may call into go away.
    m_dispatcher.reset();
    if (m_context != nullptr) g_object_unref(m_context);
}

WebKitWebContext* AppWindow::create_context() {
    std::filesystem::path data = std::filesystem::path(g_get_user_data_dir()) / "folvane-docs";
    std::filesystem::path cache = std::filesystem::path(g_get_user_cache_dir()) / "folvane-docs";
    // Fixed folders, so local storage (settings, recent workspaces) survives restarts.
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                        "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    std::vector<std::string> languages = preferred_languages();
    std::vector<const char*> names;
    for (const auto& l : languages) names.push_back(l.c_str());
    names.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, names.data());
    m_platform.set_context(context);

    register_schemes(context, *m_dispatcher);

    if (m_config.automation == Automation::On) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
    return context;
}

void AppWindow::configure_view() {
    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    webkit_settings_set_enable_developer_extras(settings, m_config.developer_tools);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, m_config.developer_tools);
    if (m_config.compositing == Compositing::Cpu) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

void AppWindow::paint_background(const GdkRGBA& color) {
    webkit_web_view_set_background_color(m_view, &color);
    g_autofree char* rgb = gdk_rgba_to_string(&color);
    g_autofree char* css = g_strdup_printf("window { background-color: %s; }", rgb);
    GtkCssProvider* provider = gtk_css_provider_new();
    if (gtk_css_provider_load_from_data(provider, css, -1, nullptr)) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(m_window)), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    g_object_unref(provider);
}

void AppWindow::show() {
    gtk_widget_show_all(GTK_WIDGET(m_window));
}

void AppWindow::present() {
    gtk_window_deiconify(m_window);
    gtk_window_present(m_window);
}

gboolean AppWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<AppWindow*>(self)->begin_close();
    return TRUE;  // the window goes once the page has saved
}

void AppWindow::on_view_close(WebKitWebView*, gpointer self) {
    static_cast<AppWindow*>(self)->begin_close();
}

// The interface names the open page and workspace in its document title; the window list and
// the task switcher show the window's title, so it follows.
void AppWindow::on_title_changed(WebKitWebView* view, GParamSpec*, gpointer self) {
    const gchar* title = webkit_web_view_get_title(view);
    gtk_window_set_title(static_cast<AppWindow*>(self)->m_window,
                         title != nullptr && *title != '\0' ? title : FV_PRODUCT_NAME);
}

gboolean AppWindow::on_key_event(GtkWidget*, GdkEventKey* event, gpointer self) {
    static_cast<AppWindow*>(self)->count_key_event(*event);
    return FALSE;  // the view handles it as usual
}

void AppWindow::count_key_event(const GdkEventKey& event) {
    const KeyEventId id{event.type, event.time, event.hardware_keycode};
    if (std::find(m_recent_keys.begin(), m_recent_keys.end(), id) != m_recent_keys.end()) return;
    m_recent_keys.push_back(id);
    if (m_recent_keys.size() > kRecentKeyEvents) m_recent_keys.pop_front();
    ++m_key_events;
}

void AppWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // A new page counts its key events from zero.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<AppWindow*>(self)->m_key_events = 0;
}

void AppWindow::begin_close() {
    if (m_closing) return;
    m_closing = true;
    m_close_started = m_last_progress = g_get_monotonic_time();
    // The engine hands key events to the page one at a time, each once the page is done with
    // the one before, so keys typed just before the close may still be waiting in this process.
    // The page is told how many it was sent and takes them all in before it saves; the calls and
    // their timings are declared in page_calls.ipc.
    webkit_web_view_call_async_javascript_function(
        m_view, page_calls::kFlushPendingSavesScript, -1, page_calls::flush_pending_saves_args(m_key_events), nullptr,
        nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto* self = static_cast<AppWindow*>(data);
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
            if (value != nullptr) g_object_unref(value);
            if (self->m_closed) return;
            self->ask_background();
        },
        this);
    g_timeout_add(
        page_calls::kCloseCheckMs,
        [](gpointer self) -> gboolean {
            return static_cast<AppWindow*>(self)->check_close() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        this);
}

// Once saved, the page reports the colour it is drawn on, for the next start's first frame.
void AppWindow::ask_background() {
    webkit_web_view_call_async_javascript_function(
        m_view, page_calls::kPageBackgroundScript, -1, page_calls::page_background_args(), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto* self = static_cast<AppWindow*>(data);
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
            if (value != nullptr && jsc_value_is_string(value)) {
                g_autofree char* color = jsc_value_to_string(value);
                self->m_state.remember_background(color);
            }
            if (value != nullptr) g_object_unref(value);
            self->finish_close();
        },
        this);
}

bool AppWindow::check_close() {
    if (m_closed) return false;
    const gint64 now = g_get_monotonic_time();
    if (now - m_last_progress >= kFlushQuietMicroseconds || now - m_close_started >= kFlushLimitMicroseconds) {
        finish_close();
        return false;
    }
    if (!m_asking_progress) ask_progress();
    return true;
}

void AppWindow::ask_progress() {
    m_asking_progress = true;
    webkit_web_view_call_async_javascript_function(
        m_view, page_calls::kKeyEventsTakenScript, -1, page_calls::key_events_taken_args(), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto* self = static_cast<AppWindow*>(data);
            self->m_asking_progress = false;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
            if (value == nullptr) return;
            const gint64 taken = jsc_value_is_number(value) ? jsc_value_to_int32(value) : -1;
            g_object_unref(value);
            if (taken > self->m_keys_taken) {
                self->m_keys_taken = taken;
                self->m_last_progress = g_get_monotonic_time();
            }
        },
        this);
}

void AppWindow::finish_close() {
    if (m_closed) return;
    m_closed = true;
    m_state.save();
    gtk_widget_destroy(GTK_WIDGET(m_window));
    gtk_main_quit();
}

gboolean AppWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* app = static_cast<AppWindow*>(self);
    app->m_state.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    app->m_state.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    app->m_platform.set_fullscreen(app->m_state.fullscreen);
    return FALSE;
}

gboolean AppWindow::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
    auto* app = static_cast<AppWindow*>(self);
    if (!app->m_closing) app->m_state.capture_geometry(app->m_window);
    return FALSE;
}

gboolean AppWindow::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
    auto* app = static_cast<AppWindow*>(self);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string target = uri != nullptr ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (target.rfind(app->m_config.own_origin, 0) == 0 || target == "about:blank")) {
        return FALSE;
    }
    // The window only ever shows the interface: web links open in the user's browser, and
    // anything else (a dropped file, a stray navigation) is refused.
    webkit_policy_decision_ignore(decision);
    if (target.rfind("https://", 0) == 0 || target.rfind("http://", 0) == 0 || target.rfind("mailto:", 0) == 0) {
        if (webkit_navigation_action_is_user_gesture(action)) {
            gtk_show_uri_on_window(app->m_window, target.c_str(), GDK_CURRENT_TIME, nullptr);
        }
    }
    return TRUE;
}

void AppWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, FV_PRODUCT_NAME);
    webkit_application_info_set_version(info, PROJECT_VERSION_MAJOR, PROJECT_VERSION_MINOR, PROJECT_VERSION_PATCH);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

WebKitWebView* AppWindow::on_create_web_view(WebKitAutomationSession*, gpointer self) {
    auto* app = static_cast<AppWindow*>(self);
    // There is one window; a session asking for another gets none.
    if (app->m_view_handed_out) return nullptr;
    app->m_view_handed_out = true;
    return app->m_view;
}

}  // namespace fv::app
