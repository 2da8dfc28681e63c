// The kit's window, tray, close request, developer tools, folder dialog and the page's byte road, in
// process under Xvfb,
// on a page packed from the fixture folder. Each test builds its own host (its own application id,
// no session bus), runs it until the test's script quits it, and checks the exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "../common/files.hpp"
#include "app/startup.hpp"
#include "bridge/served_roots.hpp"
#include "kit/web_host.hpp"

extern const praven::kit::PackTable praven_fixture_files;

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace praven;

namespace {

struct Env : ::testing::Environment {
    void SetUp() override {
        // No bus: the host runs on its own, and parallel test processes cannot hand over to each other.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/praven-test-bus", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new Env);

bool have_display() { return std::getenv("DISPLAY") != nullptr; }

struct Sandbox {
    fs::path dir;
    Sandbox() {
        std::string t = (fs::temp_directory_path() / "hostwin-XXXXXX").string();
        dir = mkdtemp(t.data());
    }
    ~Sandbox() { fs::remove_all(dir); }
    kit::HostOptions options() const {
        kit::HostOptions o;
        o.data_dir = dir / "data";
        o.cache_dir = dir / "cache";
        o.api_base = "http://127.0.0.1:9";
        return o;
    }
};

kit::AppContext context() {
    auto ctx = kit::build_app_context(praven_fixture_files);
    ctx.identity.identifier = "com.praven.ai.test" + std::to_string(getpid());
    return ctx;
}

// Runs the main loop until `done()` or the time is up.
bool spin_until(const std::function<bool()>& done, int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = true;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            ok = false;
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return ok;
}

void spin_for(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    spin_until([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

// Runs an async function body in the page and answers its JSON result.
json::value page_eval(kit::WebHost& h, const std::string& body) {
    struct Out {
        bool done = false;
        std::string json;
        std::string error;
    };
    // The answer may come after the wait gave up (a busy machine): the callback owns a reference,
    // so a late answer never writes into a frame that has returned.
    auto out = std::make_shared<Out>();
    webkit_web_view_call_async_javascript_function(
        h.web_view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* src, GAsyncResult* res, gpointer p) {
            std::unique_ptr<std::shared_ptr<Out>> owner(static_cast<std::shared_ptr<Out>*>(p));
            Out& o = **owner;
            GError* err = nullptr;
            JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &err);
            if (v) {
                char* j = jsc_value_to_json(v, 0);
                o.json = j ? j : "null";
                g_free(j);
                g_object_unref(v);
            } else {
                o.error = err ? err->message : "error";
                g_clear_error(&err);
            }
            o.done = true;
        },
        new std::shared_ptr<Out>(out));
    EXPECT_TRUE(spin_until([&] { return out->done; }, 30000)) << "page script did not finish: " << body;
    EXPECT_EQ(out->error, "") << body;
    if (out->json.empty()) return json::value(nullptr);
    boost::system::error_code ec;
    json::value v = json::parse(out->json, ec);
    EXPECT_FALSE(ec) << "page script answered no JSON: " << out->json;
    return ec ? json::value(nullptr) : v;
}

bool visible(kit::WebHost& h) { return h.window() && gtk_widget_get_visible(GTK_WIDGET(h.window())); }

// A host with the real setup hook (file server, tray) whose test body runs once the page loaded;
// answers the exit code of run().
int run_host(const std::function<void(kit::WebHost&)>& body, bool with_setup = true) {
    Sandbox sb;
    kit::WebHost host(context(), sb.options());
    if (with_setup) host.setup = app::setup_app;
    host.on_second_instance = app::on_second_instance;
    bool started = false;
    host.on_page_loaded = [&](kit::WebHost& h) {
        if (started) return;
        started = true;
        // Leave the load handler before driving the page.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer p) -> gboolean {
                auto* pair = static_cast<std::pair<kit::WebHost*, const std::function<void(kit::WebHost&)>*>*>(p);
                (*pair->second)(*pair->first);
                delete pair;
                return G_SOURCE_REMOVE;
            },
            new std::pair<kit::WebHost*, const std::function<void(kit::WebHost&)>*>(&h, &body), nullptr);
    };
    g_timeout_add_seconds(60, [](gpointer p) -> gboolean {
        ADD_FAILURE() << "host test timed out";
        static_cast<kit::WebHost*>(p)->quit(99);
        return G_SOURCE_REMOVE;
    }, &host);
    return host.run();
}

}  // namespace

TEST(HostWindow, ConfigurationTitleAndMinimumSize) {
    if (!have_display()) GTEST_SKIP() << "no display";
    int rc = run_host([](kit::WebHost& h) {
        GtkWindow* w = h.window("main");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(h.window("other"), nullptr);
        int width = 0, height = 0;
        gtk_window_get_size(w, &width, &height);
        EXPECT_EQ(width, 1280);
        EXPECT_EQ(height, 800);
        // The window keeps its configured title; the page's document title stays the document's.
        EXPECT_TRUE(spin_until([&] { return page_eval(h, "return document.title;") == json::value("测试页"); }));
        EXPECT_EQ(std::string(gtk_window_get_title(w)), "Dravok - 电商图创工作台");
        gtk_window_resize(w, 300, 200);
        spin_for(300);
        gtk_window_get_size(w, &width, &height);
        EXPECT_GE(width, 960);
        EXPECT_GE(height, 600);
        EXPECT_TRUE(gtk_window_get_resizable(w));
        EXPECT_TRUE(gtk_window_get_decorated(w));
        auto page = page_eval(h, "return [window.__fixtureLoaded === true, await window.__PRAVEN_HOST__.invoke('app_version')];");
        EXPECT_EQ(page, json::parse(R"([true, "0.1.0"])"));
        h.quit(0);
    });
    EXPECT_EQ(rc, 0);
}

TEST(HostWindow, TrayLeftReleaseAndShowItemBringTheWindowBack) {
    if (!have_display()) GTEST_SKIP() << "no display";
    int rc = run_host([](kit::WebHost& h) {
        ASSERT_NE(h.tray_icon(), nullptr);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        EXPECT_STREQ(gtk_status_icon_get_tooltip_text(h.tray_icon()), "琥珀湾图创");
        G_GNUC_END_IGNORE_DEPRECATIONS
        GList* items = gtk_container_get_children(GTK_CONTAINER(h.tray_menu()));
        ASSERT_EQ(g_list_length(items), 2u);
        EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(g_list_nth_data(items, 0))), "显示窗口");
        EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(g_list_nth_data(items, 1))), "退出");
        g_list_free(items);

        using E = kit::TrayEvent;
        h.hide_window();
        EXPECT_FALSE(visible(h));
        for (E e : {E{E::Click, E::Right, E::Released}, E{E::Click, E::Left, E::Pressed}, E{E::DoubleClick, E::Left, E::Released},
                    E{E::Enter, E::Left, E::Released}, E{E::Move, E::Left, E::Released}, E{E::Leave, E::Left, E::Released}}) {
            app::on_tray_icon_click(h, e);
            EXPECT_FALSE(visible(h)) << "event kind " << e.kind << " button " << e.button;
        }
        app::on_tray_icon_click(h, E{E::Click, E::Left, E::Released});
        EXPECT_TRUE(visible(h));

        h.hide_window();
        app::on_tray_menu_event(h, "other");
        EXPECT_FALSE(visible(h));
        gtk_menu_item_activate(h.tray_item("show"));  // through the real menu item
        EXPECT_TRUE(visible(h));

        // The page's hide (granted) and the hand-over of a later start.
        auto r = page_eval(h, "await window.__PRAVEN_HOST__.kit('window', 'hide'); return true;");
        EXPECT_EQ(r, json::value(true));
        EXPECT_FALSE(visible(h));
        app::on_second_instance(h);
        EXPECT_TRUE(visible(h));
        h.quit(0);
    });
    EXPECT_EQ(rc, 0);
}

TEST(HostWindowDeathTest, TrayQuitEndsTheProcessWithZeroEvenWithTheCloseDialogOpen) {
    if (!have_display()) GTEST_SKIP() << "no display";
    EXPECT_EXIT(
        {
            int rc = run_host([](kit::WebHost& h) {
                // The page holds the close (its dialog is "open"), then the tray's quit comes.
                page_eval(h, "window.__held = 0; await window.__PRAVEN_HOST__.listen('praven://close-requested', () => { window.__held++; }); return true;");
                gtk_window_close(h.window());
                spin_until([&] { return page_eval(h, "return window.__held;") == json::value(1); });
                gtk_menu_item_activate(h.tray_item("quit"));
            });
            std::exit(rc == 0 ? 0 : 10 + rc);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HostWindow, CloseRequestIsHeldForThePageWhichDecides) {
    if (!have_display()) GTEST_SKIP() << "no display";
    bool window_gone = false;
    int rc = run_host([&](kit::WebHost& h) {
        page_eval(h, R"(
            window.__closeRequests = 0;
            window.__answer = false;
            await window.__PRAVEN_HOST__.listen('praven://close-requested', async () => {
              window.__closeRequests++;
              await window.__PRAVEN_HOST__.kit('event', 'close_request_done', { proceed: window.__answer });
            });
            return true;)");
        // The page keeps the window (its dialog's "取消").
        gtk_window_close(h.window());
        EXPECT_TRUE(spin_until([&] { return page_eval(h, "return window.__closeRequests;") == json::value(1); }));
        spin_for(200);
        EXPECT_TRUE(visible(h));
        // A page cannot close the window on its own: without a held close the answer does nothing.
        page_eval(h, "await window.__PRAVEN_HOST__.kit('event', 'close_request_done', { proceed: true }); return 1;");
        spin_for(200);
        EXPECT_TRUE(visible(h));
        // Now the page lets the close go on: the last window closes and the application ends.
        page_eval(h, "window.__answer = true; return 1;");
        gtk_window_close(h.window());
        EXPECT_TRUE(spin_until([&] { return h.window() == nullptr; }));
        window_gone = h.window() == nullptr;
    });
    EXPECT_TRUE(window_gone);
    EXPECT_EQ(rc, 0);
}

TEST(HostWindow, WithoutACloseListenerTheWindowClosesAndTheApplicationEnds) {
    if (!have_display()) GTEST_SKIP() << "no display";
    int rc = run_host([](kit::WebHost& h) { gtk_window_close(h.window()); });
    EXPECT_EQ(rc, 0);
}

TEST(HostWindow, ToggleDevtoolsOpensThenCloses) {
    if (!have_display()) GTEST_SKIP() << "no display";
    int rc = run_host([](kit::WebHost& h) {
        WebKitWebInspector* insp = webkit_web_view_get_inspector(h.web_view());
        EXPECT_FALSE(h.devtools_open());
        EXPECT_EQ(page_eval(h, "return await window.__PRAVEN_HOST__.invoke('toggle_devtools');"), json::value(nullptr));
        EXPECT_TRUE(h.devtools_open());
        EXPECT_TRUE(spin_until([&] { return webkit_web_inspector_get_web_view(insp) != nullptr; }));
        page_eval(h, "return await window.__PRAVEN_HOST__.invoke('toggle_devtools');");
        EXPECT_FALSE(h.devtools_open());
        EXPECT_TRUE(spin_until([&] { return webkit_web_inspector_get_web_view(insp) == nullptr; }));
        h.quit(0);
    });
    EXPECT_EQ(rc, 0);
}

TEST(HostWindow, TheViewsOwnContextMenuNeverOpens) {
    if (!have_display()) GTEST_SKIP() << "no display";
    int rc = run_host([](kit::WebHost& h) {
        // What a right click the page leaves alone asks of the view: the host takes it, so the
        // view's default menu (back, reload, inspect element) is not shown.
        WebKitContextMenu* menu = webkit_context_menu_new();
        gboolean handled = FALSE;
        g_signal_emit_by_name(h.web_view(), "context-menu", menu, nullptr, nullptr, &handled);
        g_object_unref(menu);
        EXPECT_TRUE(handled);
        h.quit(0);
    });
    EXPECT_EQ(rc, 0);
}

TEST(HostWindow, PickFolderAnswersThePickedFolderOrNullAndServesIt) {
    if (!have_display()) GTEST_SKIP() << "no display";
    Sandbox picked;
    fs::path folder = fs::canonical(picked.dir);
    int rc = run_host([&](kit::WebHost& h) {
        // Answers the folder dialog as a user would, once it is on screen.
        struct Answer {
            std::string folder;
            int response;
            int ticks = 0;
        };
        auto answer_dialog = [](Answer* a) {
            g_timeout_add(100, [](gpointer p) -> gboolean {
                auto* a = static_cast<Answer*>(p);
                GList* tops = gtk_window_list_toplevels();
                GtkWidget* dlg = nullptr;
                for (GList* l = tops; l; l = l->next)
                    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) dlg = GTK_WIDGET(l->data);
                g_list_free(tops);
                if (!dlg) return G_SOURCE_CONTINUE;
                EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dlg)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
                EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dlg)), "选择项目根目录");
                // The chooser loads a folder asynchronously: go there, then answer a moment later.
                if (a->response == GTK_RESPONSE_ACCEPT && a->ticks++ == 0) {
                    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dlg), a->folder.c_str());
                    return G_SOURCE_CONTINUE;
                }
                gtk_dialog_response(GTK_DIALOG(dlg), a->response);
                return G_SOURCE_REMOVE;
            }, a);
        };
        Answer cancel{"", GTK_RESPONSE_CANCEL, 0};
        answer_dialog(&cancel);
        EXPECT_EQ(page_eval(h, "return await window.__PRAVEN_HOST__.invoke('pick_folder');"), json::value(nullptr));

        Answer accept{folder.string(), GTK_RESPONSE_ACCEPT, 0};
        answer_dialog(&accept);
        auto got = page_eval(h, "return await window.__PRAVEN_HOST__.invoke('pick_folder');");
        EXPECT_EQ(got, json::value(folder.string()));
        EXPECT_TRUE(bridge::is_served(folder));
        h.quit(0);
    });
    EXPECT_EQ(rc, 0);
}

// save_file's bytes from the page are written by the web process module into the file the host
// opened; the JSON list form goes over the ipc scheme. Both write the same bytes and refuse the
// same faults with the same texts, and the bytes read back come as binary.
TEST(HostWindow, PageBytesIntoTheHostsFileAgreeWithTheJsonForm) {
    if (!have_display()) GTEST_SKIP() << "no display";
    Sandbox shop;
    const std::string root = json::serialize(json::string(shop.dir.string()));
    json::value got;
    int rc = run_host([&](kit::WebHost& h) {
        got = page_eval(h, R"JS(
            const H = window.__PRAVEN_HOST__;
            const root = )JS" + root + R"JS(;
            const all = new Uint8Array(300000);
            for (let i = 0; i < all.length; i++) all[i] = (i * 37 + (i >> 9)) & 255;
            const small = all.subarray(1000, 4000);  // a view with an offset into a larger buffer
            const req = (name, more) => ({ root_path: root, category: 'works', file_name: name, ...more });
            const text = (p) => p.then((v) => 'resolved ' + JSON.stringify(v), (e) => String(e));
            const out = { road: H.byteRoad, leaked: typeof window.__PRAVEN_SAVE_FILE__ };
            out.big = await H.invoke('save_file', { req: req('big.bin') }, all);
            out.viaBody = await H.invoke('save_file', { req: req('view.bin') }, small);
            out.viaList = await H.invoke('save_file', { req: req('list.bin', { data: Array.from(small) }) });
            out.empty = await H.invoke('save_file', { req: req('empty.bin') }, new Uint8Array(0));
            // A page that lets go of its buffer before the host's file is open writes nothing.
            const doomed = new Uint8Array(5000).fill(7);
            const cut = text(H.invoke('save_file', { req: req('cut.bin') }, doomed));
            structuredClone(doomed.buffer, { transfer: [doomed.buffer] });
            out.cut = await cut;
            const back = await H.invoke('read_file', { root_path: root, category: 'works', file_name: 'big.bin' });
            out.backIsBytes = back instanceof ArrayBuffer;
            out.backSame = back.byteLength === all.length && new Uint8Array(back).every((b, i) => b === all[i]);
            const faults = [
              ['no req', null],
              ['no file_name', { root_path: root, category: 'works' }],
              ['escape by name', req('../../evil.bin')],
              ['escape by category', { root_path: root, category: '../..', file_name: 'evil.bin' }],
            ];
            out.faults = [];
            for (const [what, r] of faults) {
              const bin = await text(H.invoke('save_file', r ? { req: r } : {}, small));
              const list = await text(H.invoke('save_file', r ? { req: { ...r, data: [1, 2, 3] } } : {}));
              out.faults.push({ what, bin, list });
            }
            return out;
        )JS");
        h.quit(0);
    });
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(got.is_object()) << got;
    const auto& o = got.as_object();
    EXPECT_EQ(o.at("road"), json::value("host-file"));
    EXPECT_EQ(o.at("leaked"), json::value("undefined"));
    const fs::path works = shop.dir / "作品库";
    EXPECT_EQ(o.at("big"), json::value((works / "big.bin").string()));
    std::string all(300000, '\0');
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>((i * 37 + (i >> 9)) & 255);
    EXPECT_EQ(test::slurp(works / "big.bin"), all);
    EXPECT_EQ(test::slurp(works / "view.bin"), all.substr(1000, 3000));
    EXPECT_EQ(test::slurp(works / "list.bin"), all.substr(1000, 3000));
    EXPECT_TRUE(fs::exists(works / "empty.bin"));
    EXPECT_EQ(test::slurp(works / "empty.bin"), "");
    EXPECT_EQ(o.at("cut"), json::value("写入文件失败: 写入了 0 字节，应为 5000 字节"));
    EXPECT_EQ(o.at("backIsBytes"), json::value(true));
    EXPECT_EQ(o.at("backSame"), json::value(true));
    ASSERT_EQ(o.at("faults").as_array().size(), 4u);
    for (const auto& f : o.at("faults").as_array()) {
        const auto& fo = f.as_object();
        EXPECT_EQ(fo.at("bin"), fo.at("list")) << fo.at("what");
        EXPECT_NE(fo.at("bin").as_string().rfind("resolved", 0), 0u) << fo.at("what") << " " << fo.at("bin");
    }
    EXPECT_EQ(o.at("faults").as_array()[0].at("bin"),
              json::value("invalid args `req` for command `save_file`: command save_file missing required key req"));
    EXPECT_EQ(o.at("faults").as_array()[2].at("bin").as_string().rfind("非法", 0), 0u) << o.at("faults");
    EXPECT_FALSE(fs::exists(shop.dir.parent_path() / "evil.bin"));
    // Nothing else, and no hidden temporary, was left in the folder.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(works)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "empty.bin", "list.bin", "view.bin"}));
}

// A reload between the host opening the file and the page's commit removes the temporary, and the
// old page's late commit saves nothing.
TEST(HostWindow, AReloadBetweenOpenAndCommitLeavesNoTemporary) {
    if (!have_display()) GTEST_SKIP() << "no display";
    Sandbox shop;
    const std::string root = json::serialize(json::string(shop.dir.string()));
    const fs::path works = shop.dir / "作品库";
    auto names = [&] {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(works, ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    int rc = run_host([&](kit::WebHost& h) {
        std::function<void()> held;
        h.on_save_opened = [&](std::function<void()> answer) { held = std::move(answer); };
        int loads = 0;
        gulong id = g_signal_connect(h.web_view(), "load-changed",
                                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer n) {
                                         if (ev == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(n);
                                     }),
                                     &loads);
        page_eval(h, "const root = " + root + R"JS(;
            window.__PRAVEN_HOST__.invoke('save_file',
              { req: { root_path: root, category: 'works', file_name: 'lost.bin' } }, new Uint8Array(100000).fill(3))
              .catch(() => {});
            return true;)JS");
        ASSERT_TRUE(spin_until([&] { return held != nullptr; })) << "the host never opened the save";
        auto waiting = names();
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(waiting[0].rfind(".praven-", 0), 0u) << waiting[0];
        webkit_web_view_reload(h.web_view());
        ASSERT_TRUE(spin_until([&] { return loads > 0; })) << "the page did not load again";
        EXPECT_TRUE(names().empty()) << names()[0];
        h.on_save_opened = nullptr;
        held();  // the old page's process gets its answer late; its commit must be refused
        // A fresh save from the new page runs behind it on the same channel.
        auto fresh = page_eval(h, "const root = " + root + R"JS(;
            return await window.__PRAVEN_HOST__.invoke('save_file',
              { req: { root_path: root, category: 'works', file_name: 'fresh.bin' } }, new Uint8Array(10));)JS");
        EXPECT_EQ(fresh, json::value((works / "fresh.bin").string()));
        spin_for(300);
        g_signal_handler_disconnect(h.web_view(), id);
        h.quit(0);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(names(), std::vector<std::string>{"fresh.bin"});
}

TEST(HostStart, AFailedContextCheckEndsWith101OnStandardError) {
    Sandbox sb;
    setenv("XDG_RUNTIME_DIR", sb.dir.c_str(), 1);
    static const unsigned char junk[] = {1, 2, 3};
    static const kit::PackEntry only_js[] = {{"/a.js", junk, sizeof junk, 3}};
    static const int slots[2] = {0, 0};
    kit::PackTable no_start_page{only_js, 1, slots, 2, 0};
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    int rc = app::run_app(no_start_page, sb.options());
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 101);
    EXPECT_NE(err.find("failed to create the application context: "), std::string::npos) << err;
    EXPECT_EQ(out, "");
    // The guard ran first and wrote this start's pid.
    EXPECT_TRUE(fs::exists(sb.dir / "ambercove-praven.pid"));
}
