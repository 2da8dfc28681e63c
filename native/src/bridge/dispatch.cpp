/*
 * Turns a command name and its argument text into a reply, driven by one table of descriptors. A
 * call looks up its descriptor, reads and converts the arguments in table order, registers the
 * folder the request names as a served root, runs the body and encodes the answer as JSON or raw
 * bytes. The first failure ends the call, so no root is registered and no body runs on arguments
 * that were refused. The checking entry points share the same lookup and reading but stop before
 * the later steps, so their refusals match those of a real call given the same payload and
 * transport.
 */
#include "bridge/dispatch.hpp"

#include <boost/json.hpp>
#include <functional>
#include <variant>

#include "bridge/file_commands.hpp"
#include "bridge/paths.hpp"
#include "bridge/records_json.hpp"
#include "bridge/served_roots.hpp"
#include "bridge/text_commands.hpp"
#include "bridge/text_util.hpp"
#include "download/downloads.hpp"
#include "scan/scan.hpp"
#include "shop/project.hpp"
#include "video/video_commands.hpp"

namespace praven::bridge {
namespace json = boost::json;

namespace {

using ArgValue = std::variant<std::monostate, std::string, std::vector<std::string>, std::optional<std::uint64_t>,
                              SaveFileRequest, AssembleVideosRequest, MixVideoAudioRequest, ComposeFinalVideoRequest>;

// What a body answers before encoding: a JSON value, or raw bytes for the one binary command.
struct Output {
    // Stays null for raw and byte-list results, whose content travels in the bytes member instead;
    // the descriptor's result kind tells the encoder which of the two to use.
    json::value json;
    std::string bytes;
};

// The converted arguments of one call, in the order of the descriptor.
struct Args {
    std::vector<ArgValue> values;
    // Null while the arguments are read and set just before the body runs; bodies such as quit_app
    // use it without a check.
    HostServices* host = nullptr;

    // The index is the argument's position in the descriptor. std::get throws
    // std::bad_variant_access when the stored type differs, and the index itself is not checked,
    // so a body must agree with its descriptor's argument list.
    const std::string& text(std::size_t i) const { return std::get<std::string>(values[i]); }
    const std::vector<std::string>& texts(std::size_t i) const { return std::get<std::vector<std::string>>(values[i]); }
    std::optional<std::uint64_t> u64(std::size_t i) const { return std::get<std::optional<std::uint64_t>>(values[i]); }
    // Returns a mutable reference so that a body can move a large record out instead of copying
    // it.
    template <class R>
    R& record(std::size_t i) { return std::get<R>(values[i]); }
};

// Which folder of the request joins `served_roots` once the arguments are read.
enum class Serve { None, RootPath, SaveFileRoot, Folder };

// One row of the command table. The argument list, the serve rule and the body depend on each
// other by position: reordering the arguments means changing the indexes in the body, and the
// serve rules that use an argument take the first one.
struct Descriptor {
    std::string_view name;
    std::vector<ArgSpec> args;
    ResultKind result;
    Serve serve;
    std::function<Result<Output>(Args&)> body;
};

// Encoders from a body's typed answer to the reply's JSON.
Result<Output> out(const Status& s) {
    // A success without a value is encoded as JSON null.
    if (!s) return fail(s.error());
    return Output{nullptr, {}};
}
Result<Output> out(const Result<std::string>& r) {
    if (!r) return fail(r.error());
    return Output{json::string(*r), {}};
}
Result<Output> out(const Result<std::vector<std::string>>& r) {
    if (!r) return fail(r.error());
    json::array a;
    a.reserve(r->size());
    for (const auto& s : *r) a.emplace_back(s);
    return Output{std::move(a), {}};
}
// A byte list stays bytes until the reply is encoded: as JSON numbers, or raw for the page's channel.
Result<Output> out(const Result<std::vector<std::uint8_t>>& r) {
    if (!r) return fail(r.error());
    // The string is only a byte container here; it need not be valid UTF-8 and must not be put
    // into the JSON member.
    return Output{nullptr, std::string(r->begin(), r->end())};
}

// Iterates as unsigned char so that high bytes stay positive: the bytes 0x00 0x41 0xFF become
// [0,65,255], whatever the sign of plain char.
json::value number_list(const std::string& bytes) {
    json::array a;
    a.reserve(bytes.size());
    for (unsigned char b : bytes) a.emplace_back(static_cast<std::uint64_t>(b));
    return a;
}
template <class T>
Result<Output> out_record(const Result<T>& r) {
    // The to_json overload is chosen by the record type, so a command with a new record type needs
    // an overload for it before it can use this encoder.
    if (!r) return fail(r.error());
    return Output{to_json(*r), {}};
}
Result<Output> out_raw(Result<std::string> r) {
    if (!r) return fail(r.error());
    return Output{nullptr, std::move(*r)};
}

// A video command's percentage as host events, one per rise.
video::ProgressSink progress_events(HostServices* host, std::string_view command) {
    // Without a host the sink is empty. Otherwise it keeps the bare host pointer, so the host must
    // outlive the sink, and its own copy of the command name.
    if (!host) return {};
    return [host, name = std::string(command)](int percent) {
        // The event's payload is JSON text, for example
        // {"command":"mix_video_audio","percent":40}; the command name lets a listener tell the
        // video commands apart, as they share one event.
        host->emit_event(kVideoProgressEvent, json::serialize(json::object{{"command", name}, {"percent", percent}}));
    };
}

// Specs shared by several rows, so that the same key and type are used wherever a root, category,
// file name or path is expected.
constexpr ArgSpec kRoot{"root_path", ArgType::Path};
constexpr ArgSpec kCategory{"category", ArgType::Path};
constexpr ArgSpec kFileName{"file_name", ArgType::Path};
constexpr ArgSpec kPath{"path", ArgType::Path};

const std::vector<Descriptor>& table() {
    using R = ResultKind;
    // Built once, on the first call, and not changed afterwards, so pointers into it stay valid
    // for the life of the process and several threads may look up commands at once.
    static const std::vector<Descriptor> t = {
        {"quit_app", {{"app", ArgType::App}}, R::Nothing, Serve::None,
         [](Args& a) { a.host->quit(0); return out(ok()); }},
        {"toggle_devtools", {{"window", ArgType::Window}}, R::Nothing, Serve::None,
         [](Args& a) { a.host->toggle_devtools(); return out(ok()); }},
        {"app_version", {}, R::Text, Serve::None, [](Args&) { return out(Result<std::string>("0.1.0")); }},
        {"create_project_structure", {kRoot}, R::Nothing, Serve::RootPath,
         [](Args& a) { return out(shop::create_project_structure(a.text(0))); }},
        {"ensure_project_dirs", {kRoot, {"dirs", ArgType::PathList}}, R::Nothing, Serve::RootPath,
         [](Args& a) { return out(shop::ensure_project_dirs(a.text(0), a.texts(1))); }},
        {"is_valid_project_root", {kPath}, R::Boolean, Serve::None,
         [](Args& a) { return Result<Output>(Output{shop::is_valid_project_root(a.text(0)), {}}); }},
        {"pick_folder", {}, R::OptionalText, Serve::None,
         [](Args& a) {
             // The folder comes from the host and not from an argument, so the row has Serve::None
             // and the body registers the root itself. No choice answers null and registers
             // nothing.
             auto picked = a.host->pick_folder();
             if (!picked) return Result<Output>(Output{nullptr, {}});
             std::string folder = utf8_lossy(*picked);
             add_served_root(folder);
             return Result<Output>(Output{json::string(folder), {}});
         }},
        {"save_file", {{"req", ArgType::Record, "SaveFileRequest"}}, R::Text, Serve::SaveFileRoot,
         [](Args& a) { return out(save_file(a.record<SaveFileRequest>(0))); }},
        {"read_file", {kRoot, kCategory, kFileName}, R::ByteList, Serve::RootPath,
         [](Args& a) { return out(read_file(a.text(0), a.text(1), a.text(2))); }},
        {"delete_file", {kRoot, kCategory, kFileName}, R::Nothing, Serve::RootPath,
         [](Args& a) { return out(delete_file(a.text(0), a.text(1), a.text(2))); }},
        {"file_exists", {kRoot, kCategory, kFileName}, R::Boolean, Serve::RootPath,
         [](Args& a) { return Result<Output>(Output{file_exists(a.text(0), a.text(1), a.text(2)), {}}); }},
        {"resolve_file_path", {kRoot, kCategory, kFileName}, R::Text, Serve::RootPath,
         [](Args& a) { return out(resolve_file_path(a.text(0), a.text(1), a.text(2))); }},
        {"list_files", {kRoot, kCategory}, R::RecordList, Serve::RootPath,
         [](Args& a) { return out_record(list_files(a.text(0), a.text(1))); }},
        {"create_directory", {kRoot, kCategory, {"dir_name", ArgType::Path}}, R::Text, Serve::RootPath,
         [](Args& a) { return out(create_directory(a.text(0), a.text(1), a.text(2))); }},
        {"list_subdirs", {kRoot, kCategory}, R::TextList, Serve::RootPath,
         [](Args& a) { return out(list_subdirs(a.text(0), a.text(1))); }},
        {"rename_directory",
         {kRoot, kCategory, {"old_dir_name", ArgType::Path}, {"new_dir_name", ArgType::Path}},
         R::Text, Serve::RootPath,
         [](Args& a) { return out(rename_directory(a.text(0), a.text(1), a.text(2), a.text(3))); }},
        {"delete_directory_recursive", {kRoot, kCategory}, R::Nothing, Serve::RootPath,
         [](Args& a) { return out(delete_directory_recursive(a.text(0), a.text(1))); }},
        {"read_image_as_data_url", {kRoot, kCategory, kFileName}, R::Text, Serve::RootPath,
         [](Args& a) { return out(read_image_as_data_url(a.text(0), a.text(1), a.text(2))); }},
        {"read_text_file", {kPath}, R::Text, Serve::None, [](Args& a) { return out(read_text_file(a.text(0))); }},
        {"save_text_file", {kPath, {"content", ArgType::Text}}, R::Nothing, Serve::None,
         [](Args& a) { return out(save_text_file(a.text(0), a.text(1))); }},
        {"open_path", {kPath}, R::Nothing, Serve::None, [](Args& a) { return out(open_path(a.text(0))); }},
        {"get_file_server_port", {}, R::U16, Serve::None,
         [](Args&) { return Result<Output>(Output{static_cast<std::uint64_t>(file_server_port.load()), {}}); }},
        {"download_bytes", {{"url", ArgType::Text}}, R::RawBytes, Serve::None,
         [](Args& a) { return out_raw(download::download_bytes(a.text(0))); }},
        {"download_file", {{"url", ArgType::Text}}, R::Text, Serve::None,
         [](Args& a) { return out(download::download_file(a.text(0))); }},
        {"save_image_with_rename", {{"source_url", ArgType::Text}, {"original_path", ArgType::Path}}, R::Text,
         Serve::None, [](Args& a) { return out(download::save_image_with_rename(a.text(0), a.text(1))); }},
        {"get_ffmpeg_path", {}, R::Text, Serve::None,
         [](Args&) { return out(Result<std::string>(video::get_ffmpeg_path())); }},
        {"set_ffmpeg_path", {kPath}, R::Text, Serve::None,
         [](Args& a) { return out(video::set_ffmpeg_path(a.text(0))); }},
        {"assemble_videos", {{"req", ArgType::Record, "AssembleVideosRequest"}}, R::Record, Serve::None,
         [](Args& a) {
             // Moving the record out leaves the stored argument in a moved-from state, so nothing
             // after the body may read it.
             return out_record(video::assemble_videos(std::move(a.record<AssembleVideosRequest>(0)),
                                                      progress_events(a.host, "assemble_videos")));
         }},
        {"mix_video_audio", {{"req", ArgType::Record, "MixVideoAudioRequest"}}, R::Record, Serve::None,
         [](Args& a) {
             return out_record(video::mix_video_audio(std::move(a.record<MixVideoAudioRequest>(0)),
                                                      progress_events(a.host, "mix_video_audio")));
         }},
        {"compose_final_video", {{"req", ArgType::Record, "ComposeFinalVideoRequest"}}, R::Record, Serve::None,
         [](Args& a) {
             return out_record(video::compose_final_video(std::move(a.record<ComposeFinalVideoRequest>(0)),
                                                          progress_events(a.host, "compose_final_video")));
         }},
        {"scan_folder_images", {{"folder", ArgType::Path}, {"max_bytes", ArgType::OptionalU64}}, R::Record,
         Serve::Folder, [](Args& a) { return out_record(scan::scan_folder_images(a.text(0), a.u64(1))); }},
    };
    return t;
}

// Exact, case-sensitive match by linear search; null when the name is unknown. With duplicate
// names the first row would win.
const Descriptor* find(std::string_view name) {
    for (const auto& d : table())
        if (d.name == name) return &d;
    return nullptr;
}

// A body pointer matters to the save request alone, where it selects the reader that takes the
// file content separately from the JSON. The other records ignore it.
Result<ArgValue> read_record(std::string_view record, const json::value& v, const std::string* body) {
    auto wrap = [](auto r) -> Result<ArgValue> {
        if (!r) return fail(r.error());
        return ArgValue(std::move(*r));
    };
    if (record == "SaveFileRequest") return wrap(body ? read_save_file_request(v, *body) : read_save_file_request(v));
    if (record == "AssembleVideosRequest") return wrap(read_assemble_videos_request(v));
    if (record == "MixVideoAudioRequest") return wrap(read_mix_video_audio_request(v));
    // The compose request is the fallback for every name not matched above, so a new record type
    // needs its own branch before this line.
    return wrap(read_compose_final_video_request(v));
}

// Converts one JSON value to the variant alternative that the accessors of Args expect for its
// type. A reader's reason is passed on bare; the caller adds the key and the command.
Result<ArgValue> convert(const ArgSpec& spec, const json::value& v, const std::string* body) {
    switch (spec.type) {
        case ArgType::Text:
        case ArgType::Path: {
            auto r = read_text(v);
            if (!r) return fail(r.error());
            return ArgValue(std::move(*r));
        }
        case ArgType::TextList:
        case ArgType::PathList: {
            auto r = read_text_list(v);
            if (!r) return fail(r.error());
            return ArgValue(std::move(*r));
        }
        case ArgType::OptionalU64: {
            // An explicit null gives the same empty optional as a missing key, so a body cannot
            // tell the two apart.
            if (v.is_null()) return ArgValue(std::optional<std::uint64_t>());
            auto r = read_u64(v);
            if (!r) return fail(r.error());
            return ArgValue(std::optional<std::uint64_t>(*r));
        }
        case ArgType::Record: return read_record(spec.record, v, body);
        // Host handles carry no JSON value; the reading loop stores their placeholder before it
        // would get here.
        case ArgType::App:
        case ArgType::Window: break;
    }
    return ArgValue();
}

// For example, open_path called with {} gives: invalid args `path` for command `open_path`:
// command open_path missing required key path.
std::string rejection(const ArgSpec& spec, std::string_view command, const std::string& reason) {
    return "invalid args `" + std::string(spec.key) + "` for command `" + std::string(command) + "`: " + reason;
}

// The refusal of a path argument that holds a control character, in the file commands' own words.
std::optional<std::string> control_chars_in(const ArgSpec& spec, const ArgValue& value) {
    // Only path types are checked here. Plain text may hold line breaks, as the content of
    // save_text_file does, and records are not looked into.
    if (spec.type == ArgType::Path) return refuse_control_chars({std::get<std::string>(value)});
    if (spec.type == ArgType::PathList)
        for (const auto& text : std::get<std::vector<std::string>>(value))
            if (auto why = refuse_control_chars({text})) return why;
    return std::nullopt;
}

// True for an empty string too, so a call without a payload skips the parser and is treated as one
// with no keys.
bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Reads the arguments of `d` in table order; the first that is missing or wrong ends the reading.
Result<Args> read_args(const Descriptor& d, std::string_view json_args, bool is_bytes_payload,
                       const std::string* body, json::storage_ptr storage) {
    // Stays null when the payload is blank, binary or malformed. Problems with the payload are
    // only noted at first and reported by the loop at the first argument that needs a value, so
    // app_version or quit_app succeeds whatever the payload holds.
    json::value parsed;
    bool bytes = is_bytes_payload;
    std::string syntax_error;
    if (!bytes && !blank(json_args)) {
        boost::system::error_code ec;
        parsed = json::parse(json_args, ec, std::move(storage));
        // Not JSON: binary data is a bytes payload; text that does not parse (a lone UTF-16
        // surrogate escape, say) is refused with the reader's reason.
        if (ec && !is_valid_utf8(json_args)) bytes = true;
        else if (ec) syntax_error = ec.message();
    }
    static const json::object kEmpty;
    // Valid JSON that is not an object, such as [] or 5, counts as an object without keys, so the
    // caller hears of a missing key and not of a wrong type.
    const json::object& obj = parsed.is_object() ? parsed.get_object() : kEmpty;
    Args args;
    args.values.reserve(d.args.size());
    for (const auto& spec : d.args) {
        if (spec.type == ArgType::App || spec.type == ArgType::Window) {
            // An empty placeholder keeps positions in step with the descriptor: the value at index
            // i must belong to the argument at index i.
            args.values.emplace_back();
            continue;
        }
        const std::string cmd(d.name), key(spec.key);
        if (bytes)
            return fail(rejection(spec, d.name,
                                  "command " + cmd + " expected a value for key " + key +
                                      " but the IPC call used a bytes payload"));
        // Checked before the lookup, as a payload that failed to parse has no keys and would
        // otherwise be reported as a missing key.
        if (!syntax_error.empty()) return fail(rejection(spec, d.name, syntax_error));
        auto it = obj.find(spec.key);
        if (it == obj.end()) {
            // The optional number is the one type that may be left out: scan_folder_images with
            // {"folder":"/a"} reads as "/a" and an empty optional.
            if (spec.type == ArgType::OptionalU64) {
                args.values.emplace_back(std::optional<std::uint64_t>());
                continue;
            }
            return fail(rejection(spec, d.name, "command " + cmd + " missing required key " + key));
        }
        auto value = convert(spec, it->value(), body);
        if (!value) return fail(rejection(spec, d.name, value.error()));
        // This refusal goes out as it is, without the "invalid args" prefix that the other
        // failures get. It follows the conversion because it needs the text already in the
        // variant.
        if (auto why = control_chars_in(spec, *value)) return fail(*why);
        args.values.push_back(std::move(*value));
    }
    return args;
}

// Needs arguments that were read in full, since it takes index 0 without a check. It runs before
// the body, so a root stays registered even when the command then fails.
void register_roots(const Descriptor& d, const Args& args) {
    switch (d.serve) {
        case Serve::None: break;
        // A leading home shorthand is resolved for project roots before they are registered, while
        // the scanned folder is registered as given.
        case Serve::RootPath: add_served_root(expand_home(args.text(0))); break;
        case Serve::SaveFileRoot: add_served_root(expand_home(std::get<SaveFileRequest>(args.values[0]).root_path)); break;
        case Serve::Folder: add_served_root(args.text(0)); break;
    }
}

std::string not_found(const std::string& command) { return "Command " + command + " not found"; }

}  // namespace

InvokeReply dispatch_invoke(const std::string& command, std::string_view json_args, HostServices& host) {
    return dispatch_invoke(command, json_args, host, false);
}

namespace {

InvokeReply invoke(const std::string& command, std::string_view json_args, HostServices& host, bool is_bytes_payload,
                   const ByteTransport& transport) {
    const Descriptor* d = find(command);
    // An unknown name is answered as not handled, which a caller can tell apart from a known
    // command that refused its arguments or failed.
    if (!d) return {InvokeReply::NotHandled, not_found(command)};
    // Large byte lists make many small values; one arena for the parse keeps that cheap.
    json::monotonic_resource arena;
    auto args = read_args(*d, json_args, is_bytes_payload, transport.body, &arena);
    if (!args) return {InvokeReply::Rejected, args.error()};
    args->host = &host;
    register_roots(*d, *args);
    // Exceptions are not caught at this level; a call made through run_guarded has them turned
    // into a rejection there.
    auto result = d->body(*args);
    if (!result) return {InvokeReply::Rejected, result.error()};
    if (d->result == ResultKind::RawBytes) return {InvokeReply::Bytes, std::move(result->bytes)};
    if (d->result == ResultKind::ByteList) {
        // The transport decides how a byte list leaves: the bytes "AB" go out raw when it accepts
        // them, otherwise as the JSON text [65,66]. Raw results skip this choice and are bytes on
        // each route.
        if (transport.byte_lists_as_bytes) return {InvokeReply::Bytes, std::move(result->bytes)};
        return {InvokeReply::Json, json::serialize(number_list(result->bytes))};
    }
    return {InvokeReply::Json, json::serialize(result->json)};
}

}  // namespace

InvokeReply dispatch_invoke(const std::string& command, std::string_view json_args, HostServices& host,
                            bool is_bytes_payload) {
    return invoke(command, json_args, host, is_bytes_payload, {});
}

InvokeReply dispatch_invoke(const std::string& command, std::string_view json_args, HostServices& host,
                            const ByteTransport& transport) {
    // The payload is taken as JSON text at first; the reading still switches to the bytes case
    // when it neither parses nor is valid UTF-8.
    return invoke(command, json_args, host, false, transport);
}

Result<SaveFileRequest> read_save_file_args(std::string_view json_args) {
    // Not checked for null because the table holds this name; renaming that row means changing the
    // text here as well.
    const Descriptor* d = find("save_file");
    json::monotonic_resource arena;
    static const std::string kFilledElsewhere;
    // Passing a non-null body pointer selects the save reader that does not take the content from
    // the JSON; the caller gets the request back and deals with the content itself.
    auto args = read_args(*d, json_args, false, &kFilledElsewhere, &arena);
    if (!args) return fail(args.error());
    // Does the same registration as a dispatched save_file, since this route returns the request
    // without passing through invoke.
    register_roots(*d, *args);
    return std::move(std::get<SaveFileRequest>(args->values[0]));
}

// Encodes the path as a JSON string, the same form a dispatched save_file answers with, so both
// routes give the page one format.
std::string save_file_answer(const std::string& path) { return json::serialize(json::string(path)); }

// Returns a fresh copy on each call with only the name, arguments and result kind; bodies and
// serve rules stay private to the table.
std::vector<CommandInfo> command_table() {
    std::vector<CommandInfo> out;
    for (const auto& d : table()) out.push_back({d.name, d.args, d.result});
    return out;
}

std::optional<std::string> check_args(const std::string& command, std::string_view json_args) {
    return check_args(command, json_args, ByteTransport{});
}

// An empty optional means the arguments were accepted; otherwise it holds the text a real call
// would be answered with. No host is needed, no root is registered and no body runs, so checking
// leaves the served folders unchanged.
std::optional<std::string> check_args(const std::string& command, std::string_view json_args,
                                      const ByteTransport& transport) {
    const Descriptor* d = find(command);
    if (!d) return not_found(command);
    json::monotonic_resource arena;
    auto args = read_args(*d, json_args, false, transport.body, &arena);
    if (!args) return args.error();
    return std::nullopt;
}

}  // namespace praven::bridge
