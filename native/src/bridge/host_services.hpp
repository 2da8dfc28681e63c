#pragma once
// What the command bodies need from the window host: the `app` and `window` values that the
// dispatcher supplies itself, and the native folder dialog. The desktop kit implements it; tests
// pass a fake.
#include <optional>
#include <string>

namespace praven {

class HostServices {
public:
    virtual ~HostServices() = default;
    // quit_app: ends the process with the given exit code after the event loop stops.
    virtual void quit(int exit_code) = 0;
    // toggle_devtools: opens or closes the web inspector of the window the call came from.
    virtual void toggle_devtools() = 0;
    // pick_folder: a modal folder dialog; nullopt when the user cancels.
    virtual std::optional<std::string> pick_folder() = 0;
    // A host event for the page's listeners (a long command's progress); `payload_json` is JSON
    // text. May be called from the command thread; it does not wait for the page.
    virtual void emit_event(const std::string& event, const std::string& payload_json) = 0;
};

}  // namespace praven
