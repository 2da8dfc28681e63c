#include "bridge/served_roots.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>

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

// An open handle of each root folder that exists, with its canonical text and its identity when
// opened, for the file server's quick road. Rebuilt with g_canonical; `g_handles_stale` asks for
// that when a root was added or a handle no longer names the folder at its path.
struct RootHandle {
    std::string prefix;  // the canonical form and a trailing "/"
    int fd;
    dev_t dev;
    ino_t ino;
};
std::vector<RootHandle> g_handles;
bool g_handles_stale = true;
bool g_no_openat2 = false;  // the kernel lacks it: every request takes the canonical judgement

void refresh_canonical() {
    for (std::size_t i = 0; i < g_roots.size(); ++i) {
        std::error_code ec;
        fs::path root = fs::canonical(g_roots[i], ec);
        g_canonical[i] = ec ? fs::path() : std::move(root);
    }
    for (const auto& h : g_handles) ::close(h.fd);
    g_handles.clear();
    for (const auto& root : g_canonical) {
        if (root.empty()) continue;
        const int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0) continue;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            continue;
        }
        std::string prefix = root.string();
        if (prefix.back() != '/') prefix += '/';
        g_handles.push_back({std::move(prefix), fd, st.st_dev, st.st_ino});
    }
    g_handles_stale = false;
}

int openat2_resolving(int dir, const char* path, std::uint64_t resolve) {
    open_how how{};
    // Opened for reading at once: O_NONBLOCK keeps a pipe from holding the open; anything but a
    // regular file is closed unread by the caller.
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = resolve;
    return static_cast<int>(::syscall(SYS_openat2, dir, path, &how, sizeof how));
}

// An absolute path without "." or ".." components, empty components or a trailing "/": when no
// component is a link, such a text is its own canonical form.
bool is_plain_absolute(std::string_view path) {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
    for (std::size_t at = 1; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

// The opened file when it is a regular one; -1 (closed) otherwise.
int regular_or_close(int fd, struct stat& st) {
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    ::close(fd);
    return -1;
}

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
        g_handles_stale = true;
    }
}

std::vector<fs::path> served_roots() {
    std::lock_guard lock(g_lock);
    return g_roots;
}

bool is_served_canonical(const fs::path& canon) {
    std::lock_guard lock(g_lock);
    if (under_a_root(canon)) return true;
    refresh_canonical();
    return under_a_root(canon);
}

int open_beneath_served_root(const std::string& path, struct stat& st) {
    std::lock_guard lock(g_lock);
    if (g_no_openat2) return -1;
    if (g_handles_stale) refresh_canonical();
    const bool plain = is_plain_absolute(path);
    for (const auto& h : g_handles) {
        if (path.size() <= h.prefix.size() || path.compare(0, h.prefix.size(), h.prefix) != 0) continue;
        // A plain path opened with no link on the way is its own canonical form, and it begins with
        // the root's: the canonical judgement serves it, whichever folder now stands at that name.
        // One open, no look at the root.
        if (plain) {
            const int fd = openat2_resolving(AT_FDCWD, path.c_str(), RESOLVE_NO_SYMLINKS);
            if (fd >= 0) return regular_or_close(fd, st);
            if (errno == ENOSYS) {
                g_no_openat2 = true;
                return -1;
            }
            // A link on the way (or a missing file): the handle's road below tells.
        }
        // The handle must still be the folder at that path: a root renamed away and made again
        // under its old name is the new folder, as the canonical judgement would find.
        struct stat now {};
        if (::stat(h.prefix.c_str(), &now) != 0 || now.st_dev != h.dev || now.st_ino != h.ino) {
            g_handles_stale = true;
            return -1;
        }
        // Held beneath the root and on its mount, no link can lead to a device (one inside a shop
        // folder takes root to make); what is not a regular file is left to the canonical road,
        // which refuses it.
        const int fd = openat2_resolving(h.fd, path.c_str() + h.prefix.size(),
                                         RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV);
        if (fd < 0) {
            if (errno == ENOSYS) {
                g_no_openat2 = true;
                return -1;
            }
            continue;
        }
        return regular_or_close(fd, st);
    }
    return -1;
}

bool is_served(const fs::path& path) {
    std::error_code ec;
    fs::path canon = fs::canonical(path, ec);
    return !ec && is_served_canonical(canon);
}

}  // namespace praven::bridge
