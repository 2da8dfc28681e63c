#pragma once
// Our web-view kit over GTK 3 and WebKitGTK 4.1: one GtkApplication (single instance keyed on the
// application identifier), the window "main" with its web view, the three schemes (packaged
// files, local files, the command channel), the tray, dialogs, shell open and the permission set.
// Every method runs on the event-loop thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <boost/json/value.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bridge/host_services.hpp"
#include "bridge/result.hpp"
#include "kit/config.hpp"
#include "kit/page_saves.hpp"

namespace praven::kit {

struct HostOptions {
    std::string api_base = "http://127.0.0.1:47600";  // handed to the page through the bridge object
    std::filesystem::path data_dir;                    // website data (local storage, IndexedDB)
    std::filesystem::path cache_dir;
    bool automation = false;                           // allow a WebDriver session to drive the view
};

// $PRAVEN_API_BASE (default http://127.0.0.1:47600), the per-user data and cache folders under
// $XDG_DATA_HOME / $XDG_CACHE_HOME, and $PRAVEN_AUTOMATION=1.
HostOptions options_from_environment();

// One event of the tray icon, as the handlers see it.
struct TrayEvent {
    enum Kind { Click, DoubleClick, Enter, Move, Leave } kind = Click;
    enum Button { Left, Right, Middle } button = Left;
    enum State { Pressed, Released } state = Released;
};

struct TrayItem {
    std::string id, text;
    bool enabled = true;
};

class CommandChannel;

class WebHost : public HostServices {
public:
    WebHost(AppContext ctx, HostOptions opts);
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Hooks, set before run().
    std::function<Status(WebHost&)> setup;               // once, after the window exists, before the page loads
    std::function<void(WebHost&)> on_second_instance;    // a later start handed over to us
    std::function<void(WebHost&)> on_page_loaded;        // every finished load of the main frame (tests, benches)
    // Tests: receives the sending of each opened page save's answer instead of it going at once;
    // the save goes on when the hook calls it (now or later).
    std::function<void(std::function<void()>)> on_save_opened;

    // Runs the application until it quits; answers the exit code.
    int run();
    GtkApplication* application() const { return app_; }
    const AppContext& context() const { return ctx_; }
    const HostOptions& options() const { return opts_; }

    // HostServices
    void quit(int exit_code) override;
    void toggle_devtools() override;
    std::optional<std::string> pick_folder() override;
    void emit_event(const std::string& event, const std::string& payload_json) override;

    // Stops the start with a fatal line on standard error and exit code 101.
    void fatal(const std::string& line);

    // The window labelled "main", or null once it is gone.
    GtkWindow* window(const std::string& label = "main") const;
    WebKitWebView* web_view() const { return view_; }
    void show_window();
    void unminimize_window();
    void focus_window();
    void hide_window();
    bool devtools_open() const;

    // Host -> page event, delivered to the page's listeners.
    void emit_to_page(const std::string& event, const boost::json::value& payload);
    bool page_listens(const std::string& event) const { return page_listens_.count(event) > 0; }

    // Tray icon with its menu; handlers get the raw event and the menu item id.
    Status create_tray(const std::string& tooltip, const std::vector<TrayItem>& items,
                       std::function<void(const TrayEvent&)> on_click,
                       std::function<void(const std::string&)> on_menu);
    GtkStatusIcon* tray_icon() const { return tray_; }
    GtkMenu* tray_menu() const { return tray_menu_; }
    // Menu item by id (for the handlers' own tests).
    GtkMenuItem* tray_item(const std::string& id) const;

    // The kit operations of the page (permission set applied by the caller).
    Result<boost::json::value> kit_operation(const std::string& facility, const std::string& op,
                                             const boost::json::value& args);
    // Opens an http(s) or mailto address with the user's default handler.
    Status shell_open(const std::string& url);

    // Whether a URI belongs to the packaged page's origin.
    static bool is_packaged_uri(const std::string& uri);

private:
    static void on_activate_cb(GApplication*, gpointer);
    void first_activation();
    void build_web_view();
    void watch_page_saves();

    AppContext ctx_;
    HostOptions opts_;
    GtkApplication* app_ = nullptr;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
    GtkStatusIcon* tray_ = nullptr;
    GtkMenu* tray_menu_ = nullptr;
    std::vector<std::pair<std::string, GtkMenuItem*>> tray_items_;
    std::function<void(const TrayEvent&)> tray_click_;
    std::function<void(const std::string&)> tray_menu_cb_;
    bool activated_ = false;
    bool devtools_open_ = false;
    bool close_pending_ = false;
    int exit_code_ = 0;
    std::set<std::string> page_listens_;
    PendingSaves page_saves_;   // saves the page's process is filling (see kit/page_saves)
    guint save_timer_ = 0;      // drops the ones whose fill never came
    std::unique_ptr<CommandChannel> commands_;  // declared after everything its bodies reach

    friend struct HostGlue;
};

}  // namespace praven::kit
