#pragma once
// The named-command side of the ipc scheme: hands one request to the dispatcher and says how the
// reply travels back to the page.
#include <string>
#include <string_view>

#include "bridge/host_services.hpp"

namespace praven::kit {

struct CommandReply {
    enum Kind { Json, Bytes, Rejected } kind = Rejected;
    std::string body;  // JSON text, raw bytes, or the rejection text
};

// `bytes_payload` is true when the page posted a binary body instead of a JSON argument object.
CommandReply run_command(const std::string& name, std::string_view body, bool bytes_payload, HostServices& host);

}  // namespace praven::kit
