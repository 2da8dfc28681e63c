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
// The canonical form of each root as last seen (empty while the folder does not exist), in the
// order of g_roots. A query that matches none of them looks at the folders again, so a root that
// came into being, or a link that now points elsewhere, counts from its next query on.
std::vector<fs::path> g_canonical;

bool under_a_root(const fs::path& canon) {
    return std::any_of(g_canonical.begin(), g_canonical.end(),
                       [&](const fs::path& root) { return !root.empty() && path_starts_with(canon, root); });
}
}  // namespace

void add_served_root(const fs::path& folder) {
    if (folder.empty()) return;
    std::lock_guard lock(g_lock);
    if (std::find(g_roots.begin(), g_roots.end(), folder) == g_roots.end()) {
        g_roots.push_back(folder);
        g_canonical.emplace_back();
    }
}

std::vector<fs::path> served_roots() {
    std::lock_guard lock(g_lock);
    return g_roots;
}

bool is_served_canonical(const fs::path& canon) {
    std::lock_guard lock(g_lock);
    if (under_a_root(canon)) return true;
    for (std::size_t i = 0; i < g_roots.size(); ++i) {
        std::error_code ec;
        fs::path root = fs::canonical(g_roots[i], ec);
        g_canonical[i] = ec ? fs::path() : std::move(root);
    }
    return under_a_root(canon);
}

bool is_served(const fs::path& path) {
    std::error_code ec;
    fs::path canon = fs::canonical(path, ec);
    return !ec && is_served_canonical(canon);
}

}  // namespace praven::bridge
