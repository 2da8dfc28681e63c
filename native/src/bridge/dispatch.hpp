#pragma once
// The one entry through which the page reaches every native command: a fixed table of 31 command
// descriptors (name, argument keys and types, result kind, body), the reading of the arguments
// from the JSON argument object, registration of the folders a command names with the file
// server, and the encoding of the reply.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/host_services.hpp"
#include "bridge/records.hpp"
#include "bridge/result.hpp"

namespace praven::bridge {

// The event through which assemble_videos, mix_video_audio and compose_final_video tell the page how
// far they are: {"command": <name>, "percent": 0..100}, rising, 100 once the result is written.
inline constexpr const char* kVideoProgressEvent = "praven://video-progress";

struct InvokeReply {
    enum Kind { Json, Bytes, Rejected, NotHandled } kind;
    // The JSON text (Json), the raw bytes (Bytes), the rejection text (Rejected), or for a name
    // outside the set the text the host rejects with, "Command {} not found" (NotHandled).
    std::string body;
};

// `json_args` is the argument object as JSON text (empty counts as {}). When `is_bytes_payload`
// is true, or the text is not JSON at all, the call carried binary data instead of arguments:
// commands that take arguments reject it, commands without arguments ignore it.
InvokeReply dispatch_invoke(const std::string& command, std::string_view json_args, HostServices& host);
InvokeReply dispatch_invoke(const std::string& command, std::string_view json_args, HostServices& host,
                            bool is_bytes_payload);

// How the page's channel carries bytes beside the JSON contract above.
struct ByteTransport {
    // The binary body that came beside the argument object: the file content of `save_file`
    // (its `req` then carries the other fields; `data`, if present, is ignored). Other commands
    // ignore it.
    const std::string* body = nullptr;
    // Answer byte lists (`read_file`) as raw bytes instead of a JSON list of numbers.
    bool byte_lists_as_bytes = false;
};
InvokeReply dispatch_invoke(const std::string& command, std::string_view json_args, HostServices& host,
                            const ByteTransport& transport);

// For a caller that writes save_file's bytes itself: the `req` argument read as dispatch_invoke
// reads it when the bytes come beside it (the same rejection texts; `data` left empty), with its
// root handed to the file server, and the answer dispatch_invoke gives for the saved path.
Result<SaveFileRequest> read_save_file_args(std::string_view json_args);
std::string save_file_answer(const std::string& path);

// Path and PathList read like Text and TextList and name a file, folder or part of one: a control
// character in them refuses the call before anything is touched.
enum class ArgType { Text, TextList, Path, PathList, OptionalU64, Record, App, Window };
enum class ResultKind { Nothing, Text, OptionalText, TextList, Boolean, U16, ByteList, RawBytes, Record, RecordList };

struct ArgSpec {
    std::string_view key;
    ArgType type;
    std::string_view record = {};  // the record name for ArgType::Record
};

// Read-only view of the command table.
struct CommandInfo {
    std::string_view name;
    std::vector<ArgSpec> args;
    ResultKind result;
};
std::vector<CommandInfo> command_table();

// Reads and converts the arguments of a known command without calling its body; the rejection
// text, or nullopt when every argument reads. An unknown name gives "Command {} not found".
std::optional<std::string> check_args(const std::string& command, std::string_view json_args);
std::optional<std::string> check_args(const std::string& command, std::string_view json_args,
                                      const ByteTransport& transport);

}  // namespace praven::bridge

namespace praven {
using bridge::dispatch_invoke;
using bridge::InvokeReply;
}  // namespace praven
