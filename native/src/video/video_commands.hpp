#pragma once
// The video commands: ffmpeg location and setting, clip assembly, audio mix and final composition.
#include <string>

#include "bridge/records.hpp"
#include "bridge/result.hpp"
#include "video/progress.hpp"

namespace praven::video {

std::string get_ffmpeg_path();
Result<std::string> set_ffmpeg_path(const std::string& path);
// The three ffmpeg commands report how far they are to `progress` while they run (see progress.hpp).
Result<AssembleResult> assemble_videos(AssembleVideosRequest req, ProgressSink progress = {});
Result<MixResult> mix_video_audio(MixVideoAudioRequest req, ProgressSink progress = {});
Result<ComposeResult> compose_final_video(ComposeFinalVideoRequest req, ProgressSink progress = {});

}  // namespace praven::video
