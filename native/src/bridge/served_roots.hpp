#pragma once
// The process-wide set of folders whose files the loopback file server and the local-file scheme
// may serve. Filled by the dispatcher from the folders that commands name; it only grows.
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace praven::bridge {

void add_served_root(const std::filesystem::path& folder);
// Copy of the set, in the order the folders were added.
std::vector<std::filesystem::path> served_roots();
// True when `path` (made canonical) lies in or at one of the canonical served roots.
bool is_served(const std::filesystem::path& path);
// The same for a path that is canonical already.
bool is_served_canonical(const std::filesystem::path& canonical);

// The quick road of the file server: the regular file `path` names, opened for reading (closed on
// exec, without waiting on a pipe), when the path begins with a served root's canonical form and
// either is a plain path with no link on the way (then it is its own canonical form) or resolves
// beneath that folder without leaving it (no "..", link or mount out of it, and no /proc link).
// -1 when this road cannot tell; the caller then judges by the canonical path, so this road only
// ever answers files the canonical judgement serves too. `st` is the file's status.
int open_beneath_served_root(const std::string& path, struct stat& st);

// The port the file server is bound to; 0 until it is bound.
extern std::atomic<std::uint16_t> file_server_port;

}  // namespace praven::bridge
