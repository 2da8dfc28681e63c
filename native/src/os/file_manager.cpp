/*
 * Asks the desktop's file manager over the session D-Bus to show a folder or select a file, and
 * starts xdg-open when that call does not end with status 0. Paths go into the D-Bus call as
 * escaped file URIs, but to xdg-open as plain paths. Outside programs go through the Launcher
 * passed in: run waits, since its result decides on the fallback, while spawn leaves xdg-open
 * running.
 */
#include "os/file_manager.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/grammar/lut_chars.hpp>

#include "os/process.hpp"

namespace praven::os {
namespace fs = std::filesystem;

namespace {

class SystemLauncher final : public Launcher {
public:
    bool spawn(const std::vector<std::string>& argv, std::string* why) override {
        return spawn_detached(argv, why);
    }
    bool run(const std::vector<std::string>& argv) override {
        auto out = run_capture(argv);
        return out.started && out.exit_code == 0;
    }
};

// dbus-send splits array elements at ",", so the URI must not contain one; escaping everything but
// the unreserved characters and "/" keeps it a single element.
constexpr boost::urls::grammar::lut_chars kPathChars = boost::urls::unreserved_chars + '/';

bool file_manager_call(const char* method, const fs::path& p, Launcher& launcher) {
    return launcher.run({"dbus-send", "--session", "--print-reply", "--reply-timeout=3000",
                         "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         std::string("org.freedesktop.FileManager1.") + method, "array:string:" + file_uri(p),
                         "string:"});
}

}  // namespace

Launcher& system_launcher() {
    static SystemLauncher launcher;
    return launcher;
}

std::string file_uri(const fs::path& p) { return "file://" + boost::urls::encode(p.string(), kPathChars); }

bool show_folder(const fs::path& folder, Launcher& launcher, std::string* why) {
    if (file_manager_call("ShowFolders", folder, launcher)) return true;
    return launcher.spawn({"xdg-open", folder.string()}, why);
}

bool show_item(const fs::path& file, Launcher& launcher, std::string* why) {
    if (file_manager_call("ShowItems", file, launcher)) return true;
    fs::path parent = file.parent_path();
    // A bare name such as notes.txt has an empty parent, so the current folder stands in for it.
    if (parent.empty()) parent = ".";
    return launcher.spawn({"xdg-open", parent.string()}, why);
}

bool open_url(const std::string& url, Launcher& launcher, std::string* why) {
    return launcher.spawn({"xdg-open", url}, why);
}

}  // namespace praven::os
