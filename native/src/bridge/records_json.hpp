#pragma once
// Reading request records from JSON (object or array form) and writing result records, with the
// reasons that the command bridge passes to the page.
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/records.hpp"
#include "bridge/result.hpp"

namespace praven::bridge {

namespace json = boost::json;

// How a JSON value is named in a reason: "integer `5`", "floating point `1.5`", "boolean `true`",
// "null", "sequence", "map", or string "text".
std::string describe_json_value(const json::value& v);
// "invalid type: <value met>, expected <wanted>"
std::string invalid_type(const json::value& v, std::string_view expected);

// Argument conversions shared with the dispatcher; each fails with its reason.
Result<std::string> read_text(const json::value& v);
Result<std::vector<std::string>> read_text_list(const json::value& v);
Result<std::uint64_t> read_u64(const json::value& v);

Result<SaveFileRequest> read_save_file_request(const json::value& v);
// The same record with its content from a binary body: `data` is not read from `v` (an array
// form has the three other fields).
Result<SaveFileRequest> read_save_file_request(const json::value& v, std::string_view data);
Result<AssembleVideosRequest> read_assemble_videos_request(const json::value& v);
Result<MixVideoAudioRequest> read_mix_video_audio_request(const json::value& v);
Result<ComposeFinalVideoRequest> read_compose_final_video_request(const json::value& v);
Result<ComposeFinalVideoShotRequest> read_compose_final_video_shot_request(const json::value& v);

json::value to_json(const FileEntry& e);
json::value to_json(const ImageEntry& e);
json::value to_json(const SkippedEntry& e);
json::value to_json(const ScanResult& r);
json::value to_json(const AssembleResult& r);
json::value to_json(const MixResult& r);
json::value to_json(const ComposeResult& r);

template <class T>
json::value to_json(const std::vector<T>& list) {
    json::array a;
    a.reserve(list.size());
    for (const auto& item : list) a.push_back(to_json(item));
    return a;
}

}  // namespace praven::bridge
