#pragma once
// The single-copy guard that runs before anything else at start: a pid file in a per-user folder
// names the last instance that started. A start stops only when that pid is alive and is this very
// program; a stale file, a reused pid, or anything odd about the file lets the start go on.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace praven::os {

inline constexpr const char* kPidFileName = "ambercove-praven.pid";

// Trimmed decimal text with an optional leading "+", at most 4294967295.
std::optional<std::uint32_t> parse_pid(std::string_view text);

// $XDG_RUNTIME_DIR, else "praven-<uid>" in the temp folder (created 0700; used only when it is a
// real folder owned by us). nullopt when no such folder can be had.
std::optional<std::filesystem::path> pid_folder();

// Whether `pid` is a live process running the same executable file as this process.
bool is_this_program(std::uint32_t pid);

enum class GuardResult { Proceed, AlreadyRunning };

// Reads and then rewrites "<folder>/ambercove-praven.pid". The file is opened without following
// links and must be a regular file owned by us; otherwise it counts as no pid and is not written.
GuardResult pid_file_guard(const std::filesystem::path& folder);

}  // namespace praven::os
