// Desktop host benchmarks, each against a baseline measured in the same run:
//  1. cold start to the first paint of the packaged page (the real start-up path: guard, start-up
//     thread, context, kit, setup hook with file server and tray) against an empty WebKitGTK window
//     loading an empty document; every sample is a fresh process.
//  2. the round trip of `app_version` from the page (fetch over the ipc scheme, dispatcher, reply)
//     against `dispatch_invoke` called in-process.
// Needs a display (run it under xvfb-run). Usage: bench_host [samples]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/startup.hpp"
#include "bridge/dispatch.hpp"

extern const praven::kit::PackTable praven_web_files;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Waits for two animation frames after the load, i.e. until the first frame has been produced.
const char* kAfterPaint = "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;";

void after_paint(WebKitWebView* view, void (*then)(gpointer), gpointer data) {
    struct Ctx {
        void (*then)(gpointer);
        gpointer data;
    };
    webkit_web_view_call_async_javascript_function(
        view, kAfterPaint, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* src, GAsyncResult* res, gpointer p) {
            auto* c = static_cast<Ctx*>(p);
            JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
            if (v) g_object_unref(v);
            c->then(c->data);
            delete c;
        },
        new Ctx{then, data});
}

int child_empty() {
    gtk_init(nullptr, nullptr);
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(win), 1280, 800);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(win), view);
    gtk_widget_show_all(win);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent ev, gpointer) {
                         if (ev != WEBKIT_LOAD_FINISHED) return;
                         after_paint(v, [](gpointer) {
                             std::printf("painted\n");
                             std::fflush(stdout);
                             gtk_main_quit();
                         }, nullptr);
                     }),
                     nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>", "about:blank");
    gtk_main();
    return 0;
}

int child_host(bool round_trip) {
    bool once = false;
    auto opts = praven::kit::options_from_environment();
    return praven::app::run_app(praven_web_files, opts, [&](praven::kit::WebHost& h) {
        if (once) return;
        once = true;
        static praven::kit::WebHost* host;
        static bool rt;
        host = &h;
        rt = round_trip;
        after_paint(h.web_view(), [](gpointer) {
            if (!rt) {
                std::printf("painted\n");
                std::fflush(stdout);
                host->quit(0);
                return;
            }
            // Page side: N sequential calls, timed in the page.
            const char* js =
                "const n = 2000; for (let i = 0; i < 50; i++) await window.__PRAVEN_HOST__.invoke('app_version');"
                "const t0 = performance.now();"
                "for (let i = 0; i < n; i++) { const v = await window.__PRAVEN_HOST__.invoke('app_version');"
                "  if (v !== '0.1.0') throw new Error('bad answer ' + v); }"
                "return (performance.now() - t0) * 1000 / n;";
            webkit_web_view_call_async_javascript_function(
                host->web_view(), js, -1, nullptr, nullptr, nullptr, nullptr,
                [](GObject* src, GAsyncResult* res, gpointer) {
                    GError* err = nullptr;
                    JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &err);
                    if (v) {
                        std::printf("roundtrip_us %.3f\n", jsc_value_to_double(v));
                        g_object_unref(v);
                    } else {
                        std::printf("error %s\n", err ? err->message : "?");
                        g_clear_error(&err);
                    }
                    std::fflush(stdout);
                    host->quit(0);
                },
                nullptr);
        }, nullptr);
    });
}

struct Sample {
    double ms = -1;
    std::string out;
};

// Runs this program in a child mode with a private environment; the time until it printed its line.
Sample spawn_child(const std::string& self, const std::string& mode, const fs::path& dir) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        fs::create_directories(dir / "run");
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/praven-bench-bus", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        execl(self.c_str(), self.c_str(), mode.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    Sample s;
    char buf[256];
    std::string line;
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) {
        line.append(buf, static_cast<size_t>(n));
        if (line.find('\n') != std::string::npos && s.ms < 0) s.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    s.out = line;
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The in-process baseline: the dispatcher with a host that is never called.
struct NullHost : praven::HostServices {
    void quit(int) override {}
    void toggle_devtools() override {}
    std::optional<std::string> pick_folder() override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "child-empty") return child_empty();
    if (argc >= 2 && std::string(argv[1]) == "child-host") return child_host(false);
    if (argc >= 2 && std::string(argv[1]) == "child-roundtrip") return child_host(true);
    if (!std::getenv("DISPLAY")) {
        std::cerr << "bench_host needs a display: run it under xvfb-run -a\n";
        return 2;
    }
    int samples = argc >= 2 ? std::max(3, std::atoi(argv[1])) : 9;
    std::string self = fs::canonical("/proc/self/exe").string();
    std::string tmpl = (fs::temp_directory_path() / "praven-bench-XXXXXX").string();
    fs::path base = mkdtemp(tmpl.data());

    // Warm the file cache for both, so "cold" means a fresh process, not a cold disk.
    spawn_child(self, "child-empty", base / "warm-empty");
    spawn_child(self, "child-host", base / "warm-host");
    std::vector<double> empty, host;
    for (int i = 0; i < samples; ++i) {  // interleaved, so drift hits both alike
        auto e = spawn_child(self, "child-empty", base / ("e" + std::to_string(i)));
        auto h = spawn_child(self, "child-host", base / ("h" + std::to_string(i)));
        if (e.ms < 0 || h.out.find("painted") == std::string::npos) {
            std::cerr << "a sample failed: empty=[" << e.out << "] host=[" << h.out << "]\n";
            return 1;
        }
        empty.push_back(e.ms);
        host.push_back(h.ms);
    }
    double me = median(empty), mh = median(host);
    std::printf("cold start to first paint (median of %d fresh processes)\n", samples);
    std::printf("  empty WebKitGTK window      %8.1f ms\n", me);
    std::printf("  packaged page in the host   %8.1f ms\n", mh);
    std::printf("  ratio host / empty          %8.2f\n", mh / me);

    auto rt = spawn_child(self, "child-roundtrip", base / "rt");
    double page_us = -1;
    if (auto p = rt.out.find("roundtrip_us "); p != std::string::npos) page_us = std::atof(rt.out.c_str() + p + 13);
    if (page_us <= 0) {
        std::cerr << "round trip failed: " << rt.out << "\n";
        return 1;
    }
    NullHost nh;
    const int n = 200000;
    auto t0 = Clock::now();
    size_t sink = 0;
    for (int i = 0; i < n; ++i) sink += praven::bridge::dispatch_invoke("app_version", "{}", nh).body.size();
    double inproc_us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / n;
    std::printf("app_version round trip (%zu)\n", sink / n);
    std::printf("  dispatch_invoke in-process  %8.3f us\n", inproc_us);
    std::printf("  from the page (ipc scheme)  %8.3f us\n", page_us);
    std::printf("  ratio page / in-process     %8.1f\n", page_us / inproc_us);
    fs::remove_all(base);
    return 0;
}
