#pragma once
// Argument and result records of the named commands. Field order is the declared order: it is the
// order of the array form of a request record and the order of the members of a written result.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace praven {

struct SaveFileRequest {
    std::string root_path;
    std::string category;
    std::string file_name;
    std::vector<std::uint8_t> data;
};

struct AssembleVideosRequest {
    std::string root_path;
    std::vector<std::string> input_paths;
    std::string output_file_name;
};

struct MixVideoAudioRequest {
    std::string root_path;
    std::string input_video_path;
    std::string input_audio_path;
    std::string output_file_name;
};

struct ComposeFinalVideoShotRequest {
    std::uint64_t index = 0;
    std::optional<std::string> title;
    std::string video_path;
    std::optional<std::string> narration_path;
};

struct ComposeFinalVideoRequest {
    std::string root_path;
    std::vector<ComposeFinalVideoShotRequest> shots;
    std::optional<std::string> global_narration_path;
    std::optional<std::string> background_music_path;
    std::string output_file_name;
    std::optional<float> bgm_volume;
    std::optional<float> narration_volume;
};

struct FileEntry {
    std::string name;
    std::uint64_t size = 0;
    bool is_dir = false;
};

struct ImageEntry {
    std::string name;
    std::string path;
    std::uint64_t size = 0;
};

struct SkippedEntry {
    std::string name;
    std::string reason;  // "not_image" or "too_large"
};

struct ScanResult {
    std::vector<ImageEntry> images;
    std::vector<SkippedEntry> skipped;
};

struct AssembleResult {
    std::string output_path;
    std::string mode;  // "copy" or "reencode"
    std::uint64_t input_count = 0;
};

struct MixResult {
    std::string output_path;
    std::string mode;  // "audio_mix"
};

struct ComposeResult {
    std::string output_path;
    std::string mode;  // "concat_only", "compose_with_narration" or "compose_with_bgm"
    std::uint64_t input_count = 0;
    bool has_narration = false;
    bool has_background_music = false;
};

}  // namespace praven
