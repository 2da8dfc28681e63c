// praven-cloud: the local stand-in of the cloud service.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "service/app.hpp"

namespace {

// Turns the command line into a Config and runs one App until SIGINT or SIGTERM arrives. main
// blocks those signals before it creates the App, then starts it, sleeps in sigwait, and calls
// stop and wait in that order. The exit code is 0 after help or a normal stop, 1 when the App
// throws, and 2 for a bad command line.
const char* kHelp = R"(praven-cloud — local stand-in of the cloud service (REST under /api/v1, task and payment channels)

Usage: praven-cloud [options]

  --port N              port on 127.0.0.1 (default 47600; 0 = any free port)
  --data-dir DIR        data folder (default $XDG_DATA_HOME/praven-cloud, else ~/.local/share/praven-cloud)
  --web-root DIR        serve the web build at / with the client-side route fallback (browser mode)
  --task-delay-ms N     time a task spends queued and running (default 1500; 0 for tests)
  --enable-test-control turn on the fault-injection and control endpoints under /__control/
  --quiet               no request log lines
  --help                this text

Environment: PRAVEN_ADMIN_PASSWORD sets the administrator's password at the first start
(user "admin"); without it a password is generated and printed once.
)";

// An empty variable counts as unset. Without either variable the folder is relative to the working
// directory, so it depends on where the program is started.
cloud::fs::path default_data_dir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return cloud::fs::path(x) / "praven-cloud";
    if (const char* h = std::getenv("HOME"); h && *h) return cloud::fs::path(h) / ".local/share/praven-cloud";
    return cloud::fs::path("praven-cloud-data");
}

int usage_error(const std::string& msg) {
    std::cerr << "praven-cloud: " << msg << "\n(see --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    cloud::Config cfg;
    cfg.data_dir = default_data_dir();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances i past the value so that the loop does not read it as an option. It returns
        // false only at the end of the line; a following "--quiet" would be taken as the value.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        try {
            if (a == "--help" || a == "-h") {
                std::cout << kHelp;
                return 0;
            } else if (a == "--port") {
                if (!value(v)) return usage_error("--port needs a number");
                int p = std::stoi(v);
                // Checked before the cast, since 65536 would wrap to 0 and silently mean any free
                // port.
                if (p < 0 || p > 65535) return usage_error("--port out of range");
                cfg.port = static_cast<std::uint16_t>(p);
            } else if (a == "--data-dir") {
                if (!value(v)) return usage_error("--data-dir needs a folder");
                cfg.data_dir = v;
            } else if (a == "--web-root") {
                if (!value(v)) return usage_error("--web-root needs a folder");
                cfg.web_root = cloud::fs::path(v);
            } else if (a == "--task-delay-ms") {
                if (!value(v)) return usage_error("--task-delay-ms needs a number");
                // Negative delays become 0 instead of an error.
                cfg.task_delay_ms = std::max(0, std::stoi(v));
            } else if (a == "--enable-test-control") {
                cfg.test_control = true;
            } else if (a == "--quiet") {
                cfg.quiet = true;
            } else {
                return usage_error("unknown option " + a);
            }
        } catch (const std::exception&) {
            // std::stoi throws on text that is not a number or does not fit an int; both end here.
            return usage_error("bad value for " + a);
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before the App exists: threads inherit the mask of the thread that creates them,
    // so a later block could let a signal end the process in a worker thread instead of reaching
    // sigwait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed then returns an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        cloud::App app(cfg);
        auto port = app.start();
        // Prints the port that start() returned, which with --port 0 is the only way to learn it
        // here.
        std::cerr << "praven-cloud listening on http://127.0.0.1:" << port << std::endl;
        int sig = 0;
        sigwait(&signals, &sig);
        app.log("stopping");
        app.stop();
        app.wait();
    } catch (const std::exception& e) {
        std::cerr << "praven-cloud: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
