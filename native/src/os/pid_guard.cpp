/*
 * Decides whether another copy of this program is running, by means of a pid file. pid_folder
 * yields a per-user folder for it; pid_file_guard reads the file, and parse_pid and
 * is_this_program judge its content. Without a live match the guard writes its own pid through the
 * descriptor it has checked, for the next start to find.
 */
#include "os/pid_guard.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace praven::os {

namespace fs = std::filesystem;

std::optional<std::uint32_t> parse_pid(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so v is at most 4294967295 before the next step and v * 10 + 9
        // fits in 64 bits; 4294967296 is refused at its last digit.
        if (v > 0xffffffffull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

std::optional<fs::path> pid_folder() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) return fs::path(xdg);
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    fs::path dir = tmp / ("praven-" + std::to_string(::getuid()));
    // An existing entry is accepted here, so the checks below decide. lstat does not follow links,
    // so a link at this name fails S_ISDIR.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return std::nullopt;
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return std::nullopt;
    return dir;
}

bool is_this_program(std::uint32_t pid) {
    if (pid == 0) return false;
    std::string proc = "/proc/" + std::to_string(pid);
    struct stat other {}, self {};
    if (::stat((proc + "/exe").c_str(), &other) != 0) return false;
    if (::stat("/proc/self/exe", &self) != 0) return false;
    // Device and inode together identify the executable, so the same file started through another
    // path still matches, while a reused pid of another program does not.
    return other.st_dev == self.st_dev && other.st_ino == self.st_ino;
}

namespace {

// A descriptor that closes itself.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool owned_regular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

GuardResult pid_file_guard(const fs::path& folder) {
    const fs::path file = folder / kPidFileName;
    Fd f;
    f.fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    // A link, a fifo or someone else's file: treat as no pid and leave it alone.
    if (f.fd < 0 || !owned_regular(f.fd)) return GuardResult::Proceed;

    std::string text;
    char buf[256];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > 4096) break;  // no pid is this long; stop reading junk
    }
    // A stale file can hold the very number this process has now been given; without the last test
    // it would take itself for another copy.
    if (auto pid = parse_pid(text); pid && is_this_program(*pid) && *pid != static_cast<std::uint32_t>(::getpid()))
        return GuardResult::AlreadyRunning;

    std::string mine = std::to_string(::getpid());
    // Emptied first, since writing 678 over 12345 would leave 67845.
    if (::ftruncate(f.fd, 0) == 0 && ::lseek(f.fd, 0, SEEK_SET) == 0) {
        ssize_t w = ::write(f.fd, mine.data(), mine.size());
        (void)w;  // a failed write only weakens the guard for the next start
    }
    return GuardResult::Proceed;
}

}  // namespace praven::os
