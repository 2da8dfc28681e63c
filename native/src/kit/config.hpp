#pragma once
// The host's whole configuration, built into the executable, and the permission set that decides
// which of the kit's own operations the page may call. The named commands are not in it: the
// packaged page may call all of them.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "kit/packaged_files.hpp"

namespace praven::kit {

struct Identity {
    std::string product_name = "PRAVEN";
    std::string version = "0.1.0";
    std::string identifier = "com.praven.ai";
    std::string program_name = "praven";
    std::string description = "PRAVEN - AI电商美工制图客户端";
    std::string author = "Ambercove";
    std::string company = "Dravok";
};

struct WindowConfig {
    std::string label = "main";
    std::string page = "index.html";
    std::string title = "Dravok - 电商图创工作台";
    int width = 1280, height = 800;
    int min_width = 960, min_height = 600;
    bool resizable = true, decorated = true, visible = true, focused = true;
    bool devtools = true;
};

// The page's origin and the two other schemes of the kit.
inline constexpr std::string_view kPageScheme = "app";
inline constexpr std::string_view kPageOrigin = "app://localhost";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kLocalFileScheme = "asset";

struct PermissionSet {
    // facility -> granted operations
    std::map<std::string, std::set<std::string>, std::less<>> granted;
    bool allows(std::string_view facility, std::string_view op) const;
};

// The one capability of the program: window "main", pages of the packaged files.
PermissionSet default_permissions();

struct AppContext {
    Identity identity;
    WindowConfig window;
    PermissionSet permissions;
    const PackTable* packaged = nullptr;
    std::string tray_tooltip = "琥珀湾图创";
};

// Assembles the context; throws std::runtime_error when the built-in data fails its own check
// (for instance a table without the start page).
AppContext build_app_context(const PackTable& packaged);

}  // namespace praven::kit
