#pragma once
// The native start: the pid-file guard, the context built on a start-up thread with an 8 MiB
// stack, the assembly of the kit (single-instance hand-over, setup hook, command channel), and the
// handlers of the tray and the hand-over.
#include <functional>
#include <string>

#include "bridge/result.hpp"
#include "kit/packaged_files.hpp"
#include "kit/web_host.hpp"

namespace praven::app {

// The process entry: the exit code of run_app, or 101 after a fatal error.
int main_entry(const kit::PackTable& packaged);

// Guard, context, kit; returns the exit code the application ended with. `on_page_loaded`, when
// given, runs after each finished load of the page (the start-up benchmark uses it).
int run_app(const kit::PackTable& packaged, const kit::HostOptions& options,
            const std::function<void(kit::WebHost&)>& on_page_loaded = nullptr);

// The setup hook: the local file server, then the tray.
Status setup_app(kit::WebHost& host);

void on_second_instance(kit::WebHost& host);
void on_tray_icon_click(kit::WebHost& host, const kit::TrayEvent& event);
void on_tray_menu_event(kit::WebHost& host, const std::string& id);

}  // namespace praven::app
