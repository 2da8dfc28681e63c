#pragma once
// The video commands: ffmpeg location and setting, clip assembly, audio mix and final composition.
#include <string>

#include "bridge/records.hpp"
#include "bridge/result.hpp"

namespace praven::video {

std::string get_ffmpeg_path();
Result<std::string> set_ffmpeg_path(const std::string& path);
Result<AssembleResult> assemble_videos(AssembleVideosRequest req);
Result<MixResult> mix_video_audio(MixVideoAudioRequest req);
Result<ComposeResult> compose_final_video(ComposeFinalVideoRequest req);

}  // namespace praven::video
