#include "bridge/served_roots.hpp"

#include <algorithm>
#include <mutex>

#include "bridge/paths.hpp"

namespace praven::bridge {
namespace fs = std::filesystem;

std::atomic<std::uint16_t> file_server_port{0};

namespace {
std::mutex g_lock;
std::vector<fs::path> g_roots;
}  // namespace

void add_served_root(const fs::path& folder) {
    if (folder.empty()) return;
    std::lock_guard lock(g_lock);
    if (std::find(g_roots.begin(), g_roots.end(), folder) == g_roots.end()) g_roots.push_back(folder);
}

std::vector<fs::path> served_roots() {
    std::lock_guard lock(g_lock);
    return g_roots;
}

bool is_served(const fs::path& path) {
    std::error_code ec;
    fs::path canon = fs::canonical(path, ec);
    if (ec) return false;
    // Roots are made canonical per query: a root named before its folder existed counts once it exists.
    for (const auto& root : served_roots()) {
        fs::path canon_root = fs::canonical(root, ec);
        if (!ec && path_starts_with(canon, canon_root)) return true;
    }
    return false;
}

}  // namespace praven::bridge
