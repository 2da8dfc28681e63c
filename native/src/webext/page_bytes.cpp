// Loaded by WebKit into the web process of the host's view. It gives the packaged page one
// function, `__PRAVEN_SAVE_FILE__(argsJson, bytes, resolve, reject)`, that saves bytes as
// save_file does with one copy, like the host's own write: the host opens the hidden temporary
// beside the target and hands over its descriptor, this process writes the page's bytes straight
// into it, and the host renames it. (A custom-scheme POST makes the engine copy a large body out
// of the web process several times, which cost an order of magnitude more than the host's own
// write.) The page's bridge script takes the function and removes it from the window.
#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr const char* kFunctionName = "__PRAVEN_SAVE_FILE__";
constexpr const char* kOpenMessage = "praven:save-open";
constexpr const char* kCommitMessage = "praven:save-commit";
// Reply kinds, as the host sends them.
enum ReplyKind : guint32 { ReplyJson = 0, ReplyRejected = 2, ReplyOpened = 3 };

std::string g_page_origin;

// One save between the page's call and the host's last answer. The bytes stay referenced until
// they are written, and their data is read only then (the page may have let go of them).
struct Pending {
    WebKitWebPage* page;
    JSCValue* bytes;
    JSCValue* resolve;
    JSCValue* reject;
    guint64 length;
};

void settle(Pending* p, bool resolved, const std::string& text) {
    JSCValue* r = jsc_value_function_call(resolved ? p->resolve : p->reject, G_TYPE_STRING, text.c_str(), G_TYPE_NONE);
    if (r) g_object_unref(r);
    g_object_unref(p->bytes);
    g_object_unref(p->resolve);
    g_object_unref(p->reject);
    delete p;
}

// The host's answer: its kind and text; false when it cannot be read (`text` then says why).
bool read_reply(GObject* source, GAsyncResult* result, WebKitUserMessage** message, guint32& kind, std::string& text) {
    GError* err = nullptr;
    *message = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &err);
    if (!*message) {
        text = std::string("the host did not answer: ") + (err ? err->message : "unknown error");
        g_clear_error(&err);
        return false;
    }
    GVariant* params = webkit_user_message_get_parameters(*message);
    if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(uay)"))) {
        text = "the host's answer could not be read";
        return false;
    }
    GVariant* bytes = nullptr;
    g_variant_get(params, "(u@ay)", &kind, &bytes);
    gsize size = 0;
    const char* body = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
    text.assign(body ? body : "", size);
    g_variant_unref(bytes);
    return true;
}

void on_committed(GObject* source, GAsyncResult* result, gpointer data) {
    auto* p = static_cast<Pending*>(data);
    WebKitUserMessage* m = nullptr;
    guint32 kind = ReplyRejected;
    std::string text;
    bool read = read_reply(source, result, &m, kind, text);
    settle(p, read && kind == ReplyJson, text);
    if (m) g_object_unref(m);
}

// Writes the announced length of the page's bytes (or what is left of them) into `fd` and closes
// it; the write's failure text, empty when every byte went.
std::string fill(int fd, Pending* p) {
    gsize size = jsc_value_typed_array_get_size(p->bytes);
    const char* at = static_cast<const char*>(jsc_value_typed_array_get_data(p->bytes, nullptr));
    size = std::min<gsize>(size, p->length);
    std::string error;
    while (size > 0) {
        ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : EIO);
            break;
        }
        at += n;
        size -= static_cast<gsize>(n);
    }
    if (close(fd) != 0 && error.empty()) error = std::strerror(errno);
    return error;
}

void on_opened(GObject* source, GAsyncResult* result, gpointer data) {
    auto* p = static_cast<Pending*>(data);
    WebKitUserMessage* m = nullptr;
    guint32 kind = ReplyRejected;
    std::string token;
    if (!read_reply(source, result, &m, kind, token) || kind != ReplyOpened) {
        settle(p, kind == ReplyJson, token);
        if (m) g_object_unref(m);
        return;
    }
    GError* err = nullptr;
    GUnixFDList* fds = webkit_user_message_get_fd_list(m);
    int fd = fds ? g_unix_fd_list_get(fds, 0, &err) : -1;  // a duplicate, ours to close
    std::string error;
    if (fd < 0) {
        error = std::string("the host's file did not arrive: ") + (err ? err->message : "no descriptor");
        g_clear_error(&err);
    } else {
        error = fill(fd, p);
    }
    g_object_unref(m);
    // The host renames the file, or with a failure text drops it.
    WebKitUserMessage* commit =
        webkit_user_message_new(kCommitMessage, g_variant_new("(ss)", token.c_str(), error.c_str()));
    webkit_web_page_send_message_to_view(p->page, commit, nullptr, on_committed, p);
}

void save_file(GPtrArray* args, gpointer page) {
    if (args->len < 4) return;
    auto* json = static_cast<JSCValue*>(g_ptr_array_index(args, 0));
    auto* bytes = static_cast<JSCValue*>(g_ptr_array_index(args, 1));
    auto* p = new Pending{WEBKIT_WEB_PAGE(page), static_cast<JSCValue*>(g_object_ref(bytes)),
                          static_cast<JSCValue*>(g_object_ref(g_ptr_array_index(args, 2))),
                          static_cast<JSCValue*>(g_object_ref(g_ptr_array_index(args, 3))), 0};
    if (!jsc_value_is_typed_array(bytes) || jsc_value_typed_array_get_type(bytes) != JSC_TYPED_ARRAY_UINT8) {
        settle(p, false, "the bytes must be a Uint8Array");
        return;
    }
    p->length = jsc_value_typed_array_get_size(bytes);
    char* args_json = jsc_value_to_string(json);
    WebKitUserMessage* m = webkit_user_message_new(kOpenMessage, g_variant_new("(st)", args_json, p->length));
    g_free(args_json);
    webkit_web_page_send_message_to_view(p->page, m, nullptr, on_opened, p);
}

bool is_packaged(const char* uri) {
    if (!uri) return false;
    std::string u(uri);
    return u == g_page_origin || u.rfind(g_page_origin + "/", 0) == 0;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    // Only the packaged page's own top frame gets the function.
    if (!webkit_frame_is_main_frame(frame) || !is_packaged(webkit_frame_get_uri(frame))) return;
    JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* fn = jsc_value_new_function_variadic(ctx, kFunctionName, G_CALLBACK(save_file), page, nullptr,
                                                   G_TYPE_NONE);
    JSCValue* global = jsc_context_get_global_object(ctx);
    jsc_value_object_set_property(global, kFunctionName, fn);
    g_object_unref(global);
    g_object_unref(fn);
    g_object_unref(ctx);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                             const GVariant* user_data) {
    auto* v = const_cast<GVariant*>(user_data);
    if (!v || !g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) return;
    g_page_origin = g_variant_get_string(v, nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
