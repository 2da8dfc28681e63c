/*
 * Builds the grant table for the kit's operations and the context the host starts with.
 * build_app_context fills in the permissions, links the packaged files and then checks the result,
 * so bad built-in data is reported by an exception before a context is handed out.
 */
#include "kit/config.hpp"

#include <stdexcept>

namespace praven::kit {

// Anything not listed is refused. find is used rather than the index operator, which would need a
// mutable map and would insert unknown facilities.
bool PermissionSet::allows(std::string_view facility, std::string_view op) const {
    auto it = granted.find(facility);
    return it != granted.end() && it->second.count(std::string(op)) > 0;
}

PermissionSet default_permissions() {
    // A grant merely lets a call through; kit_operation still decides whether the operation
    // exists. Both sides compare plain strings, so the spelling must match exactly.
    PermissionSet p;
    p.granted["app"] = {"version", "name", "kit_version", "identifier", "bundle_type", "register_listener",
                        "remove_listener", "supports_multiple_windows"};
    p.granted["event"] = {"emit", "emit_to", "listen", "unlisten"};
    // hide, and the read-only queries; the two queries that only mean something on other platforms
    // are left out.
    p.granted["window"] = {"hide",          "get_all_windows", "title",           "theme",
                           "scale_factor",  "inner_position",  "outer_position",  "inner_size",
                           "outer_size",    "cursor_position", "current_monitor", "primary_monitor",
                           "available_monitors", "monitor_from_point", "is_focused", "is_minimized",
                           "is_maximized",  "is_fullscreen",   "is_decorated",    "is_resizable",
                           "is_maximizable", "is_minimizable", "is_closable",     "is_always_on_top",
                           "is_visible"};
    p.granted["webview"] = {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"};
    p.granted["menu"] = {"new",          "create_default", "append",       "prepend",   "insert",
                         "remove",       "remove_at",      "items",        "get",       "text",
                         "set_text",     "is_enabled",     "is_checked",   "set_accelerator", "set_icon",
                         "popup",        "set_as_app_menu", "set_as_window_menu"};
    p.granted["tray"] = {"new",      "get_by_id", "remove_by_id",    "set_icon",        "set_icon_as_template",
                         "set_icon_as_template_and_menu", "set_menu", "set_show_menu_on_left_click",
                         "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};
    p.granted["image"] = {"new", "from_bytes", "from_path", "rgba", "size"};
    p.granted["path"] = {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                         "is_absolute"};
    p.granted["resources"] = {"close"};
    p.granted["dialog"] = {"open"};
    p.granted["shell"] = {"open"};
    return p;
}

AppContext build_app_context(const PackTable& packaged) {
    AppContext ctx;
    ctx.permissions = default_permissions();
    // Just the address is kept, so the table has to outlive the context.
    ctx.packaged = &packaged;
    if (!find_packed(packaged, "/index.html")) throw std::runtime_error("the packaged files have no /index.html");
    // Equal sizes are accepted; the defaults pass with 960 against 1280 and 600 against 800.
    if (ctx.window.min_width > ctx.window.width || ctx.window.min_height > ctx.window.height)
        throw std::runtime_error("window minimum larger than its size");
    return ctx;
}

}  // namespace praven::kit
