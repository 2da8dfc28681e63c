#pragma once
// Runs of ffmpeg and ffprobe and what the commands read from them.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridge/result.hpp"
#include "video/progress.hpp"

namespace praven::video {

struct ToolRun {
    bool started = false;
    int exit_code = -1;
    std::string start_error;  // the system's reason when it could not be started
    std::string out;
    std::string err;  // standard error, decoded leniently and trimmed
    bool ok() const { return started && exit_code == 0; }
};

// Runs ffmpeg with "-y -hide_banner -loglevel error" before `args`.
ToolRun run_ffmpeg(const std::string& ffmpeg, const std::vector<std::string>& args);
// The same as one run of `progress` worth `weight` that writes `seconds` of media: ffmpeg reports
// on its standard output ("-progress pipe:1") and the run counts as done when it exits with 0.
ToolRun run_ffmpeg(const std::string& ffmpeg, const std::vector<std::string>& args, CommandProgress& progress,
                   double weight, double seconds);
// Runs ffprobe with "-v error" before `args`.
ToolRun run_ffprobe(const std::string& ffprobe, const std::vector<std::string>& args);

// The container duration in seconds, through the ffprobe that belongs to `ffmpeg`.
Result<double> probe_duration(const std::string& ffmpeg, const std::filesystem::path& media);
// True when the file has a first audio stream; a missing or failing ffprobe answers false.
bool probe_has_audio(const std::string& ffprobe, const std::filesystem::path& media);

struct PictureFormat {
    std::string width, height, rate;  // as ffprobe prints them ("1280", "720", "25/1")
    bool operator==(const PictureFormat&) const = default;
};
std::optional<PictureFormat> probe_picture(const std::string& ffprobe, const std::filesystem::path& media);

// What the stream-copy join needs to be equal across clips: the picture's codec, size, frame rate and
// time base, and the first sound stream's codec, sample rate and channels (empty when silent).
struct StreamSignature {
    std::string picture;
    std::string sound;
    bool operator==(const StreamSignature&) const = default;
};
// nullopt when ffprobe is missing or cannot read the picture stream.
std::optional<StreamSignature> probe_signature(const std::string& ffprobe, const std::filesystem::path& media);

// The picture's size brought to even numbers (4:2:0 H.264 needs them), never below 2.
PictureFormat even_size(PictureFormat f);

// Fits a picture into `f` (kept aspect ratio, padded), square pixels, at f's frame rate.
std::string fit_chain(const PictureFormat& f);

// The first picture stream's duration as ffprobe prints it ("1.000000"), when it gives a positive one.
std::optional<std::string> probe_picture_duration(const std::string& ffprobe, const std::filesystem::path& media);
// That duration in seconds; 0 when it is unknown.
double seconds_of(const std::optional<std::string>& duration);

std::string bgm_filter(double duration, float volume);

// The path as handed to ffmpeg: its bytes as they are, so that it names the same file.
std::string path_text(const std::filesystem::path& p);

}  // namespace praven::video
