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

// How one request of the page arrived.
struct CommandRequest {
    std::string name;
    std::string args;          // the JSON argument object ("{}" when the page sent none)
    std::string bytes;         // a binary body that came beside the arguments (save_file's content)
    bool bytes_payload = false;  // the page posted a binary body instead of a JSON argument object
    bool has_bytes = false;      // `bytes` carries a body beside `args`
    bool binary_replies = false; // the page reads byte lists as binary
};

CommandReply run_command(const CommandRequest& request, HostServices& host);

}  // namespace praven::kit
