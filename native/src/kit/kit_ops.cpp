// The kit's own operations for the page (the permission set has been checked by the caller).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <boost/json.hpp>

#include <filesystem>

#include "kit/web_host.hpp"

namespace praven::kit {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// Returns a pointer into `args`, valid only as long as `args` is. Null covers both a missing key
// and a value that is not an object, so callers need no check of their own.
const json::value* member(const json::value& args, const char* key) {
    if (auto* o = args.if_object()) return o->if_contains(key);
    return nullptr;
}

// A missing key and a value of another type both read as empty text, so callers cannot tell them
// from an empty string.
std::string text(const json::value& args, const char* key) {
    if (auto* v = member(args, key))
        if (auto* s = v->if_string()) return std::string(*s);
    return {};
}

// Only a JSON true counts; the number 1 or the text "true" reads as false.
bool flag(const json::value& args, const char* key) {
    if (auto* v = member(args, key))
        if (auto* b = v->if_bool()) return *b;
    return false;
}

json::object size_of(int w, int h) { return {{"width", w}, {"height", h}}; }
json::object point(int x, int y) { return {{"x", x}, {"y", y}}; }

// GDK measures in application pixels, while the page gets device pixels, hence the factor: 1920 by
// 1080 at scale 2 is reported as 3840 by 2160. No monitor becomes JSON null, so callers can pass
// GDK's result on unchecked. The model name may be null too.
json::value monitor(GdkMonitor* m) {
    if (!m) return nullptr;
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    int s = gdk_monitor_get_scale_factor(m);
    const char* model = gdk_monitor_get_model(m);
    return json::object{{"name", model ? json::value(model) : json::value(nullptr)},
                        {"size", size_of(r.width * s, r.height * s)},
                        {"position", point(r.x * s, r.y * s)},
                        {"scaleFactor", s}};
}

// The GDK window exists only once the widget is realized. Before that no flag is set, so state
// queries answer false.
GdkWindowState window_state(GtkWindow* w) {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
    return g ? gdk_window_get_state(g) : GdkWindowState(0);
}

// Answers one window query by name. Sizes and positions go out in device pixels, GTK's own units
// times the scale, and a JSON null from an action means success without a value.
Result<json::value> window_op(WebHost& h, const std::string& op, const json::value& args) {
    if (op == "get_all_windows") return json::value(json::array{json::value("main")});
    GtkWindow* w = h.window();
    if (!w) return fail("window main not found");
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    if (op == "hide") {
        h.hide_window();
        return json::value(nullptr);
    }
    if (op == "title") return json::value(gtk_window_get_title(w) ? gtk_window_get_title(w) : "");
    if (op == "is_visible") return json::value(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w))));
    if (op == "is_focused") return json::value(static_cast<bool>(gtk_window_is_active(w)));
    // GTK 3 offers no getter on the window for minimized, fullscreen or kept above, so these are
    // read from the GDK state flags.
    if (op == "is_minimized") return json::value((window_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0);
    if (op == "is_maximized") return json::value(static_cast<bool>(gtk_window_is_maximized(w)));
    if (op == "is_fullscreen") return json::value((window_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    if (op == "is_always_on_top") return json::value((window_state(w) & GDK_WINDOW_STATE_ABOVE) != 0);
    if (op == "is_decorated") return json::value(static_cast<bool>(gtk_window_get_decorated(w)));
    if (op == "is_resizable") return json::value(static_cast<bool>(gtk_window_get_resizable(w)));
    // A fixed answer; the window is not asked.
    if (op == "is_maximizable" || op == "is_minimizable" || op == "is_closable") return json::value(true);
    if (op == "scale_factor") return json::value(scale);
    if (op == "theme") {
        gboolean dark = FALSE;
        // Reads the application's dark preference only; the name of the theme in use is not looked
        // at.
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
        return json::value(dark ? "dark" : "light");
    }
    if (op == "inner_size") {
        int ww = 0, hh = 0;
        // For example, 1280 by 800 at scale 2 is reported as 2560 by 1600.
        gtk_window_get_size(w, &ww, &hh);
        return json::value(size_of(ww * scale, hh * scale));
    }
    if (op == "inner_position") {
        int x = 0, y = 0;
        gtk_window_get_position(w, &x, &y);
        return json::value(point(x * scale, y * scale));
    }
    if (op == "outer_size" || op == "outer_position") {
        // Stays all zero when the window is not realized yet. The frame extents include the window
        // manager's borders and title bar.
        GdkRectangle r{0, 0, 0, 0};
        if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_frame_extents(g, &r);
        if (op == "outer_size") return json::value(size_of(r.width * scale, r.height * scale));
        return json::value(point(r.x * scale, r.y * scale));
    }
    GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(w));
    if (op == "cursor_position") {
        // The point 0, 0 is also the answer when the display has no seat or no pointer.
        int x = 0, y = 0;
        if (GdkSeat* seat = gdk_display_get_default_seat(d))
            if (GdkDevice* ptr = gdk_seat_get_pointer(seat)) gdk_device_get_position(ptr, nullptr, &x, &y);
        return json::value(point(x * scale, y * scale));
    }
    if (op == "current_monitor") {
        GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
        return g ? monitor(gdk_display_get_monitor_at_window(d, g)) : json::value(nullptr);
    }
    if (op == "primary_monitor") return monitor(gdk_display_get_primary_monitor(d));
    if (op == "available_monitors") {
        json::array all;
        for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) all.push_back(monitor(gdk_display_get_monitor(d, i)));
        return json::value(std::move(all));
    }
    if (op == "monitor_from_point") {
        auto num = [&](const char* k) {
            auto* v = member(args, k);
            // A missing or non-numeric coordinate counts as 0, and a fraction is cut off, so 1.5
            // becomes 1.
            return v && v->is_number() ? static_cast<int>(v->to_number<double>()) : 0;
        };
        // The page sends device pixels and GDK expects application pixels, so the scale is divided
        // out: x = 3000 at scale 2 asks for 1500.
        return monitor(gdk_display_get_monitor_at_point(d, num("x") / scale, num("y") / scale));
    }
    return fail("window." + op + " is not available in this host");
}

// Shows a file or folder chooser and waits for the user. gtk_dialog_run turns the main loop while
// it waits, so other callbacks can run before this returns. The answer is an array when several
// may be chosen, a single path otherwise, and null when cancelled.
Result<json::value> dialog_open(WebHost& h, const json::value& args) {
    bool directory = flag(args, "directory");
    bool multiple = flag(args, "multiple");
    std::string title = text(args, "title");
    // The buttons are a variable list of label and response pairs that has to end with the null
    // pointer.
    GtkWidget* dlg = gtk_file_chooser_dialog_new(
        title.empty() ? (directory ? "选择文件夹" : "选择文件") : title.c_str(), h.window(),
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "取消", GTK_RESPONSE_CANCEL,
        "选择", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(dlg);
    gtk_file_chooser_set_select_multiple(fc, multiple);
    if (auto start = text(args, "defaultPath"); !start.empty()) {
        std::error_code ec;
        // The error_code form keeps an unreadable path from throwing; it then counts as no
        // directory. A folder is opened, while anything else is taken as a file to preselect.
        if (fs::is_directory(start, ec)) gtk_file_chooser_set_current_folder(fc, start.c_str());
        else gtk_file_chooser_set_filename(fc, start.c_str());
    }
    if (auto* filters = member(args, "filters"); filters && filters->is_array()) {
        for (auto& f : filters->as_array()) {
            // The chooser takes over the new filter's floating reference when it is added, so it
            // is not released here. Extensions come without a dot: "png" becomes the pattern
            // "*.png".
            GtkFileFilter* ff = gtk_file_filter_new();
            gtk_file_filter_set_name(ff, text(f, "name").c_str());
            if (auto* exts = member(f, "extensions"); exts && exts->is_array())
                for (auto& e : exts->as_array())
                    if (e.is_string()) gtk_file_filter_add_pattern(ff, ("*." + std::string(e.as_string())).c_str());
            gtk_file_chooser_add_filter(fc, ff);
        }
    }
    json::value out = nullptr;
    if (gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_ACCEPT) {
        // The caller owns the list and each string in it. The JSON value copies the text, so the
        // string can be freed straight after.
        GSList* files = gtk_file_chooser_get_filenames(fc);
        json::array picked;
        for (GSList* l = files; l; l = l->next) {
            picked.push_back(json::value(static_cast<char*>(l->data)));
            g_free(l->data);
        }
        g_slist_free(files);
        // With `multiple` the page gets an array even for one file.
        if (multiple) out = std::move(picked);
        else if (!picked.empty()) out = picked[0];
    }
    // gtk_dialog_run leaves the dialog alive, so it is destroyed here after a cancel as well. `fc`
    // is the same object and must not be used afterwards.
    gtk_widget_destroy(dlg);
    return out;
}

// Apart from the folder lookups and the working directory used by resolve, this works on the text
// of the paths; it does not check that they exist or follow links.
Result<json::value> path_op(const std::string& op, const json::value& args) {
    if (op == "resolve_directory") {
        std::string which = text(args, "directory");
        auto special = [](GUserDirectory d) -> json::value {
            // GLib returns null for a user folder that is not configured, and the page then gets
            // null rather than an error. The string belongs to GLib and is not freed.
            const char* p = g_get_user_special_dir(d);
            return p ? json::value(p) : json::value(nullptr);
        };
        if (which == "home") return json::value(g_get_home_dir());
        if (which == "temp") return json::value(g_get_tmp_dir());
        if (which == "cache") return json::value(g_get_user_cache_dir());
        if (which == "config") return json::value(g_get_user_config_dir());
        if (which == "data") return json::value(g_get_user_data_dir());
        if (which == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
        if (which == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
        if (which == "download") return special(G_USER_DIRECTORY_DOWNLOAD);
        if (which == "picture") return special(G_USER_DIRECTORY_PICTURES);
        if (which == "video") return special(G_USER_DIRECTORY_VIDEOS);
        if (which == "audio") return special(G_USER_DIRECTORY_MUSIC);
        return fail("unknown folder " + which);
    }
    auto paths = [&]() {
        std::vector<std::string> out;
        if (auto* v = member(args, "paths"); v && v->is_array())
            for (auto& p : v->as_array())
                if (p.is_string()) out.emplace_back(p.as_string());
        return out;
    };
    if (op == "join") {
        fs::path p;
        // An absolute part replaces what was gathered before it: "/a" and "/b" join to "/b".
        // Normalizing then resolves dots, so "a", "..", "b" gives "b".
        for (auto& s : paths()) p /= s;
        return json::value(p.lexically_normal().string());
    }
    if (op == "resolve") {
        // Starts from the working directory, so an empty list yields that directory, and an
        // absolute part still overrides it.
        fs::path p = fs::current_path();
        for (auto& s : paths()) p /= s;
        return json::value(p.lexically_normal().string());
    }
    fs::path p = text(args, "path");
    if (op == "normalize") return json::value(p.lexically_normal().string());
    // A trailing slash counts as an empty last name: "/a/b.txt" gives "/a", but "/a/b/" gives
    // "/a/b".
    if (op == "dirname") return json::value(p.parent_path().string());
    if (op == "extname") {
        std::string e = p.extension().string();
        // The dot is dropped and only the last extension counts, so "x.tar.gz" gives "gz". The
        // empty case is kept apart because substr(1) throws on an empty string.
        return json::value(e.empty() ? "" : e.substr(1));
    }
    if (op == "basename") {
        std::string b = p.filename().string();
        std::string ext = text(args, "ext");
        // The suffix is removed as given, dot included: "a.png" with ".png" gives "a", with "png"
        // it gives "a.". The size test keeps a name that equals the suffix from becoming empty.
        if (!ext.empty() && b.size() > ext.size() && b.compare(b.size() - ext.size(), ext.size(), ext) == 0)
            b.resize(b.size() - ext.size());
        return json::value(b);
    }
    if (op == "is_absolute") return json::value(p.is_absolute());
    return fail("path." + op + " is not available in this host");
}

}  // namespace

// Routes one call by facility and then by operation. Names that match nothing in their branch drop
// out of it and reach the failure at the end, and actions without a result answer JSON null.
Result<json::value> WebHost::kit_operation(const std::string& facility, const std::string& op, const json::value& args) {
    if (facility == "app") {
        if (op == "version") return json::value(ctx_.identity.version);
        if (op == "name") return json::value(ctx_.identity.product_name);
        if (op == "identifier") return json::value(ctx_.identity.identifier);
        if (op == "kit_version")
            return json::value("webkitgtk " + std::to_string(webkit_get_major_version()) + "." +
                               std::to_string(webkit_get_minor_version()) + "." +
                               std::to_string(webkit_get_micro_version()));
        if (op == "bundle_type") return json::value(nullptr);
        if (op == "supports_multiple_windows") return json::value(false);
        // Nothing has to be done here, but the call must succeed for the page.
        if (op == "register_listener" || op == "remove_listener") return json::value(nullptr);
    }
    if (facility == "event") {
        std::string name = text(args, "event");
        if (op == "listen") {
            if (name.empty()) return fail("event.listen needs an event name");
            page_listens_.insert(name);
            return json::value(nullptr);
        }
        if (op == "unlisten") {
            // Unlistening a name that was never registered changes nothing and still succeeds.
            page_listens_.erase(name);
            return json::value(nullptr);
        }
        if (op == "emit" || op == "emit_to") {
            // An event for a label other than the main window's is dropped, and the call still
            // succeeds.
            if (op == "emit_to" && text(args, "target") != ctx_.window.label) return json::value(nullptr);
            auto* payload = member(args, "payload");
            // A missing payload is sent as null, so the event goes out either way.
            emit_to_page(name, payload ? *payload : json::value(nullptr));
            return json::value(nullptr);
        }
        if (op == "close_request_done") {
            // The page's answer to a held close: close now, or keep the window.
            bool proceed = flag(args, "proceed");
            // Only a close that is being held can be carried out, so a late or repeated answer
            // destroys nothing.
            if (close_pending_ && proceed && window_) {
                // Cleared first, so that handlers run by the destroy no longer find a close
                // pending.
                close_pending_ = false;
                gtk_widget_destroy(GTK_WIDGET(window_));
            }
            close_pending_ = false;
            return json::value(nullptr);
        }
    }
    if (facility == "window") return window_op(*this, op, args);
    if (facility == "webview") {
        if (op == "get_all_webviews")
            return json::value(json::array{json::object{{"label", "main"}, {"windowLabel", "main"}}});
        if (op == "internal_toggle_devtools") {
            toggle_devtools();
            return json::value(nullptr);
        }
        // The position and size below need the view; the two operations above are answered without
        // this check.
        if (!view_) return fail("web view main not found");
        GtkAllocation a;
        // The allocation is in application pixels, so it is scaled like the window's sizes.
        gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
        int s = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
        if (op == "webview_position") return json::value(point(a.x * s, a.y * s));
        if (op == "webview_size") return json::value(size_of(a.width * s, a.height * s));
    }
    if (facility == "dialog" && op == "open") return dialog_open(*this, args);
    if (facility == "shell" && op == "open") {
        // A missing path arrives as empty text, and a failure's own message is passed on to the
        // page.
        auto st = shell_open(text(args, "path"));
        if (!st) return fail(st.error());
        return json::value(nullptr);
    }
    if (facility == "path") return path_op(op, args);
    // Also reached by granted operations that have no branch above: "menu" with "new" fails with
    // "menu.new is not available in this host".
    return fail(facility + "." + op + " is not available in this host");
}

}  // namespace praven::kit
