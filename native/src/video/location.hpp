#pragma once
// Which ffmpeg and ffprobe the video commands run.
#include <string>

namespace praven::video {

// AMBERCOVE_FFMPEG when set and not blank, else "ffmpeg" beside the running executable, else the
// bare name for the search path.
std::string locate_ffmpeg();
// The "ffprobe" beside that ffmpeg when there is one, else the bare name.
std::string locate_ffprobe(const std::string& ffmpeg);

}  // namespace praven::video
