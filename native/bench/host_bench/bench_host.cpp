// Desktop host benchmarks, each against a baseline measured in the same run:
//  1. cold start to the first paint of the packaged page (the real start-up path: guard, start-up
//     thread, context, kit, setup hook with file server and tray) against an empty WebKitGTK window
//     loading an empty document; every sample is a fresh process.
//  2. the round trip of `app_version` from the page (fetch over the ipc scheme, dispatcher, reply)
//     against `dispatch_invoke` called in-process.
//  3. save_file of 10 MiB, and 20 images of 3 MB sent together, from the page against the host
//     writing the same bytes itself, alternating round by round in one process.
//  4. a 20 MiB clip stored the way the studio's saver stores a result (the page fetches the address,
//     then hands the bytes to save_file) against `download_file` of the same address in the host.
// Needs a display (run it under xvfb-run). Usage: bench_host [samples] [cold]; with `cold` only the
// first benchmark runs (for alternating runs of two builds).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <regex>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "app/startup.hpp"
#include "bridge/dispatch.hpp"
#include "bridge/fs_util.hpp"
#include "kit/packaged_files.hpp"

#include <boost/json.hpp>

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

// The same bytes as the page's (the page runs the same generator from the same seed, the 10 MiB
// first, then the 20 images).
struct BenchBytes {
    std::string big;
    std::vector<std::string> images;
};

const BenchBytes& bench_bytes() {
    static const BenchBytes b = [] {
        BenchBytes out;
        std::uint32_t x = 2463534242u;
        auto fill = [&](std::string& s) {
            for (auto& c : s) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                c = static_cast<char>(x & 0xFF);
            }
        };
        out.big.assign(10 * 1024 * 1024, '\0');
        fill(out.big);
        out.images.assign(20, std::string(3 * 1000 * 1000, '\0'));
        for (auto& img : out.images) fill(img);
        return out;
    }();
    return b;
}

// The page's saves against the host's own write of the same bytes, alternating round by round in
// one process, each after a sync, so both meet the disk in the same state (a write that lands
// while earlier data is still being written back can take several times as long, which made two
// measurements taken at different moments disagree). The page times its own call and answers
// with the path of one saved file; the host writes its copies beside it, each road replacing its
// own files of the round before. A few rounds warm up first and are not counted. Two kinds run one
// after the other: save_file of 10 MiB, then 20 images of 3 MB sent together as a batch save
// sends them.
struct SaveRounds {
    static constexpr int kWarmUp = 3;  // the first writes of a run are slow on both roads
    static constexpr int kRounds = kWarmUp + 11;
    struct Kind {
        const char* label;
        std::string js;
        // The host's own write of the same bytes into the folder of the page's files.
        bool (*direct)(const fs::path& folder);
        std::vector<double> page, direct_ms;
    };
    static inline praven::kit::WebHost* host = nullptr;
    static inline std::vector<Kind> kinds;
    static inline size_t current = 0;
    static inline std::string report;

    static void start(praven::kit::WebHost* h) {
        host = h;
        const std::string shop =
            boost::json::serialize(boost::json::string(std::string(std::getenv("HOME")) + "/shop"));
        const std::string req = "{ req: { root_path: " + shop + ", category: 'works', file_name: ";
        kinds.push_back({"save10",
                         "const s = performance.now();"
                         "const path = await window.__PRAVEN_HOST__.invoke('save_file', " + req +
                             "'big.bin' } }, window.__benchBytes);"
                             "return (performance.now() - s) + ' ' + path;",
                         [](const fs::path& folder) {
                             const auto& b = bench_bytes().big;
                             return bool(praven::bridge::replace_file_atomically(folder / "direct.bin", b.data(), b.size()));
                         },
                         {}, {}});
        kinds.push_back({"batch20",
                         "const H = window.__PRAVEN_HOST__; const s = performance.now();"
                         "const paths = await Promise.all(window.__benchImages.map((b, k) => H.invoke('save_file', " +
                             req + "'img' + k + '.png' } }, b)));"
                                   "return (performance.now() - s) + ' ' + paths[0];",
                         [](const fs::path& folder) {
                             const auto& images = bench_bytes().images;
                             for (size_t k = 0; k < images.size(); ++k)
                                 if (!praven::bridge::replace_file_atomically(folder / ("direct-img" + std::to_string(k) + ".png"),
                                                                              images[k].data(), images[k].size()))
                                     return false;
                             return true;
                         },
                         {}, {}});
        bench_bytes();  // made before the first round is timed
        round();
    }

    static void fail(const std::string& what) {
        std::printf("error %s\n", what.c_str());
        std::fflush(stdout);
        host->quit(0);
    }

    static void round() {
        ::sync();
        webkit_web_view_call_async_javascript_function(
            host->web_view(), kinds[current].js.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* src, GAsyncResult* res, gpointer) {
                GError* err = nullptr;
                JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &err);
                if (!v) {
                    const std::string what = err ? err->message : "?";
                    g_clear_error(&err);
                    return fail(what);
                }
                Kind& kind = kinds[current];
                // The page's time, then a saved file's path (save_file's answer); the host's own
                // copies go beside it.
                char* answer = jsc_value_to_string(v);
                char* rest = nullptr;
                double ms = std::strtod(answer, &rest);
                const fs::path folder = fs::path(rest && *rest == ' ' ? rest + 1 : "").parent_path();
                g_free(answer);
                g_object_unref(v);
                kind.page.push_back(ms);
                ::sync();
                auto w0 = Clock::now();
                if (!kind.direct(folder)) return fail(std::string("the in-process write of ") + kind.label + " failed");
                kind.direct_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - w0).count());
                if (kind.page.size() < kRounds) return round();
                std::string line = kind.label;
                for (auto* list : {&kind.page, &kind.direct_ms})
                    for (size_t i = kWarmUp; i < list->size(); ++i) line += " " + std::to_string((*list)[i]);
                report += line + "\n";
                if (++current < kinds.size()) return round();
                std::printf("%s", report.c_str());
                std::fflush(stdout);
                host->quit(0);
            },
            nullptr);
    }
};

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
            // Page side: N sequential calls, timed in the page; then the bytes of the save rounds
            // made, and the same saves through the ipc scheme's body. The save rounds themselves
            // (by the bridge's byte road, `byteRoad`) follow, driven by the host side.
            static std::string js;
            js = "const H = window.__PRAVEN_HOST__;"
                 "const n = 2000; for (let i = 0; i < 50; i++) await H.invoke('app_version');"
                 "const t0 = performance.now();"
                 "for (let i = 0; i < n; i++) { const v = await H.invoke('app_version');"
                 "  if (v !== '0.1.0') throw new Error('bad answer ' + v); }"
                 "const rt = (performance.now() - t0) * 1000 / n;"
                 "const bytes = new Uint8Array(10 * 1024 * 1024); let x = 2463534242;"
                 "for (let i = 0; i < bytes.length; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; bytes[i] = x & 255; }"
                 // Kept for the interleaved 10 MiB rounds the host side drives afterwards.
                 "window.__benchBytes = bytes;"
                 // 20 images of 3 MB, for the batch rounds (sent together as batchSaveImages sends
                 // them once their names are chosen).
                 "const images = []; for (let k = 0; k < 20; k++) { const b = new Uint8Array(3 * 1000 * 1000);"
                 "  for (let i = 0; i < b.length; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; b[i] = x & 255; }"
                 "  images.push(b); }"
                 "window.__benchImages = images;"
                 // The same two through the ipc scheme's binary body (the road without the module), for
                 // a ratio of the two roads in one run.
                 "const viaScheme = (name, b) => fetch('ipc://localhost/cmd/save_file', { method: 'POST', body: b,"
                 "  headers: { 'Content-Type': 'application/octet-stream', 'X-Praven-Args': encodeURIComponent("
                 "  JSON.stringify({ req: { root_path: " +
                 boost::json::serialize(boost::json::string(std::string(std::getenv("HOME")) + "/shop")) +
                 ", category: 'works', file_name: name } })) } }).then(r => r.text());"
                 "let bestScheme = 1e300, batchScheme = 1e300;"
                 "for (let i = 0; i < 5; i++) { const s = performance.now(); await viaScheme('big.bin', bytes);"
                 "  bestScheme = Math.min(bestScheme, performance.now() - s); }"
                 "for (let r = 0; r < 3; r++) { const s = performance.now();"
                 "  await Promise.all(images.map((b, k) => viaScheme('img' + k + '.png', b)));"
                 "  batchScheme = Math.min(batchScheme, performance.now() - s); }"
                 "return rt + ' ' + bestScheme + ' ' + batchScheme + ' ' + H.byteRoad;";
            webkit_web_view_call_async_javascript_function(
                host->web_view(), js.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                [](GObject* src, GAsyncResult* res, gpointer) {
                    GError* err = nullptr;
                    JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &err);
                    if (v) {
                        char* text = jsc_value_to_string(v);
                        std::printf("roundtrip_us %s\n", text);
                        g_free(text);
                        g_object_unref(v);
                    } else {
                        std::printf("error %s\n", err ? err->message : "?");
                        g_clear_error(&err);
                        std::fflush(stdout);
                        host->quit(0);
                        return;
                    }
                    std::fflush(stdout);
                    SaveRounds::start(host);
                },
                nullptr);
        }, nullptr);
    });
}

// Runs `js` in the loaded page of a real host and prints "result <its text answer>".
int child_script(const std::string& script) {
    static std::string js;
    js = script;
    bool once = false;
    auto opts = praven::kit::options_from_environment();
    return praven::app::run_app(praven_web_files, opts, [&](praven::kit::WebHost& h) {
        if (once) return;
        once = true;
        static praven::kit::WebHost* host;
        host = &h;
        after_paint(h.web_view(), [](gpointer) {
            webkit_web_view_call_async_javascript_function(
                host->web_view(), js.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                [](GObject* src, GAsyncResult* res, gpointer) {
                    GError* err = nullptr;
                    JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &err);
                    if (v) {
                        char* text = jsc_value_to_string(v);
                        std::printf("result %s\n", text);
                        g_free(text);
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

// Window responsiveness: the gaps between the page's animation frames while idle, then while
// compose_final_video of 6 shots (made here with ffmpeg) runs from the page.
int child_compose() {
    const std::string shop = std::string(std::getenv("HOME")) + "/shop";
    std::string shots = "[";
    for (int i = 1; i <= 6; ++i) {
        const std::string clip = shop + "/clips/shot" + std::to_string(i) + ".mp4";
        fs::create_directories(shop + "/clips");
        const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=25:duration=2 -f lavfi -i "
                                "sine=frequency=440:duration=2 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '" +
                                clip + "'";
        if (std::system(cmd.c_str()) != 0) return 3;
        shots += std::string(i > 1 ? "," : "") + "{\"index\":" + std::to_string(i) + ",\"video_path\":" +
                 boost::json::serialize(boost::json::string(clip)) + "}";
    }
    shots += "]";
    return child_script(
        "const frames = [];"
        "let on = true; const tick = (t) => { frames.push(t); document.body.style.background = 'hsl(' + (frames.length % 360) + ',60%,50%)';"
        "  if (on) requestAnimationFrame(tick); };"
        "requestAnimationFrame(tick);"
        "await new Promise((r) => setTimeout(r, 500)); frames.length = 0;"
        "await new Promise((r) => setTimeout(r, 2000));"
        "const idle = frames.splice(0);"
        "const r = await window.__PRAVEN_HOST__.invoke('compose_final_video', { req: { root_path: " +
        boost::json::serialize(boost::json::string(shop)) + ", output_file_name: 'bench', shots: " + shots + " } });"
        "on = false; const busy = frames.splice(0);"
        "const stat = (f) => { const g = f.slice(1).map((t, i) => t - f[i]).sort((a, b) => a - b);"
        "  return [g[Math.floor(g.length * 0.99)] || 0, g[g.length - 1] || 0, f.length]; };"
        "return [...stat(idle), ...stat(busy), r.input_count].join(' ');");
}

constexpr std::size_t kClipBytes = 20 * 1024 * 1024;
constexpr const char* kClipName = "clip-source.mp4";

// Both roads read the clip from the host's local file server, the address the studio gets for a
// saved or dropped file; best of 5 each, interleaved.
int child_clip() {
    const std::string shop = std::string(std::getenv("HOME")) + "/shop";
    const std::string root = boost::json::serialize(boost::json::string(shop));
    return child_script(
        "const H = window.__PRAVEN_HOST__; const root = " + root + ";"
        "await H.invoke('file_exists', { root_path: root, category: 'works', file_name: 'x' });"
        "const port = await H.invoke('get_file_server_port');"
        "const url = 'http://127.0.0.1:' + port + '/' + encodeURIComponent(root + '/" + kClipName + "');"
        "const category = 'gallery/mass-banchengpin';"
        "let page = 1e300, host = 1e300;"
        "for (let i = 0; i < 5; i++) {"
        "  let s = performance.now();"
        "  const res = await fetch(url); if (!res.ok) throw new Error('HTTP ' + res.status);"
        "  const bytes = new Uint8Array(await res.arrayBuffer());"
        "  if (bytes.length !== " + std::to_string(kClipBytes) + ") throw new Error('short read ' + bytes.length);"
        "  const name = 'clip-' + i + '.mp4';"
        "  if (await H.invoke('file_exists', { root_path: root, category, file_name: name })) throw new Error('taken ' + name);"
        "  await H.invoke('save_file', { req: { root_path: root, category, file_name: name } }, bytes);"
        "  page = Math.min(page, performance.now() - s);"
        "  s = performance.now();"
        "  await H.invoke('download_file', { url });"
        "  host = Math.min(host, performance.now() - s); }"
        "return page + ' ' + host;");
}

// How many files of exactly `size` bytes lie under `dir`.
int files_of_size(const fs::path& dir, std::uintmax_t size) {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && it->file_size(ec) == size) ++n;
    return n;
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

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One kind of the save rounds the host child printed: "<label> <page ms...> <in-process ms...>".
struct SaveFigures {
    std::vector<double> page, direct;
    double page_best() const { return *std::min_element(page.begin(), page.end()); }
    double direct_best() const { return *std::min_element(direct.begin(), direct.end()); }
    double page_median() const { return median(page); }
    double direct_median() const { return median(direct); }
    void print_rounds() const {
        std::printf("  rounds, page / in-process  ");
        for (size_t i = 0; i < page.size(); ++i) std::printf(" %.1f/%.1f", page[i], direct[i]);
        std::printf("\n");
    }
};

SaveFigures save_figures(const std::string& out, const std::string& label) {
    SaveFigures f;
    const auto p = out.find(label + " ");
    if (p == std::string::npos) return f;
    std::vector<double> all;
    const char* at = out.c_str() + p + label.size();
    char* end = nullptr;
    for (double d = std::strtod(at, &end); end != at; d = std::strtod(at, &end)) {
        all.push_back(d);
        at = end;
    }
    if (all.size() % 2) return f;
    f.page.assign(all.begin(), all.begin() + static_cast<long>(all.size() / 2));
    f.direct.assign(all.begin() + static_cast<long>(all.size() / 2), all.end());
    return f;
}

// What the first paint loads from the packaged files: the start page's module script with every
// chunk it imports statically (transitively; dynamic imports load later), its stylesheets and the
// style sheets written into the page itself.
struct FirstBundle {
    std::size_t js_bytes = 0, css_bytes = 0, inline_css_bytes = 0;
    int js_files = 0;
    bool ok = false;
};

FirstBundle first_bundle(const praven::kit::PackTable& table) {
    FirstBundle fb;
    auto read = [&](const std::string& key) -> std::optional<std::string> {
        const auto* e = praven::kit::find_packed(table, key);
        return e ? praven::kit::unpack(*e) : std::nullopt;
    };
    auto page = read("/index.html");
    if (!page) return fb;
    std::smatch m;
    const std::regex script(R"re(<script type="module"[^>]*\ssrc="([^"]+)")re");
    if (!std::regex_search(*page, m, script)) return fb;
    // Static imports and re-exports of a built chunk: `import"./x.js"`, `from"./x.js"`; a dynamic
    // `import("./x.js")` does not match.
    const std::regex static_import(R"re((?:\bfrom|\bimport)\s*"\./([^"]+\.js)")re");
    std::vector<std::string> todo{m[1].str()};
    std::set<std::string> seen;
    while (!todo.empty()) {
        std::string key = todo.back();
        todo.pop_back();
        if (!seen.insert(key).second) continue;
        auto code = read(key);
        if (!code) return fb;
        fb.js_bytes += code->size();
        ++fb.js_files;
        const std::string dir = key.substr(0, key.rfind('/') + 1);
        for (std::sregex_iterator it(code->begin(), code->end(), static_import), end; it != end; ++it)
            todo.push_back(dir + (*it)[1].str());
    }
    const std::regex sheet(R"re(<link rel="stylesheet"[^>]*\shref="([^"]+)")re");
    for (std::sregex_iterator it(page->begin(), page->end(), sheet), end; it != end; ++it) {
        auto css = read((*it)[1].str());
        if (!css) return fb;
        fb.css_bytes += css->size();
    }
    for (std::size_t at = page->find("<style"); at != std::string::npos; at = page->find("<style", at)) {
        const std::size_t open_end = page->find('>', at), close = page->find("</style>", at);
        if (open_end == std::string::npos || close == std::string::npos) return fb;
        fb.inline_css_bytes += close - open_end - 1;
        at = close;
    }
    fb.css_bytes += fb.inline_css_bytes;
    fb.ok = true;
    return fb;
}

// The in-process baseline: the dispatcher with a host that is never called.
struct NullHost : praven::HostServices {
    void quit(int) override {}
    void toggle_devtools() override {}
    std::optional<std::string> pick_folder() override { return std::nullopt; }
    void emit_event(const std::string&, const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "child-empty") return child_empty();
    if (argc >= 2 && std::string(argv[1]) == "child-host") return child_host(false);
    if (argc >= 2 && std::string(argv[1]) == "child-roundtrip") return child_host(true);
    if (argc >= 2 && std::string(argv[1]) == "child-compose") return child_compose();
    if (argc >= 2 && std::string(argv[1]) == "child-clip") return child_clip();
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
    if (const FirstBundle fb = first_bundle(praven_web_files); fb.ok)
        std::printf("  first bundle                %8.1f kB script in %d files, %.1f kB style (%.1f kB of it in the page)\n",
                    fb.js_bytes / 1000.0, fb.js_files, fb.css_bytes / 1000.0, fb.inline_css_bytes / 1000.0);
    else
        std::printf("  first bundle                unreadable (start page or a chunk missing)\n");
    if (argc >= 3 && std::string(argv[2]) == "cold") {
        fs::remove_all(base);
        return 0;
    }

    auto rt = spawn_child(self, "child-roundtrip", base / "rt");
    double page_us = -1;
    double scheme_save_ms = -1, scheme_batch_ms = -1;
    std::string byte_road = "?";
    if (auto p = rt.out.find("roundtrip_us "); p != std::string::npos) {
        char* end = nullptr;
        page_us = std::strtod(rt.out.c_str() + p + 13, &end);
        scheme_save_ms = std::strtod(end, &end);
        scheme_batch_ms = std::strtod(end, &end);
        char road[32] = {0};
        if (std::sscanf(end, " %31s", road) == 1) byte_road = road;
    }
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

    // Frames of the page while a film composes, against the same page idle.
    auto composed = spawn_child(self, "child-compose", base / "compose");
    double idle_p99 = 0, idle_max = 0, idle_n = 0, busy_p99 = 0, busy_max = 0, busy_n = 0, shots = 0;
    if (auto p = composed.out.find("result "); p == std::string::npos ||
        std::sscanf(composed.out.c_str() + p + 7, "%lf %lf %lf %lf %lf %lf %lf", &idle_p99, &idle_max, &idle_n, &busy_p99,
                    &busy_max, &busy_n, &shots) != 7) {
        std::cerr << "compose run failed: " << composed.out << "\n";
        return 1;
    }
    std::printf("page animation frames, idle against compose_final_video of %.0f shots\n", shots);
    std::printf("  idle     p99 gap %6.1f ms, longest %6.1f ms (%.0f frames)\n", idle_p99, idle_max, idle_n);
    std::printf("  compose  p99 gap %6.1f ms, longest %6.1f ms (%.0f frames)\n", busy_p99, busy_max, busy_n);
    std::printf("  ratio compose / idle p99    %8.2f\n", busy_p99 / std::max(idle_p99, 0.001));

    // The rounds the host child ran: the page's saves and the host's own write of the same bytes
    // (as save_file writes, a whole-file replace, without the page and the channel), alternating.
    const SaveFigures save10 = save_figures(rt.out, "save10"), batch20 = save_figures(rt.out, "batch20");
    if (save10.page.empty() || batch20.page.empty()) {
        std::cerr << "the save rounds failed: " << rt.out << "\n";
        return 1;
    }
    fs::path works;
    for (auto& e : fs::recursive_directory_iterator(base / "rt" / "shop"))
        if (e.path().filename() == "direct.bin") works = e.path().parent_path();
    {
        // The page's files must hold exactly the bytes the host wrote itself.
        const BenchBytes& expected = bench_bytes();
        std::vector<std::tuple<std::string, std::string, const std::string*>> pairs{{"big.bin", "direct.bin", &expected.big}};
        for (size_t k = 0; k < expected.images.size(); ++k)
            pairs.emplace_back("img" + std::to_string(k) + ".png", "direct-img" + std::to_string(k) + ".png", &expected.images[k]);
        for (const auto& [page_name, direct_name, bytes] : pairs)
            if (read_file(works / page_name) != *bytes || read_file(works / direct_name) != *bytes) {
                std::cerr << "the page's " << page_name << " or the host's " << direct_name << " differs from the bytes sent\n";
                return 1;
            }
    }
    std::printf("save_file of 10 MiB (the page's bytes by %s; %zu alternating rounds, each after a sync)\n",
                byte_road.c_str(), save10.page.size());
    // The best of the rounds is the figure: now and then a 10 MiB write spends about 18 ms more in
    // the kernel (CPU time inside write(), not waiting), in the host's own write as in the web
    // process's, at random, so the median follows those draws more than the roads.
    std::printf("  written in-process          %8.1f ms best, %5.1f ms median\n", save10.direct_best(), save10.direct_median());
    std::printf("  from the page               %8.1f ms best, %5.1f ms median\n", save10.page_best(), save10.page_median());
    std::printf("  ratio page / in-process     %8.2f (medians %.2f)\n", save10.page_best() / save10.direct_best(),
                save10.page_median() / save10.direct_median());
    std::printf("  by the ipc scheme's body    %8.1f ms (ratio %.2f)\n", scheme_save_ms, scheme_save_ms / save10.direct_best());
    save10.print_rounds();

    // 20 images of 3 MB: a batch's worth of writes, so single slow writes even out within a round
    // and the median of the rounds is the figure.
    std::printf("20 images of 3 MB through save_file, sent together as a batch save sends them (%zu alternating rounds, "
                "each after a sync)\n",
                batch20.page.size());
    std::printf("  written in-process          %8.1f ms median, %5.1f ms best\n", batch20.direct_median(), batch20.direct_best());
    std::printf("  from the page               %8.1f ms median, %5.1f ms best\n", batch20.page_median(), batch20.page_best());
    std::printf("  ratio page / in-process     %8.2f (best %.2f)\n", batch20.page_median() / batch20.direct_median(),
                batch20.page_best() / batch20.direct_best());
    std::printf("  by the ipc scheme's body    %8.1f ms best of 3 (ratio %.2f to the in-process median)\n", scheme_batch_ms,
                scheme_batch_ms / batch20.direct_median());
    batch20.print_rounds();

    // A 20 MiB clip: the studio's saver from the page against download_file in the host.
    const fs::path clip_dir = base / "clip";
    fs::create_directories(clip_dir / "shop");
    // download_file writes into the Downloads folder: the private one of this run.
    fs::create_directories(clip_dir / "Downloads");
    setenv("XDG_CONFIG_HOME", (clip_dir / "config").c_str(), 1);
    {
        std::string clip(kClipBytes, '\0');
        std::uint32_t x = 88172645u;
        for (auto& c : clip) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = static_cast<char>(x & 0xFF);
        }
        std::ofstream(clip_dir / "shop" / kClipName, std::ios::binary).write(clip.data(), static_cast<std::streamsize>(clip.size()));
    }
    auto clip_run = spawn_child(self, "child-clip", clip_dir);
    double saver_ms = -1, download_ms = -1;
    if (auto p = clip_run.out.find("result "); p == std::string::npos ||
        std::sscanf(clip_run.out.c_str() + p + 7, "%lf %lf", &saver_ms, &download_ms) != 2) {
        std::cerr << "clip run failed: " << clip_run.out << "\n";
        return 1;
    }
    // Every copy of either road must be whole: the source, five saved by the page, five downloaded.
    if (int whole = files_of_size(clip_dir, kClipBytes); whole != 11) {
        std::cerr << "clip run left " << whole << " whole copies of the clip, expected 11\n";
        return 1;
    }
    std::printf("a 20 MiB clip from the local file server into the shop (best of 5)\n");
    std::printf("  download_file in the host   %8.1f ms\n", download_ms);
    std::printf("  the page's saver            %8.1f ms\n", saver_ms);
    std::printf("  ratio saver / download_file %8.2f\n", saver_ms / download_ms);
    fs::remove_all(base);
    return 0;
}
