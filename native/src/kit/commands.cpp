#include "kit/commands.hpp"

#if __has_include("bridge/dispatch.hpp")
#include "bridge/dispatch.hpp"
#define PRAVEN_HAS_DISPATCH 1
#endif

namespace praven::kit {

#ifdef PRAVEN_HAS_DISPATCH
CommandReply run_command(const std::string& name, std::string_view body, bool bytes_payload, HostServices& host) {
    auto r = bridge::dispatch_invoke(name, body, host, bytes_payload);
    switch (r.kind) {
        case bridge::InvokeReply::Json: return {CommandReply::Json, std::move(r.body)};
        case bridge::InvokeReply::Bytes: return {CommandReply::Bytes, std::move(r.body)};
        case bridge::InvokeReply::Rejected: return {CommandReply::Rejected, std::move(r.body)};
        case bridge::InvokeReply::NotHandled: break;
    }
    return {CommandReply::Rejected, r.body.empty() ? "Command " + name + " not found" : std::move(r.body)};
}
#else
// Until the dispatcher is linked in: the host's own commands only.
CommandReply run_command(const std::string& name, std::string_view, bool, HostServices& host) {
    if (name == "app_version") return {CommandReply::Json, "\"0.1.0\""};
    if (name == "quit_app") {
        host.quit(0);
        return {CommandReply::Json, "null"};
    }
    if (name == "toggle_devtools") {
        host.toggle_devtools();
        return {CommandReply::Json, "null"};
    }
    return {CommandReply::Rejected, "Command " + name + " not found"};
}
#endif

}  // namespace praven::kit
