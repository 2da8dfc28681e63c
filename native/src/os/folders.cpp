/*
 * Finds the user's home, Downloads and temporary folders from environment variables, configuration
 * and fixed fallbacks. The Downloads lookup reads user-dirs.dirs line by line and then falls back
 * to the home folder. It relies on home_dir throughout: to locate that file, to expand $HOME in it
 * and to recognise a disabled entry.
 */
#include "os/folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace praven::os {
namespace fs = std::filesystem;

std::optional<fs::path> home_dir() {
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h);
    // No HOME (a service started without a login environment): ask the password database.
    struct passwd pw {};
    // getpwuid_r returns 0 even when the user has no entry, so found is tested too. The strings of
    // pw live in buf, and the returned path copies them before buf goes away.
    struct passwd* found = nullptr;
    std::string buf(16384, '\0');
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return fs::path(found->pw_dir);
    return std::nullopt;
}

namespace {

fs::path config_home() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return fs::path(x);
    auto home = home_dir();
    return home ? *home / ".config" : fs::path();
}

// One line of user-dirs.dirs has the shell form XDG_DOWNLOAD_DIR="$HOME/Downloads"; only a value
// that is "$HOME/..." or an absolute path counts, as xdg-user-dirs itself writes them.
std::optional<fs::path> parse_user_dir_line(const std::string& line, const std::string& key) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0) return std::nullopt;
    i += key.size();
    i = line.find_first_not_of(" \t", i);
    if (i == std::string::npos || line[i] != '=') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"') return std::nullopt;
    std::string raw;
    // A backslash keeps the next character as it is, so an escaped quote does not end the value; a
    // line without a closing quote is rejected below.
    for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        raw += line[i];
    }
    if (i >= line.size()) return std::nullopt;
    if (raw.rfind("$HOME", 0) == 0) {
        auto home = home_dir();
        if (!home) return std::nullopt;
        // With HOME=/home/u, $HOME/Downloads leaves /Downloads, whose leading slashes must go
        // because joining an absolute path would replace the home folder. $HOMEX is refused.
        std::string rest = raw.substr(5);
        if (!rest.empty() && rest[0] != '/') return std::nullopt;
        while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
        return rest.empty() ? *home : *home / rest;
    }
    if (!raw.empty() && raw[0] == '/') return fs::path(raw);
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> downloads_dir() {
    fs::path cfg = config_home();
    if (!cfg.empty()) {
        std::ifstream in(cfg / "user-dirs.dirs");
        std::string line;
        std::optional<fs::path> found;
        // A later valid line replaces an earlier one, as in a shell.
        while (std::getline(in, line)) {
            if (auto p = parse_user_dir_line(line, "XDG_DOWNLOAD_DIR")) found = p;
        }
        // xdg-user-dirs sets a disabled folder to $HOME itself; that is no Downloads folder.
        if (found && found != home_dir()) return found;
    }
    if (auto home = home_dir()) {
        std::error_code ec;
        if (fs::is_directory(*home / "Downloads", ec)) return *home / "Downloads";
    }
    return std::nullopt;
}

fs::path temp_dir() {
    std::error_code ec;
    if (const char* t = std::getenv("TMPDIR"); t && *t && fs::is_directory(t, ec)) return fs::path(t);
    return fs::path("/tmp");
}

}  // namespace praven::os
