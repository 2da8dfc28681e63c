/*
 * Runs the desktop window that shows the packaged page in a WebKitGTK view and answers the page's
 * requests. The constructor makes the GTK application, run enters its loop, and the first
 * activation builds the window and view, runs the setup hook and loads the page. From then on
 * control comes in through static callbacks that carry the host as user data: URI schemes,
 * messages from the web process module, navigation decisions, tray events. Commands go to the
 * command channel and are answered in a later callback, so their request or message is held by an
 * extra reference until then.
 */
#include "kit/web_host.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <libsoup/soup.h>
#include <sys/stat.h>

#include <boost/json.hpp>
#include <boost/url/decode_view.hpp>
#include <boost/url/pct_string_view.hpp>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "bridge/served_roots.hpp"
#include "kit/command_channel.hpp"
#include "kit/icon.hpp"
#include "kit/local_files.hpp"
#include "kit/page_downloads.hpp"
#include "kit/page_saves.hpp"
#include "kit/page_script.hpp"

namespace praven::kit {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// A variable that is set but empty counts as unset, so the fallback applies to both cases.
std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// substr clamps its length, so an s shorter than p compares unequal instead of reading past its
// end. The comparison is case-sensitive.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Text with a malformed escape comes back unchanged rather than as an error, so callers see the
// raw form. In valid text %41 becomes A, while a plus sign stays a plus sign.
std::string pct_decode(std::string_view s) {
    auto pct = boost::urls::make_pct_string_view(s);
    if (!pct) return std::string(s);
    std::string out;
    pct->decode({}, boost::urls::string_token::assign_to(out));
    return out;
}

// The origin ("scheme://host[:port]") of an absolute URI, or "null".
std::string origin_of(const std::string& uri) {
    auto colon = uri.find("://");
    if (colon == std::string::npos) return "null";
    auto end = uri.find_first_of("/?#", colon + 3);
    return uri.substr(0, end);
}

void make_private_dir(const fs::path& p) {
    // The mode given here applies only to folders this call creates. The chmod that follows
    // narrows a folder that already existed with wider rights.
    g_mkdir_with_parents(p.c_str(), 0700);
    ::chmod(p.c_str(), 0700);
}

// Every scheme answer that carries a response ends here. The stream stays the caller's: the
// response holds its own reference, so callers still drop theirs afterwards.
void finish(WebKitURISchemeRequest* req, GInputStream* stream, gint64 length, int status, const std::string& type,
            const std::vector<std::pair<std::string, std::string>>& headers) {
    WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(resp, static_cast<guint>(status), nullptr);
    if (!type.empty()) webkit_uri_scheme_response_set_content_type(resp, type.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto& [k, v] : headers) soup_message_headers_append(h, k.c_str(), v.c_str());
    // Replace rather than append, so that a Content-Type already among the given headers does not
    // end up there twice.
    if (!type.empty()) soup_message_headers_replace(h, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(resp, h);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(req, resp);
    g_object_unref(resp);
}

void finish_bytes(WebKitURISchemeRequest* req, int status, const std::string& type, std::string body,
                  std::vector<std::pair<std::string, std::string>> headers = {}) {
    // The body is moved to the heap and not copied again: the GBytes points into this string and
    // deletes it when its last reference goes. The stream holds the GBytes and the response holds
    // the stream, so the text lives as long as WebKit still reads it, well after this function has
    // returned.
    auto* heap = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
    GInputStream* in = g_memory_input_stream_new_from_bytes(bytes);
    gint64 len = static_cast<gint64>(g_bytes_get_size(bytes));
    g_bytes_unref(bytes);
    finish(req, in, len, status, type, headers);
    g_object_unref(in);
}

// Reads synchronously on the calling thread and returns an empty string when the request has no
// body.
std::string read_body(WebKitURISchemeRequest* req) {
    std::string out;
    GInputStream* in = webkit_uri_scheme_request_get_http_body(req);
    if (!in) return out;
    char buf[65536];
    for (;;) {
        gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    // WebKit hands over a reference with the body stream, so it has to be dropped here.
    g_object_unref(in);
    return out;
}

// The folder of the web process module that carries byte payloads (src/webext): beside the
// executable in the build tree, under lib/praven when installed. None: bytes take the ipc scheme.
std::optional<fs::path> page_bytes_module_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    // The build-tree place is tried first. For an executable /opt/x/bin/app the candidates are
    // /opt/x/bin/webext and then /opt/x/lib/praven/webext; a folder counts only if the module's
    // library is in it.
    for (fs::path dir : {exe.parent_path() / "webext", exe.parent_path().parent_path() / "lib" / "praven" / "webext"})
        if (fs::exists(dir / "libpraven_page_bytes.so", ec)) return dir;
    return std::nullopt;
}

// The messages of the web process module (save_file's open and commit steps), and the reply
// kinds it reads.
constexpr std::string_view kSaveOpenMessage = "praven:save-open";
constexpr std::string_view kSaveCommitMessage = "praven:save-commit";
// These values travel to the web process as the first member of a reply, so changing one here
// means changing the module as well.
enum ReplyKind : guint32 { ReplyJson = 0, ReplyRejected = 2, ReplyOpened = 3 };
// How long an opened save waits for its fill before its temporary is removed.
constexpr auto kSaveFillTime = std::chrono::seconds(60);

void reply_to_message(WebKitUserMessage* m, guint32 kind, const std::string& body, GUnixFDList* fds = nullptr) {
    // The body goes as a byte array because a GVariant string must be valid UTF-8 without embedded
    // zeros. The array, the tuple and the reply message all start as floating references that the
    // next call takes over, which is why nothing is released here.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, body.data(), body.size(), 1);
    GVariant* params = g_variant_new("(u@ay)", kind, bytes);
    webkit_user_message_send_reply(m, fds ? webkit_user_message_new_with_fd_list("praven:reply", params, fds)
                                          : webkit_user_message_new("praven:reply", params));
}

// Any kind other than Json goes out as a rejection, so this overload suits the save steps, which
// answer with Json or Rejected, but not a command that returns bytes.
void reply_to_message(WebKitUserMessage* m, const CommandReply& r) {
    reply_to_message(m, r.kind == CommandReply::Json ? ReplyJson : ReplyRejected, r.body);
}

// The result points into the request's own headers: it is null when the header is absent and must
// not be used after the request is gone.
const char* header(WebKitURISchemeRequest* req, const char* name) {
    SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(req);
    return h ? soup_message_headers_get_one(h, name) : nullptr;
}

}  // namespace

// Folders follow the XDG variables and otherwise fall back to places under the home folder. With
// HOME=/home/u and neither variable set, data goes to /home/u/.local/share/praven/webview and
// cache to /home/u/.cache/praven/webview.
HostOptions options_from_environment() {
    HostOptions o;
    o.api_base = env_or("PRAVEN_API_BASE", o.api_base);
    std::string home = env_or("HOME", g_get_home_dir());
    fs::path data = env_or("XDG_DATA_HOME", home + "/.local/share");
    fs::path cache = env_or("XDG_CACHE_HOME", home + "/.cache");
    o.data_dir = data / "praven" / "webview";
    o.cache_dir = cache / "praven" / "webview";
    // Only the exact value 1 turns automation on; "true" or "yes" leaves it off.
    o.automation = env_or("PRAVEN_AUTOMATION", "") == "1";
    return o;
}

// Static callbacks that reach into the host.
struct HostGlue {
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        // While the page listens for close requests, the close is held and handed to it.
        if (h->page_listens("praven://close-requested")) {
            // TRUE stops GTK from destroying the window, so it stays open until something else
            // closes it. The flag marks that a close is being held; it is cleared when a new
            // document is committed, since the page that was asked is gone by then.
            h->close_pending_ = true;
            h->emit_to_page("praven://close-requested", nullptr);
            return TRUE;
        }
        return FALSE;
    }
    static void on_destroy(GtkWidget*, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        // The saves are dropped while view_ still has its value, because the view is the key they
        // are stored under. Nulling both pointers afterwards turns later calls such as show_window
        // or emit_to_page into no-ops, and makes the view comparison in open_save fail for a save
        // that was still being opened.
        h->page_saves_.drop_owner(h->view_);
        h->window_ = nullptr;
        h->view_ = nullptr;
    }
    static void on_load(WebKitWebView* view, WebKitLoadEvent ev, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        if (ev == WEBKIT_LOAD_COMMITTED) {
            // A new document has no listeners yet, and the saves the last one opened never come.
            h->page_listens_.clear();
            h->page_saves_.drop_owner(view);
            h->close_pending_ = false;
        }
        // WebKit reports this event after a failed load as well, so the hook says that loading has
        // ended, not that the page is there.
        if (ev == WEBKIT_LOAD_FINISHED && h->on_page_loaded) h->on_page_loaded(*h);
    }
    static gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType type, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        // FALSE leaves the decision to WebKit's default. That covers response decisions here and
        // the packaged pages below; the other paths decide themselves and return TRUE.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
        std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
        // Only the packaged pages: an empty or inline document (about:blank, about:srcdoc) has the
        // opener's origin in a frame and would let a steered page run script out of its own files.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && WebHost::is_packaged_uri(uri)) return FALSE;
        // The page's own file offers (<a download> of a blob: or data: address) become downloads
        // into the Downloads folder; they never replace the page in the view.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            (starts_with(uri, "blob:" + std::string(kPageOrigin) + "/") || starts_with(uri, "data:"))) {
            // The download then goes through the handling that watch_page_downloads set up on the
            // web context.
            webkit_policy_decision_download(d);
            return TRUE;
        }
        // Leaving the packaged origin never happens inside the view: web and mail addresses that
        // the user clicked, or that the page opens as a new window, go to the system's handler. A
        // navigation by script alone is only cancelled, so a steered page cannot open addresses.
        webkit_policy_decision_ignore(d);
        bool external = starts_with(uri, "http://") || starts_with(uri, "https://") || starts_with(uri, "mailto:");
        // A new-window request counts as asked for even without a click; a navigation in place
        // needs a user gesture. So a script that sets location to a web address is stopped, while
        // window.open with the same address reaches the system's handler.
        bool asked = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || webkit_navigation_action_is_user_gesture(nav);
        if (external && asked) {
            auto st = h->shell_open(uri);
            if (!st) std::cerr << "[kit] 无法打开外部地址: " << st.error() << "\n";
        }
        return TRUE;
    }
    // No second web view ever: a window the page opens goes to the system's handler instead.
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* nav, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
        if (starts_with(uri, "http://") || starts_with(uri, "https://") || starts_with(uri, "mailto:")) {
            auto st = h->shell_open(uri);
            if (!st) std::cerr << "[kit] 无法打开外部地址: " << st.error() << "\n";
        }
        // Null tells WebKit that no view was made for the request.
        return nullptr;
    }
    // alert and confirm have the page script's replacements; a prompt gets the view's own dialog,
    // so the page can ask for a name. Every other dialog (leave-page questions) stays silent.
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* d, gpointer) {
        // TRUE tells WebKit the dialog is dealt with, so it draws nothing; FALSE lets it show its
        // own prompt.
        return webkit_script_dialog_get_dialog_type(d) == WEBKIT_SCRIPT_DIALOG_PROMPT ? FALSE : TRUE;
    }
    // The view's own menu (back, reload, inspect element) is not the program's: a right click the
    // page does not take for a menu of its own opens nothing. The page's menus never reach here,
    // since they cancel the event in the page.
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
        return TRUE;
    }
    static gboolean on_inspector_closed(WebKitWebInspector*, gpointer data) {
        // The user can also close the inspector from its own window. Without this the flag would
        // stay true, and the next toggle_devtools would try to close it instead of opening it.
        static_cast<WebHost*>(data)->devtools_open_ = false;
        return FALSE;
    }
    // Automation gets the view that already exists, so a driver works on the real page and not on
    // a fresh one.
    static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
        return static_cast<WebHost*>(data)->view_;
    }
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* s, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, h->ctx_.identity.program_name.c_str());
        webkit_application_info_set_version(info, 0, 1, 0);
        webkit_automation_session_set_application_info(s, info);
        webkit_application_info_unref(info);
        g_signal_connect(s, "create-web-view", G_CALLBACK(on_automation_view), h);
    }

    // app://localhost/<path>: the packaged files.
    static void on_packaged(WebKitURISchemeRequest* req, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        const char* p = webkit_uri_scheme_request_get_path(req);
        // The path is decoded here before the lookup, whereas on_local_file passes its path on
        // still encoded. A missing path is looked up as "/".
        PackedAnswer a = answer_packed(*h->ctx_.packaged, pct_decode(p ? p : "/"));
        // Not found is reported as a failed load; other statuses go out as ordinary responses with
        // their body.
        if (a.status == 404) {
            GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error(req, e);
            g_error_free(e);
            return;
        }
        finish_bytes(req, a.status, a.content_type, std::move(a.body));
    }

    // asset://localhost/<percent-encoded absolute path>: files inside the served folders.
    static void on_local_file(WebKitURISchemeRequest* req, gpointer) {
        const std::string origin(kPageOrigin);
        // The page and this scheme have different origins, so the page's scripts can read an
        // answer, and the range headers in it, only through these headers. They therefore go on
        // the error answers too.
        std::vector<std::pair<std::string, std::string>> cors = {
            {"Access-Control-Allow-Origin", origin},
            {"Access-Control-Expose-Headers", "Content-Range, Accept-Ranges, Content-Length"},
            {"Accept-Ranges", "bytes"}};
        const char* p = webkit_uri_scheme_request_get_path(req);
        const char* range = header(req, "Range");
        // answer_local_file works out the status, file and range; the lambda gives it the check
        // for the served folders. Nothing is opened until that answer says 200 or 206.
        LocalFileAnswer a = answer_local_file(p ? p : "", range ? range : "",
                                              [](const fs::path& f) { return bridge::is_served(f); });
        if (a.status == 416) {
            cors.emplace_back("Content-Range", "bytes */" + std::to_string(a.total));
            finish_bytes(req, 416, "", "", cors);
            return;
        }
        if (a.status != 200 && a.status != 206) {
            finish_bytes(req, a.status, "", "", cors);
            return;
        }
        GFile* f = g_file_new_for_path(a.file.c_str());
        GFileInputStream* in = g_file_read(f, nullptr, nullptr);
        g_object_unref(f);
        // The file can vanish or become unreadable between the check above and this open, hence a
        // second way to a 404.
        if (!in) {
            finish_bytes(req, 404, "", "", cors);
            return;
        }
        if (a.status == 200) {
            // A whole file is streamed from disk by WebKit and not loaded into memory first, which
            // matters for large media.
            finish(req, G_INPUT_STREAM(in), static_cast<gint64>(a.total), 200, a.content_type, cors);
            g_object_unref(in);
            return;
        }
        // A range, unlike a whole file, is read into memory before it is answered, so a.length is
        // also the memory the answer takes.
        std::string chunk(a.length, '\0');
        gsize got = 0;
        bool ok = g_seekable_seek(G_SEEKABLE(in), static_cast<goffset>(a.offset), G_SEEK_SET, nullptr, nullptr) &&
                  g_input_stream_read_all(G_INPUT_STREAM(in), chunk.data(), chunk.size(), &got, nullptr, nullptr);
        g_object_unref(in);
        if (!ok) {
            finish_bytes(req, 404, "", "", cors);
            return;
        }
        // The file may have shrunk since its size was taken. Cutting the buffer to what was read
        // keeps zero padding out of the answer and makes body and Content-Range agree.
        chunk.resize(got);
        // The last position is inclusive: offset 100 with 50 bytes read out of 1000 gives "bytes
        // 100-149/1000". The subtraction is left out when nothing was read, since at offset 0 it
        // would wrap around to a huge unsigned number.
        cors.emplace_back("Content-Range", "bytes " + std::to_string(a.offset) + "-" +
                                               std::to_string(a.offset + got - (got ? 1 : 0)) + "/" +
                                               std::to_string(a.total));
        finish_bytes(req, 206, a.content_type, std::move(chunk), cors);
    }

    // ipc://localhost/cmd/<name> and ipc://localhost/kit/<facility>/<operation>.
    static void on_ipc(WebKitURISchemeRequest* req, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        const std::string page_origin(kPageOrigin);
        std::vector<std::pair<std::string, std::string>> cors = {{"Access-Control-Allow-Origin", page_origin}};
        const char* method = webkit_uri_scheme_request_get_http_method(req);
        // The page's fetch is cross-origin and may carry a binary content type or X-Praven-Args,
        // so WebKit asks for permission with OPTIONS first. A new request header in the page
        // script has to be added to the list below, or the web view blocks the call before it is
        // sent.
        if (method && std::string_view(method) == "OPTIONS") {
            cors.emplace_back("Access-Control-Allow-Methods", "POST");
            cors.emplace_back("Access-Control-Allow-Headers", "Content-Type, X-Praven-Args");
            finish_bytes(req, 204, "", "", cors);
            return;
        }
        std::string path = webkit_uri_scheme_request_get_path(req) ? webkit_uri_scheme_request_get_path(req) : "";
        std::vector<std::string> parts;
        // Splits first and decodes each part afterwards, so an encoded slash inside a name does
        // not make a new part. "/kit/event/listen" gives kit, event and listen. A trailing slash
        // adds an empty part, so "/cmd/x/" has three parts and matches neither form below.
        for (size_t i = 1; i <= path.size();) {
            size_t j = path.find('/', i);
            if (j == std::string::npos) j = path.size();
            parts.push_back(pct_decode(std::string_view(path).substr(i, j - i)));
            i = j + 1;
        }
        // A rejection is an ordinary answer of the channel, not a failed load (which the web
        // view would log to the console for every refused call).
        cors.emplace_back("Access-Control-Expose-Headers", "X-Praven-Reply");
        // Captures by reference, so it may be called only while on_ipc is running. The command
        // callback further down runs later; it therefore copies cors and builds its rejection
        // itself.
        auto reject = [&](const std::string& text) {
            auto headers = cors;
            headers.emplace_back("X-Praven-Reply", "rejected");
            finish_bytes(req, 200, "application/json", json::serialize(json::string(text)), headers);
        };
        bool is_cmd = parts.size() == 2 && parts[0] == "cmd";
        bool is_kit = parts.size() == 3 && parts[0] == "kit";
        if (!is_cmd && !is_kit) return reject("unknown ipc request " + path);
        std::string name = is_cmd ? parts[1] : parts[1] + "." + parts[2];

        // Only the packaged page in window "main" may call anything.
        WebKitWebView* from = webkit_uri_scheme_request_get_web_view(req);
        const char* view_uri = from ? webkit_web_view_get_uri(from) : nullptr;
        const char* origin_h = header(req, "Origin");
        // The Origin header counts when it is there, since it names the frame that sent the
        // request; the view's address stands in only when it is missing. Both tests below are
        // needed: a foreign frame inside a packaged page passes the address test but not the
        // origin test.
        std::string origin = origin_h ? origin_h : origin_of(view_uri ? view_uri : "");
        bool allowed = from && from == h->view_ && view_uri && WebHost::is_packaged_uri(view_uri) &&
                       origin == page_origin;
        if (!allowed) return reject("command " + name + " refused for origin " + origin);

        // The body is read only after the origin check, so a refused caller's data is never
        // loaded.
        std::string body = read_body(req);
        const char* ctype = header(req, "Content-Type");
        bool binary_body = ctype && starts_with(ctype, "application/octet-stream");

        if (is_cmd) {
            CommandRequest request;
            request.name = name;
            // A binary body may come with the argument object beside it, in a header.
            const char* beside = header(req, "X-Praven-Args");
            // The three branches mirror the page script's post: bytes with arguments in the
            // header, bytes as the sole payload, or JSON text. The header value was written with
            // encodeURIComponent because a header cannot carry arbitrary Unicode, so it is decoded
            // here.
            if (binary_body && beside) {
                request.args = pct_decode(beside);
                request.bytes = std::move(body);
                request.has_bytes = true;
            } else if (binary_body) {
                // Here args holds the raw bytes themselves, and bytes_payload tells the command
                // not to read them as JSON.
                request.bytes_payload = true;
                request.args = std::move(body);
            } else {
                // An empty body stands for an empty argument object, so a command gets JSON text
                // in either case.
                request.args = body.empty() ? std::string("{}") : std::move(body);
            }
            // The page's bridge reads every byte answer as binary.
            request.binary_replies = true;
            // The request stays alive until its answer comes back from the command thread.
            g_object_ref(req);
            // The callback owns the reference taken above. It has to run exactly once: each path
            // through it finishes the request and then releases it, and without it the page's
            // promise would stay open.
            h->commands_->submit(std::move(request), [req, cors](CommandReply r) {
                switch (r.kind) {
                    case CommandReply::Json: finish_bytes(req, 200, "application/json", std::move(r.body), cors); break;
                    case CommandReply::Bytes:
                        finish_bytes(req, 200, "application/octet-stream", std::move(r.body), cors);
                        break;
                    case CommandReply::Rejected: {
                        auto headers = cors;
                        headers.emplace_back("X-Praven-Reply", "rejected");
                        finish_bytes(req, 200, "application/json", json::serialize(json::string(r.body)), headers);
                        break;
                    }
                }
                g_object_unref(req);
            });
            return;
        }
        // Each kit operation needs a grant from the permission set except
        // event.close_request_done, which passes without one.
        if (!h->ctx_.permissions.allows(parts[1], parts[2]) &&
            !(parts[1] == "event" && parts[2] == "close_request_done"))
            return reject(name + " not allowed by the permission set");
        json::value args;
        // An empty body leaves args as JSON null. The parse overload with an error code does not
        // throw on bad input, so malformed text becomes a rejection and no exception passes
        // through WebKit's C code.
        if (!body.empty()) {
            boost::system::error_code ec;
            args = json::parse(body, ec);
            if (ec) return reject("invalid arguments for " + name + ": " + ec.message());
        }
        // Keeps the request alive until kit_operation has returned and the answer is sent.
        g_object_ref(req);
        // Unlike a command, a kit operation runs right here and not on the command thread, so a
        // slow one holds up the window's event loop.
        auto r = h->kit_operation(parts[1], parts[2], args);
        if (r) finish_bytes(req, 200, "application/json", json::serialize(*r), cors);
        else reject(r.error());
        g_object_unref(req);
    }

    // save_file's steps from the web process module (see src/webext and kit/page_saves): the same
    // origin check as the ipc scheme, and both steps run on the same command thread in arrival
    // order with the other commands.
    static gboolean on_user_message(WebKitWebView* from, WebKitUserMessage* m, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        const std::string_view name = webkit_user_message_get_name(m);
        bool opening = name == kSaveOpenMessage;
        // FALSE leaves messages with other names to WebKit. From here on each path returns TRUE,
        // which means a reply has been sent or will follow.
        if (!opening && name != kSaveCommitMessage) return FALSE;
        const char* view_uri = webkit_web_view_get_uri(from);
        bool allowed = from == h->view_ && view_uri && WebHost::is_packaged_uri(view_uri);
        if (!allowed) {
            reply_to_message(m, ReplyRejected, "command save_file refused for origin " + origin_of(view_uri ? view_uri : ""));
            return TRUE;
        }
        GVariant* params = webkit_user_message_get_parameters(m);
        // An opening message carries the argument text and the byte count; a commit carries the
        // token and the module's write error text.
        const char* shape = opening ? "(st)" : "(ss)";
        // The shape is checked before anything is unpacked, because g_variant_get requires a value
        // that matches its format string.
        if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(shape))) {
            reply_to_message(m, ReplyRejected, "unknown ipc request " + std::string(name));
            return TRUE;
        }
        if (opening) open_save(h, from, m, params);
        else commit_save(h, from, m, params);
        return TRUE;
    }

    static void open_save(WebHost* h, WebKitWebView* from, WebKitUserMessage* m, GVariant* params) {
        const char* args = nullptr;
        guint64 length = 0;
        g_variant_get(params, "(&st)", &args, &length);
        // A slot shared by both lambdas: the command thread puts the opened save in, and the
        // answer step takes it out. If the answer step gives up, the save is released along with
        // the slot.
        auto opened = std::make_shared<std::shared_ptr<PendingSave>>();
        // The reply is sent after this handler has returned, so the message is held until then;
        // each way out of the answer step releases it.
        g_object_ref(m);
        // The argument text is copied into the lambda because args only points into the message's
        // parameters. Empty text becomes an empty object, as it does on the ipc scheme.
        h->commands_->run(
            "save_file",
            [json = std::string(*args ? args : "{}"), length, opened]() -> CommandReply {
                auto r = open_page_save(json, length);
                if (!r) return {CommandReply::Rejected, r.error()};
                *opened = std::move(*r);
                return {CommandReply::Json, ""};
            },
            [h, from, m, opened](CommandReply r) {
                // The view may have gone meanwhile; the save then goes with `opened`.
                if (r.kind == CommandReply::Json && from != h->view_)
                    r = {CommandReply::Rejected, "写入文件失败: 页面已关闭"};
                if (r.kind != CommandReply::Json) {
                    reply_to_message(m, r);
                    g_object_unref(m);
                    return;
                }
                GError* err = nullptr;
                GUnixFDList* fds = g_unix_fd_list_new();
                // Appending duplicates the descriptor, so the list and the pending save each close
                // their own. The duplicate can fail, for example when the process has no
                // descriptors left.
                if (g_unix_fd_list_append(fds, (*opened)->opened.file.fd(), &err) < 0) {
                    reply_to_message(m, ReplyRejected, std::string("写入文件失败: ") + (err ? err->message : "无法交给页面"));
                    g_clear_error(&err);
                    g_object_unref(fds);
                    g_object_unref(m);
                    return;
                }
                // From here the save lives in the table alone, so whatever drops it there removes
                // its temporary.
                std::string token = h->page_saves_.add(from, std::move(*opened), PendingSaves::Clock::now() + kSaveFillTime);
                // The fill time already runs from the moment the save is added, not from when the
                // reply goes out, so a hook that delays the answer uses up part of it.
                h->watch_page_saves();
                // This closure owns one reference to fds and one to m and releases both, so it
                // must be called exactly once, whether here or by the on_save_opened hook.
                auto answer = [m, fds, token] {
                    reply_to_message(m, ReplyOpened, token, fds);
                    g_object_unref(fds);
                    g_object_unref(m);
                };
                if (h->on_save_opened) h->on_save_opened(std::move(answer));
                else answer();
            });
    }

    static void commit_save(WebHost* h, WebKitWebView* from, WebKitUserMessage* m, GVariant* params) {
        const char* token = nullptr;
        const char* write_error = nullptr;
        g_variant_get(params, "(&s&s)", &token, &write_error);
        // The view and the current time are passed along with the token, so the table can judge
        // owner and expiry as well. When it gives nothing back, the page is told to save again.
        auto save = h->page_saves_.take(token, from, PendingSaves::Clock::now());
        if (!save) {
            reply_to_message(m, ReplyRejected, "写入文件失败: 这次保存已失效，请重新保存");
            return;
        }
        // Held for the later reply, as in open_save.
        g_object_ref(m);
        // The error text is copied because write_error points into the message, while the save is
        // captured so that it lives until the commit has run.
        h->commands_->run(
            "save_file", [save, why = std::string(write_error)] { return commit_page_save(*save, why); },
            [m](CommandReply r) {
                reply_to_message(m, r);
                g_object_unref(m);
            });
    }

    // With the web process gone nobody is left to fill or commit the saves it opened, so they are
    // dropped at once instead of waiting for their time to run out.
    static void on_web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
        static_cast<WebHost*>(data)->page_saves_.drop_owner(view);
    }

    // Tray glue.
    static gboolean on_tray_press(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        TrayEvent ev;
        // GDK sends two ordinary presses before the double-press event, so a double click reaches
        // the listener as Click, Click and then DoubleClick among the press events. A listener
        // that acts on Click has already acted by then.
        ev.kind = e->type == GDK_2BUTTON_PRESS ? TrayEvent::DoubleClick : TrayEvent::Click;
        // Buttons other than 1 and 3 are all reported as Middle, side buttons included.
        ev.button = e->button == 1 ? TrayEvent::Left : e->button == 3 ? TrayEvent::Right : TrayEvent::Middle;
        ev.state = TrayEvent::Pressed;
        if (h->tray_click_) h->tray_click_(ev);
        // FALSE lets GTK go on with the press; TRUE would keep it from emitting popup-menu, and
        // the menu would not open.
        return FALSE;
    }
    static gboolean on_tray_release(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        TrayEvent ev;
        ev.kind = TrayEvent::Click;
        ev.button = e->button == 1 ? TrayEvent::Left : e->button == 3 ? TrayEvent::Right : TrayEvent::Middle;
        ev.state = TrayEvent::Released;
        if (h->tray_click_) h->tray_click_(ev);
        return FALSE;
    }
    static void on_tray_popup(GtkStatusIcon*, guint, guint, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        if (h->tray_menu_) gtk_menu_popup_at_pointer(h->tray_menu_, nullptr);
    }
    static void on_tray_item(GtkMenuItem* item, gpointer data) {
        auto* h = static_cast<WebHost*>(data);
        // The menu items share this handler, so the id is found by comparing widget pointers. The
        // callback runs inside the loop and must not change tray_items_.
        for (auto& [id, it] : h->tray_items_)
            if (it == item && h->tray_menu_cb_) h->tray_menu_cb_(id);
    }
};

WebHost::WebHost(AppContext ctx, HostOptions opts) : ctx_(std::move(ctx)), opts_(std::move(opts)) {
    g_set_prgname(ctx_.identity.program_name.c_str());
    g_set_application_name(ctx_.identity.product_name.c_str());
    // Without a session bus there is nobody to hand a second start to; run on our own.
    GApplicationFlags flags = G_APPLICATION_DEFAULT_FLAGS;
    GError* err = nullptr;
    // The connection serves only as a probe and is released at once. Without a bus the application
    // runs non-unique: a second start is then a process with its own window and does not reach
    // on_second_instance here.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (bus) g_object_unref(bus);
    else {
        g_clear_error(&err);
        flags = G_APPLICATION_NON_UNIQUE;
    }
    // The identifier must be a valid GApplication id, that is, dot-separated elements; GTK refuses
    // to create the application otherwise.
    app_ = gtk_application_new(ctx_.identity.identifier.c_str(), flags);
    // The channel gets a reference to this host and the signal handlers get its raw pointer, so
    // the object must stay at one address while they are in use.
    commands_ = std::make_unique<CommandChannel>(*this);
    g_signal_connect(app_, "activate", G_CALLBACK(on_activate_cb), this);
}

WebHost::~WebHost() {
    // A timer left running would call into the destroyed host.
    if (save_timer_) g_source_remove(save_timer_);
    if (app_) g_object_unref(app_);
}

// Called after each save is added; a nonzero save_timer_ means the timer is already running. With
// a check every 5 seconds and a fill time of 60, an abandoned save goes after roughly 60 to 65
// seconds.
void WebHost::watch_page_saves() {
    if (save_timer_) return;
    // Looks for saves whose fill never came while any wait; stops when none does.
    save_timer_ = g_timeout_add_seconds(
        5,
        [](gpointer data) -> gboolean {
            auto* h = static_cast<WebHost*>(data);
            h->page_saves_.drop_expired(PendingSaves::Clock::now());
            if (!h->page_saves_.empty()) return G_SOURCE_CONTINUE;
            // Cleared before the source ends, so the next save starts a new timer and the
            // destructor does not remove a source that no longer exists.
            h->save_timer_ = 0;
            return G_SOURCE_REMOVE;
        },
        this);
}

bool WebHost::is_packaged_uri(const std::string& uri) {
    std::string o(kPageOrigin);
    return uri == o || starts_with(uri, o + "/");
}

int WebHost::run() {
    // The argument count is 0, so GApplication does not see the program's command line.
    int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
    // g_application_run returns 0 after an ordinary quit, so a code set by quit or fatal has to
    // take precedence here.
    if (exit_code_ != 0) return exit_code_;
    return status;
}

void WebHost::on_activate_cb(GApplication*, gpointer data) {
    auto* h = static_cast<WebHost*>(data);
    // GApplication sends activate again when a second start hands itself over to this process. The
    // flag tells that apart from the first activation, which must build the window only once.
    if (!h->activated_) {
        h->activated_ = true;
        h->first_activation();
    } else if (h->on_second_instance) {
        h->on_second_instance(*h);
    }
}

// The order counts: schemes, module folder and user script are in place before the view exists, so
// the first document already finds them.
void WebHost::build_web_view() {
    make_private_dir(opts_.data_dir);
    make_private_dir(opts_.cache_dir);
    WebKitWebsiteDataManager* mgr = webkit_website_data_manager_new(
        "base-data-directory", opts_.data_dir.c_str(), "base-cache-directory", opts_.cache_dir.c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(mgr);
    g_object_unref(mgr);

    WebKitSecurityManager* sec = webkit_web_context_get_security_manager(web_context_);
    for (auto scheme : {kPageScheme, kIpcScheme, kLocalFileScheme}) {
        std::string s(scheme);
        // Marking the schemes as secure keeps WebKit from treating requests between them as mixed
        // content. The CORS mark is needed because the page, ipc and local file schemes are
        // different origins to each other.
        webkit_security_manager_register_uri_scheme_as_secure(sec, s.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, s.c_str());
    }
    webkit_web_context_register_uri_scheme(web_context_, std::string(kPageScheme).c_str(), HostGlue::on_packaged, this,
                                           nullptr);
    webkit_web_context_register_uri_scheme(web_context_, std::string(kIpcScheme).c_str(), HostGlue::on_ipc, this,
                                           nullptr);
    webkit_web_context_register_uri_scheme(web_context_, std::string(kLocalFileScheme).c_str(),
                                           HostGlue::on_local_file, this, nullptr);
    if (auto dir = page_bytes_module_dir()) {
        // Must be set before the context starts a web process, since the module is loaded at that
        // start. The page origin goes along as the module's start-up data.
        webkit_web_context_set_web_extensions_directory(web_context_, dir->c_str());
        webkit_web_context_set_web_extensions_initialization_user_data(
            web_context_, g_variant_new_string(std::string(kPageOrigin).c_str()));
    } else {
        // Not fatal: the page script then finds no module function, reports byteRoad as 'ipc' and
        // sends save_file's bytes as a request body.
        std::cerr << "[kit] 未找到页面字节模块，字节改经 ipc 通道传送\n";
    }
    watch_page_downloads(web_context_, *this);
    if (opts_.automation) {
        webkit_web_context_set_automation_allowed(web_context_, TRUE);
        g_signal_connect(web_context_, "automation-started", G_CALLBACK(HostGlue::on_automation_started), this);
    }

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    std::string origin_glob = std::string(kPageOrigin) + "/*";
    const char* allow[] = {origin_glob.c_str(), nullptr};
    // The allow list limits the script to addresses under the packaged origin, so a document from
    // elsewhere would not get the bridge.
    WebKitUserScript* script =
        webkit_user_script_new(page_script(opts_.api_base).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, ctx_.window.devtools ? TRUE : FALSE);
    // window.open must reach the policy below, which sends it to the system browser.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    // Built with g_object_new because the context, the content manager and the automation flag can
    // only be given at construction. The view starts with a floating reference, which the window
    // takes over when first_activation adds it.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", ucm,
                                         "settings", settings, "is-controlled-by-automation",
                                         opts_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(ucm);
    g_object_unref(settings);
    g_signal_connect(view_, "load-changed", G_CALLBACK(HostGlue::on_load), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(HostGlue::on_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(HostGlue::on_create), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(HostGlue::on_script_dialog), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(HostGlue::on_context_menu), this);
    g_signal_connect(view_, "user-message-received", G_CALLBACK(HostGlue::on_user_message), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(HostGlue::on_web_process_gone), this);
    g_signal_connect(webkit_web_view_get_inspector(view_), "closed", G_CALLBACK(HostGlue::on_inspector_closed), this);
}

void WebHost::first_activation() {
    // The icon may be missing, in which case the window simply has none.
    if (GdkPixbuf* icon = app_icon()) {
        gtk_window_set_default_icon(icon);
        g_object_unref(icon);
    }
    const WindowConfig& wc = ctx_.window;
    window_ = GTK_WINDOW(gtk_application_window_new(app_));
    gtk_window_set_title(window_, wc.title.c_str());
    gtk_window_set_default_size(window_, wc.width, wc.height);
    GdkGeometry geo{};
    geo.min_width = wc.min_width;
    geo.min_height = wc.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geo, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window_, wc.resizable);
    gtk_window_set_decorated(window_, wc.decorated);
    gtk_widget_set_name(GTK_WIDGET(window_), wc.label.c_str());
    g_signal_connect(window_, "delete-event", G_CALLBACK(HostGlue::on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(HostGlue::on_destroy), this);

    build_web_view();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    // The setup hook runs before the page loads, so no command can come before it is done.
    if (setup) {
        // The window and view exist by now but are neither shown nor loaded, so the hook can use
        // them and a failed start never flashes an empty window.
        Status st = setup(*this);
        if (!st) {
            // A hook that already called quit or fatal with a nonzero code keeps that code; fatal
            // would overwrite it with 101.
            if (exit_code_ == 0) fatal("failed to run the application: " + st.error());
            return;
        }
        // The hook may also succeed and still have asked for a nonzero exit; nothing is shown or
        // loaded then.
        if (exit_code_ != 0) return;
    }
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
    std::string start = std::string(kPageOrigin) + "/" + wc.page;
    webkit_web_view_load_uri(view_, start.c_str());
}

void WebHost::fatal(const std::string& line) {
    std::cerr << line << std::endl;
    exit_code_ = 101;
    // This only asks the main loop to end and returns to the caller, which has to stop by itself,
    // as first_activation does.
    g_application_quit(G_APPLICATION(app_));
}

// A code of 0 cannot be told from "no code set", so run then returns GApplication's own status.
void WebHost::quit(int exit_code) {
    exit_code_ = exit_code;
    g_application_quit(G_APPLICATION(app_));
}

GtkWindow* WebHost::window(const std::string& label) const {
    // There is one window, so other labels give null, and so does the right label once the window
    // has been destroyed.
    return label == ctx_.window.label ? window_ : nullptr;
}

void WebHost::show_window() {
    if (window_) gtk_widget_show(GTK_WIDGET(window_));
}
void WebHost::unminimize_window() {
    if (window_) gtk_window_deiconify(window_);
}
void WebHost::focus_window() {
    if (window_) gtk_window_present(window_);
}
void WebHost::hide_window() {
    if (window_) gtk_widget_hide(GTK_WIDGET(window_));
}

bool WebHost::devtools_open() const { return devtools_open_; }

// The state is kept in a flag set here and corrected by on_inspector_closed when the user closes
// the inspector directly.
void WebHost::toggle_devtools() {
    if (!view_) return;
    WebKitWebInspector* insp = webkit_web_view_get_inspector(view_);
    if (devtools_open_) {
        webkit_web_inspector_close(insp);
        devtools_open_ = false;
    } else {
        webkit_web_inspector_show(insp);
        devtools_open_ = true;
    }
}

std::optional<std::string> WebHost::pick_folder() {
    GtkWidget* dlg = gtk_file_chooser_dialog_new("选择项目根目录", window_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "取消",
                                                 GTK_RESPONSE_CANCEL, "选择", GTK_RESPONSE_ACCEPT, nullptr);
    std::optional<std::string> out;
    // Runs a nested main loop until the user answers, so other callbacks of this host can run
    // meanwhile. It must be called on the GTK thread.
    if (gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_ACCEPT) {
        // The name is null when the choice has no local path; the result then stays empty, just as
        // after a cancel.
        if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dlg))) {
            out = f;
            g_free(f);
        }
    }
    gtk_widget_destroy(dlg);
    return out;
}

void WebHost::emit_to_page(const std::string& event, const json::value& payload) {
    if (!view_) return;
    // The leading test skips the call when the document has no bridge, so such an event is dropped
    // without a script error. Both arguments are written as JSON, which is valid script: event "a"
    // with a null payload ends in _deliver("a",null).
    std::string js = "window.__PRAVEN_HOST__&&window.__PRAVEN_HOST__._deliver(" +
                     json::serialize(json::string(event)) + "," + json::serialize(payload) + ");";
    webkit_web_view_evaluate_javascript(view_, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebHost::emit_event(const std::string& event, const std::string& payload_json) {
    boost::system::error_code ec;
    json::value payload = json::parse(payload_json, ec);
    // Text that is not valid JSON does not stop the event; the handlers get it with a null
    // payload.
    emit_to_page(event, ec ? json::value(nullptr) : payload);
}

Status WebHost::shell_open(const std::string& url) {
    // The scheme test is repeated here although on_policy and on_create make it too, so the rule
    // also holds for other callers. Prefixes must be in lower case.
    if (!(starts_with(url, "http://") || starts_with(url, "https://") || starts_with(url, "mailto:")))
        return fail("shell open refused for " + url + ": only http, https and mailto addresses");
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &err)) {
        std::string why = err ? err->message : "unknown error";
        g_clear_error(&err);
        return fail(why);
    }
    return ok();
}

// GtkStatusIcon is deprecated in GTK 3; the warnings are silenced for this one function.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
Status WebHost::create_tray(const std::string& tooltip, const std::vector<TrayItem>& items,
                            std::function<void(const TrayEvent&)> on_click,
                            std::function<void(const std::string&)> on_menu) {
    GdkPixbuf* icon = app_icon();
    if (!icon) return fail("the application has no icon");
    tray_menu_ = GTK_MENU(gtk_menu_new());
    // No widget owns the menu, so the host takes over its floating reference; otherwise nothing
    // would keep it alive between popups.
    g_object_ref_sink(tray_menu_);
    for (const auto& item : items) {
        GtkWidget* mi = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_widget_set_sensitive(mi, item.enabled);
        g_signal_connect(mi, "activate", G_CALLBACK(HostGlue::on_tray_item), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(tray_menu_), mi);
        // The pointers are borrowed from the menu, which owns the items, so they are valid only as
        // long as the menu keeps them.
        tray_items_.emplace_back(item.id, GTK_MENU_ITEM(mi));
    }
    gtk_widget_show_all(GTK_WIDGET(tray_menu_));
    tray_ = gtk_status_icon_new_from_pixbuf(icon);
    g_object_unref(icon);
    if (!tray_) return fail("the tray icon could not be created");
    gtk_status_icon_set_tooltip_text(tray_, tooltip.c_str());
    gtk_status_icon_set_title(tray_, tooltip.c_str());
    gtk_status_icon_set_name(tray_, ctx_.identity.identifier.c_str());
    // Either function may be empty, since the tray handlers test them before calling.
    tray_click_ = std::move(on_click);
    tray_menu_cb_ = std::move(on_menu);
    g_signal_connect(tray_, "button-press-event", G_CALLBACK(HostGlue::on_tray_press), this);
    g_signal_connect(tray_, "button-release-event", G_CALLBACK(HostGlue::on_tray_release), this);
    g_signal_connect(tray_, "popup-menu", G_CALLBACK(HostGlue::on_tray_popup), this);
    gtk_status_icon_set_visible(tray_, TRUE);
    return ok();
}
G_GNUC_END_IGNORE_DEPRECATIONS

GtkMenuItem* WebHost::tray_item(const std::string& id) const {
    // Returns the first match, so of two items with the same id only the earlier one can be
    // reached this way.
    for (auto& [i, it] : tray_items_)
        if (i == id) return it;
    return nullptr;
}

}  // namespace praven::kit
