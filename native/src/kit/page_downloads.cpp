/*
 * Follows each download of a web context from start to end and tells the page how it went. Every
 * download gets its own heap-allocated `Watch`, which the signal handlers share: the destination
 * handler fills in name and path, the failure handler the error, and the finish handler reports
 * and frees it. An empty `error` is what marks success.
 */
#include "kit/page_downloads.hpp"

#include <boost/json.hpp>

#include <iostream>

#include "kit/web_host.hpp"
#include "os/folders.hpp"

namespace praven::kit {

namespace fs = std::filesystem;
namespace json = boost::json;

fs::path page_download_folder() {
    if (auto d = os::downloads_dir()) return *d;
    if (auto home = os::home_dir()) {
        std::error_code ec;
        fs::create_directories(*home / "Downloads", ec);
        if (fs::is_directory(*home / "Downloads", ec)) return *home / "Downloads";
    }
    return fs::path(".");
}

fs::path free_download_path(const fs::path& folder, const std::string& name) {
    // Only the last component counts: a name may not lead out of the folder.
    std::string plain = name;
    // Both separators are cut at, so "a/b\\c.txt" leaves "c.txt".
    if (auto slash = plain.find_last_of("/\\"); slash != std::string::npos) plain = plain.substr(slash + 1);
    if (plain == "." || plain == ".." || plain.find_first_not_of(' ') == std::string::npos) plain = "download";
    const fs::path base(plain);
    // Only the last extension is split off: a second "a.tar.gz" becomes "a.tar (1).gz".
    const std::string stem = base.stem().string(), ext = base.extension().string();
    std::error_code ec;
    fs::path candidate = folder / plain;
    // `symlink_status` does not follow links, so a dangling link counts as a taken name instead of
    // being written through.
    for (int n = 1; fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    return candidate;
}

namespace {

struct Watch {
    WebHost* host;
    std::string url, name, path, error;
};

void report(Watch* w) {
    json::object ev{{"url", w->url}, {"name", w->name}, {"ok", w->error.empty()}};
    if (w->error.empty()) ev["path"] = w->path;
    else ev["error"] = w->error;
    if (!w->error.empty()) std::cerr << "[kit] 下载失败: " << w->name << ": " << w->error << "\n";
    w->host->emit_to_page(kDownloadFinishedEvent, ev);
}

gboolean on_decide_destination(WebKitDownload* d, const gchar* suggested, gpointer data) {
    auto* w = static_cast<Watch*>(data);
    w->name = suggested ? suggested : "";
    const fs::path target = free_download_path(page_download_folder(), w->name);
    w->path = target.string();
    gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (uri) {
        // The free name was picked before the file is created. If another program takes it in
        // between, the download fails and does not replace that file.
        webkit_download_set_allow_overwrite(d, FALSE);
        webkit_download_set_destination(d, uri);
        g_free(uri);
    }
    return TRUE;
}

// Only records the reason. WebKit emits "finished" after "failed" too, so reporting or freeing
// here would do it twice.
void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto* w = static_cast<Watch*>(data);
    w->error = error && error->message ? error->message : "未知错误";
}

void on_finished(WebKitDownload* d, gpointer data) {
    auto* w = static_cast<Watch*>(data);
    report(w);
    // "finished" is the last signal to use `w`; the unref below pairs with the reference taken in
    // `on_started`.
    delete w;
    g_object_unref(d);
}

void on_started(WebKitWebContext*, WebKitDownload* d, gpointer data) {
    auto* w = new Watch{static_cast<WebHost*>(data), {}, {}, {}, {}};
    if (WebKitURIRequest* r = webkit_download_get_request(d)) w->url = webkit_uri_request_get_uri(r);
    g_object_ref(d);
    g_signal_connect(d, "decide-destination", G_CALLBACK(on_decide_destination), w);
    g_signal_connect(d, "failed", G_CALLBACK(on_failed), w);
    g_signal_connect(d, "finished", G_CALLBACK(on_finished), w);
}

}  // namespace

// `host` is kept as a bare pointer in the signal connection and in each `Watch`, so it must
// outlive the context's downloads.
void watch_page_downloads(WebKitWebContext* context, WebHost& host) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_started), &host);
}

}  // namespace praven::kit
