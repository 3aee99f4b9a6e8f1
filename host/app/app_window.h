#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>

#include "app/gtk_platform.h"
#include "app/window_state.h"
#include "commands/dispatcher.h"
#include "common/rendering.h"

namespace fv::app {

enum class Automation { Off, On };

struct AppConfig {
    Automation automation = Automation::Off;
    std::string start_url = "fv://localhost/index.html";
    std::string own_origin = "fv://localhost/";  // navigation outside it never happens in the window
    bool developer_tools = false;
    std::optional<std::string> dialog_answer_file;
    Compositing compositing = Compositing::Gpu;
};

// The one window "main": a web view showing the interface, its command channel and its lifecycle.
class AppWindow {
  public:
    explicit AppWindow(AppConfig config);
    ~AppWindow();

    void show();
    // Brings the window forward for a second launch.
    void present();
    // Lets the page take in the keys typed so far and finish its pending saves, then closes the
    // window; it waits 3 seconds at most after the last key the page took in, 30 in all.
    void begin_close();

  private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_view_close(WebKitWebView*, gpointer self);
    static void on_title_changed(WebKitWebView*, GParamSpec*, gpointer self);
    static gboolean on_key_event(GtkWidget*, GdkEventKey* event, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);

    WebKitWebContext* create_context();
    void configure_view();
    void paint_background(const GdkRGBA& color);
    void finish_close();
    void count_key_event(const GdkEventKey& event);
    bool check_close();
    void ask_progress();
    void ask_background();

    struct KeyEventId {
        GdkEventType type;
        guint32 time;
        guint16 keycode;
        bool operator==(const KeyEventId&) const = default;
    };

    AppConfig m_config;
    GtkPlatform m_platform;
    std::unique_ptr<commands::Dispatcher> m_dispatcher;
    WindowState m_state;
    WebKitWebContext* m_context = nullptr;
    WebKitWebView* m_view = nullptr;
    GtkWindow* m_window = nullptr;
    bool m_closing = false;
    bool m_closed = false;
    bool m_view_handed_out = false;
    // Key events handed to the page since it loaded, and the ones seen lately.
    guint32 m_key_events = 0;
    std::deque<KeyEventId> m_recent_keys;
    // While closing: the page's own count of key events taken in, and when it last grew.
    gint64 m_keys_taken = -1;
    gint64 m_close_started = 0;
    gint64 m_last_progress = 0;
    bool m_asking_progress = false;
};

}  // namespace fv::app
