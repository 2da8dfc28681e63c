// Loaded by WebKit into the web process of the host's view. It gives the packaged page one
// function, `__PRAVEN_SEND_BYTES__(command, argsJson, bytes, resolve, reject)`, that hands a
// command with a byte payload to the host without the network stack: the bytes are copied once
// into a memory file whose descriptor travels with the message, so the host reads them straight
// from it. (A custom-scheme POST makes the engine copy a large body out of the web process several
// times, which cost an order of magnitude more than the host's own write.) The page's bridge
// script takes the function and removes it from the window.
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr const char* kFunctionName = "__PRAVEN_SEND_BYTES__";
constexpr const char* kMessageName = "praven:cmd-bytes";
// Reply kinds, as the host sends them.
enum ReplyKind : guint32 { ReplyJson = 0, ReplyBytes = 1, ReplyRejected = 2 };

std::string g_page_origin;

struct Pending {
    JSCValue* resolve;
    JSCValue* reject;
};

void settle(Pending* p, JSCValue* fn, GType type, const void* value) {
    JSCValue* r = type == G_TYPE_STRING ? jsc_value_function_call(fn, G_TYPE_STRING, value, G_TYPE_NONE)
                                        : jsc_value_function_call(fn, JSC_TYPE_VALUE, value, G_TYPE_NONE);
    if (r) g_object_unref(r);
    g_object_unref(p->resolve);
    g_object_unref(p->reject);
    delete p;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* p = static_cast<Pending*>(data);
    GError* err = nullptr;
    WebKitUserMessage* m = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &err);
    if (!m) {
        std::string text = std::string("the host did not answer: ") + (err ? err->message : "unknown error");
        g_clear_error(&err);
        settle(p, p->reject, G_TYPE_STRING, text.c_str());
        return;
    }
    GVariant* params = webkit_user_message_get_parameters(m);
    guint32 kind = ReplyRejected;
    gsize size = 0;
    const char* body = "";
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(uay)"))) {
        GVariant* bytes = nullptr;
        g_variant_get(params, "(u@ay)", &kind, &bytes);
        body = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
        std::string copy(body ? body : "", size);
        g_variant_unref(bytes);
        if (kind == ReplyBytes) {
            JSCContext* ctx = jsc_value_get_context(p->resolve);
            auto* heap = new std::string(std::move(copy));
            JSCValue* buffer = jsc_value_new_array_buffer(
                ctx, heap->data(), heap->size(), [](gpointer s) { delete static_cast<std::string*>(s); }, heap);
            settle(p, p->resolve, JSC_TYPE_VALUE, buffer);
            g_object_unref(buffer);
        } else {
            settle(p, kind == ReplyJson ? p->resolve : p->reject, G_TYPE_STRING, copy.c_str());
        }
    } else {
        settle(p, p->reject, G_TYPE_STRING, "the host's answer could not be read");
    }
    g_object_unref(m);
}

// Writes all of `size` bytes at `data` into a fresh memory file; -1 (errno set) when it cannot.
int bytes_to_memory_file(const void* data, size_t size) {
    int fd = memfd_create("praven-bytes", MFD_CLOEXEC);
    if (fd < 0) return -1;
    auto* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int saved = errno ? errno : EIO;
            close(fd);
            errno = saved;
            return -1;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return fd;
}

void send_bytes(GPtrArray* args, gpointer page) {
    if (args->len < 5) return;
    auto* command = static_cast<JSCValue*>(g_ptr_array_index(args, 0));
    auto* json = static_cast<JSCValue*>(g_ptr_array_index(args, 1));
    auto* bytes = static_cast<JSCValue*>(g_ptr_array_index(args, 2));
    auto* p = new Pending{static_cast<JSCValue*>(g_object_ref(g_ptr_array_index(args, 3))),
                          static_cast<JSCValue*>(g_object_ref(g_ptr_array_index(args, 4)))};
    if (!jsc_value_is_typed_array(bytes) || jsc_value_typed_array_get_type(bytes) != JSC_TYPED_ARRAY_UINT8) {
        settle(p, p->reject, G_TYPE_STRING, "the bytes must be a Uint8Array");
        return;
    }
    gsize length = 0;
    const void* data = jsc_value_typed_array_get_data(bytes, &length);
    int fd = bytes_to_memory_file(data, length);
    if (fd < 0) {
        std::string text = std::string("the bytes could not be handed to the host: ") + std::strerror(errno);
        settle(p, p->reject, G_TYPE_STRING, text.c_str());
        return;
    }
    char* name = jsc_value_to_string(command);
    char* args_json = jsc_value_to_string(json);
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
    WebKitUserMessage* m =
        webkit_user_message_new_with_fd_list(kMessageName, g_variant_new("(ssh)", name, args_json, 0), fds);
    g_object_unref(fds);
    g_free(name);
    g_free(args_json);
    webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page), m, nullptr, on_reply, p);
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
    JSCValue* fn = jsc_value_new_function_variadic(ctx, kFunctionName, G_CALLBACK(send_bytes), page, nullptr,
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
