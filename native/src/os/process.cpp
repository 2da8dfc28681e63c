#include "os/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bridge/text_util.hpp"

extern char** environ;

namespace praven::os {

namespace {

bool is_executable_file(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// A name with a '/' is used as given (the start itself reports what is wrong with it); a bare name
// is looked up on PATH here, so a missing program is reported before anything is started.
std::optional<std::string> resolve(const std::string& prog) {
    if (prog.empty()) return std::nullopt;
    if (prog.find('/') != std::string::npos) return prog;
    return find_on_path(prog);
}

// The error numbers in the host's own Chinese words, as every other message the seller reads.
std::string start_error(const std::string& prog, int err) { return prog + ": " + bridge::os_error_text(err); }

void close_pair(int fds[2]) {
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) ::close(fds[i]), fds[i] = -1;
}

}  // namespace

std::optional<std::string> find_on_path(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (is_executable_file(candidate)) {
            std::error_code ec;
            auto abs = std::filesystem::absolute(candidate, ec);
            return ec ? candidate : abs.string();
        }
        start = end + 1;
    }
    return std::nullopt;
}

ProcessOutput run_capture(const std::vector<std::string>& argv) { return run_capture(argv, nullptr); }

ProcessOutput run_capture(const std::vector<std::string>& argv, const OutputSink& on_out) {
    ProcessOutput res;
    if (argv.empty()) {
        res.err = "未指定要启动的程序";
        return res;
    }
    auto prog = resolve(argv[0]);
    if (!prog) {
        res.err = start_error(argv[0], ENOENT);
        return res;
    }

    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        res.err = "无法创建进程管道: " + bridge::os_error_text(errno);
        close_pair(out_pipe);
        close_pair(err_pipe);
        return res;
    }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard input is /dev/null: a child waiting for input (ffmpeg asking to overwrite) must not
    // hang on ours.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    // The child gets its three streams and nothing else of ours (sockets, files, pipes).
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &def);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    auto args = c_argv(argv);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, prog->c_str(), &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(out_pipe[1]);
    out_pipe[1] = -1;
    ::close(err_pipe[1]);
    err_pipe[1] = -1;
    if (rc != 0) {
        res.err = start_error(argv[0], rc);
        close_pair(out_pipe);
        close_pair(err_pipe);
        return res;
    }
    res.started = true;

    // Read both streams together so that neither pipe fills up and blocks the child.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&res.out, &res.err};
    int open_count = 2;
    char buf[65536];
    while (open_count > 0) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                if (i == 0 && on_out) on_out(std::string_view(buf, static_cast<std::size_t>(got)));
                else sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            res.exit_code = -1;
            return res;
        }
    }
    res.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return res;
}

bool spawn_detached(const std::vector<std::string>& argv, std::string* why) {
    if (argv.empty()) {
        if (why) *why = "未指定要启动的程序";
        return false;
    }
    auto prog = resolve(argv[0]);
    if (!prog) {
        if (why) *why = start_error(argv[0], ENOENT);
        return false;
    }
    // A status pipe closed on exec tells whether the grandchild really started.
    int status_pipe[2];
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
        if (why) *why = "无法创建进程管道: " + bridge::os_error_text(errno);
        return false;
    }
    auto args = c_argv(argv);
    const char* path = prog->c_str();
    pid_t child = ::fork();
    if (child < 0) {
        if (why) *why = "无法创建子进程: " + bridge::os_error_text(errno);
        ::close(status_pipe[0]);
        ::close(status_pipe[1]);
        return false;
    }
    if (child == 0) {
        // Intermediate child: new session, start the program, exit at once so the program is
        // re-parented to init and reaped there.
        ::close(status_pipe[0]);
        ::setsid();
        pid_t grand = ::fork();
        if (grand < 0) {
            int e = errno;
            (void)!::write(status_pipe[1], &e, sizeof e);
            ::_exit(127);
        }
        if (grand == 0) {
            int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, 0);
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
                if (devnull > 2) ::close(devnull);
            }
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // A program that keeps running after we quit (a browser) must hold none of our
            // descriptors, the file server's socket least of all; the status pipe closes on
            // exec anyway.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            ::execve(path, args.data(), environ);
            int e = errno;
            (void)!::write(status_pipe[1], &e, sizeof e);
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(status_pipe[1]);
    int st = 0;
    while (::waitpid(child, &st, 0) < 0 && errno == EINTR) {
    }
    int child_errno = 0;
    ssize_t got;
    do {
        got = ::read(status_pipe[0], &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    ::close(status_pipe[0]);
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
        if (why) *why = start_error(argv[0], child_errno);
        return false;
    }
    return true;
}

}  // namespace praven::os
