// The setup hook and the tray's handlers.
#include <iostream>

#include "app/startup.hpp"

#if __has_include("bridge/file_server.hpp")
#include "bridge/file_server.hpp"
#define PRAVEN_HAS_FILE_SERVER 1
#endif

namespace praven::app {

Status setup_app(kit::WebHost& host) {
#ifdef PRAVEN_HAS_FILE_SERVER
    auto port = bridge::start_file_server();
    if (!port) {
        host.fatal(port.error());  // "无法启动文件服务器: <reason>"
        return fail(port.error());
    }
#endif
    return host.create_tray(host.context().tray_tooltip, {{"show", "显示窗口", true}, {"quit", "退出", true}},
                            [&host](const kit::TrayEvent& e) { on_tray_icon_click(host, e); },
                            [&host](const std::string& id) { on_tray_menu_event(host, id); });
}

void on_tray_icon_click(kit::WebHost& host, const kit::TrayEvent& event) {
    // Only a released left click counts; right clicks open the menu, the rest is ignored.
    if (event.kind != kit::TrayEvent::Click || event.button != kit::TrayEvent::Left ||
        event.state != kit::TrayEvent::Released)
        return;
    if (!host.window("main")) return;
    host.show_window();
    host.focus_window();
}

void on_tray_menu_event(kit::WebHost& host, const std::string& id) {
    if (id == "show") {
        if (!host.window("main")) return;
        host.show_window();
        host.focus_window();
    } else if (id == "quit") {
        host.quit(0);
    }
}

}  // namespace praven::app
