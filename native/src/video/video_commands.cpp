#include "video/video_commands.hpp"

#include <cstdlib>

namespace praven::video {

// Early bodies so that the dispatcher links; replaced by the full implementation.
std::string get_ffmpeg_path() {
    const char* env = std::getenv("AMBERCOVE_FFMPEG");
    if (env && *env) return env;
    return "ffmpeg";
}

Result<std::string> set_ffmpeg_path(const std::string&) { return fail("尚未实现"); }
Result<AssembleResult> assemble_videos(AssembleVideosRequest) { return fail("尚未实现"); }
Result<MixResult> mix_video_audio(MixVideoAudioRequest) { return fail("尚未实现"); }
Result<ComposeResult> compose_final_video(ComposeFinalVideoRequest) { return fail("尚未实现"); }

}  // namespace praven::video
