/*
 * Passes work between the GLib main loop and the command thread. submit wraps a request as a body,
 * and run queues that body on the thread and posts its reply back to the loop. While a body runs,
 * its toolkit calls go the other way through MainLoopServices, which waits for each result except
 * when emitting events.
 */
#include "kit/command_channel.hpp"

#include <glib.h>

#include <future>
#include <memory>

namespace praven::kit {

namespace {

// Hands `fn` to the default main context (it runs there on the next turn of the loop).
void post_to_main_loop(std::function<void()> fn) {
    // The heap copy outlives this call and is deleted by the destroy callback after it has run. If
    // the calling thread already owns the context, GLib runs the function before returning.
    auto* heap = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace

void run_on_main_loop(const std::function<void()>& fn) {
    // Without this shortcut the main loop would wait for a task that only it can run.
    if (g_main_context_is_owner(g_main_context_default())) {
        fn();
        return;
    }
    // Shared, so that the promise outlives set_value even if the waiting thread wakes and returns
    // first.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    post_to_main_loop([fn, done] {
        fn();
        done->set_value();
    });
    finished.wait();
}

void CommandChannel::MainLoopServices::quit(int exit_code) {
    run_on_main_loop([&] { toolkit_.quit(exit_code); });
}

void CommandChannel::MainLoopServices::toggle_devtools() {
    run_on_main_loop([&] { toolkit_.toggle_devtools(); });
}

std::optional<std::string> CommandChannel::MainLoopServices::pick_folder() {
    std::optional<std::string> picked;
    // Capturing by reference works because the call returns only after the function has run.
    run_on_main_loop([&] { picked = toolkit_.pick_folder(); });
    return picked;
}

// Posted, not waited for: a command's progress must not hold its ffmpeg run.
void CommandChannel::MainLoopServices::emit_event(const std::string& event, const std::string& payload_json) {
    // The strings are copied because the caller may be gone before the event is sent; this object
    // must still exist by then.
    post_to_main_loop([this, event, payload_json] { toolkit_.emit_event(event, payload_json); });
}

void CommandChannel::submit(CommandRequest request, std::function<void(CommandReply)> answer) {
    // std::function needs a copyable callable; sharing the request avoids copying its binary body.
    auto shared = std::make_shared<CommandRequest>(std::move(request));
    std::string name = shared->name;
    run(std::move(name), [this, shared] { return run_command(*shared, services_); }, std::move(answer));
}

void CommandChannel::run(std::string name, std::function<CommandReply()> body,
                         std::function<void(CommandReply)> answer) {
    auto reply_to = std::make_shared<std::function<void(CommandReply)>>(std::move(answer));
    thread_.submit(
        std::move(name),
        [body = std::move(body)] {
            CommandReply r = body();
            bridge::InvokeReply out;
            out.kind = r.kind == CommandReply::Json    ? bridge::InvokeReply::Json
                       : r.kind == CommandReply::Bytes ? bridge::InvokeReply::Bytes
                                                       : bridge::InvokeReply::Rejected;
            out.body = std::move(r.body);
            return out;
        },
        [reply_to](bridge::InvokeReply r) {
            CommandReply reply{r.kind == bridge::InvokeReply::Json    ? CommandReply::Json
                               : r.kind == bridge::InvokeReply::Bytes ? CommandReply::Bytes
                                                                      : CommandReply::Rejected,
                               std::move(r.body)};
            auto moved = std::make_shared<CommandReply>(std::move(reply));
            post_to_main_loop([reply_to, moved] { (*reply_to)(std::move(*moved)); });
        });
}

}  // namespace praven::kit
