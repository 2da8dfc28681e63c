/*
 * Runs one page request through the dispatcher and maps the outcome to a reply for the page.
 */
#include "kit/commands.hpp"

#include "bridge/dispatch.hpp"

namespace praven::kit {

CommandReply run_command(const CommandRequest& request, HostServices& host) {
    bridge::InvokeReply r;
    if (request.bytes_payload) {
        r = bridge::dispatch_invoke(request.name, request.args, host, true);
    } else {
        bridge::ByteTransport transport;
        // The transport merely points into the request, which must outlive the dispatch. Null
        // means that no body came, as opposed to an empty one.
        transport.body = request.has_bytes ? &request.bytes : nullptr;
        transport.byte_lists_as_bytes = request.binary_replies;
        r = bridge::dispatch_invoke(request.name, request.args, host, transport);
    }
    switch (r.kind) {
        case bridge::InvokeReply::Json: return {CommandReply::Json, std::move(r.body)};
        case bridge::InvokeReply::Bytes: return {CommandReply::Bytes, std::move(r.body)};
        case bridge::InvokeReply::Rejected: return {CommandReply::Rejected, std::move(r.body)};
        case bridge::InvokeReply::NotHandled: break;
    }
    // An unhandled command becomes a rejection, with a general text if the dispatcher gave none.
    return {CommandReply::Rejected, r.body.empty() ? "Command " + request.name + " not found" : std::move(r.body)};
}

}  // namespace praven::kit
