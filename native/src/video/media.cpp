/*
 * Starts ffmpeg and ffprobe as child processes and turns ffprobe's printed answers into values,
 * and those values into filter texts for ffmpeg. The runs go through run_tool, which gives them
 * one ToolRun shape; the probes then parse its standard output. Most probes treat a failed run as
 * "unknown" and let the caller carry on, while probe_duration returns an error text, because the
 * music's trim and fade are computed from its number.
 */
#include "video/media.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "os/process.hpp"
#include "video/location.hpp"
#include "video/text.hpp"

namespace praven::video {

namespace {

// A tool that never started leaves only start_error filled. Otherwise standard output is handed on
// byte for byte, and only the error text is decoded and trimmed for display.
ToolRun run_tool(std::vector<std::string> argv, const os::OutputSink& on_out = nullptr) {
    auto r = os::run_capture(argv, on_out);
    ToolRun t;
    t.started = r.started;
    t.exit_code = r.exit_code;
    if (!r.started) {
        t.start_error = lenient_utf8(r.err);
        return t;
    }
    t.out = std::move(r.out);
    t.err = trim_unicode(lenient_utf8(r.err));
    return t;
}

// Fixed notation with three decimals, so a filter never receives an exponent: 9.5 becomes "9.500".
std::string fixed3(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

}  // namespace

ToolRun run_ffmpeg(const std::string& ffmpeg, const std::vector<std::string>& args) {
    std::vector<std::string> argv{ffmpeg, "-y", "-hide_banner", "-loglevel", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(std::move(argv));
}

ToolRun run_ffmpeg(const std::string& ffmpeg, const std::vector<std::string>& args, CommandProgress& progress,
                   double weight, double seconds) {
    // With nobody listening there is no reason to make ffmpeg write reports, so the plain run is
    // used.
    if (!progress.listening()) return run_ffmpeg(ffmpeg, args);
    std::vector<std::string> argv{ffmpeg, "-y", "-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1"};
    argv.insert(argv.end(), args.begin(), args.end());
    progress.begin_run(weight, seconds);
    auto r = run_tool(std::move(argv), [&progress](std::string_view chunk) { progress.feed(chunk); });
    // A failed run is not closed as done; its ToolRun goes back to the caller, who decides what
    // follows.
    if (r.ok()) progress.end_run();
    return r;
}

ToolRun run_ffprobe(const std::string& ffprobe, const std::vector<std::string>& args) {
    std::vector<std::string> argv{ffprobe, "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(std::move(argv));
}

Result<double> probe_duration(const std::string& ffmpeg, const std::filesystem::path& media) {
    auto r = run_ffprobe(locate_ffprobe(ffmpeg), {"-show_entries", "format=duration", "-of",
                                                   "default=noprint_wrappers=1:nokey=1", path_text(media)});
    if (!r.started) return fail("启动 ffprobe 读取媒体时长失败: " + r.start_error);
    if (r.exit_code != 0) return fail("读取媒体时长失败: " + r.err);
    std::string text = trim_unicode(r.out);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) value = 0;
    // Text that is not wholly a number, such as "N/A", was set to 0 above, so this one test
    // refuses it too. Written as a negation it also refuses NaN, which compares false with
    // everything.
    if (!(value > 0)) return fail("读取媒体时长失败: 时长无效 " + shortest_decimal(value));
    return value;
}

bool probe_has_audio(const std::string& ffprobe, const std::filesystem::path& media) {
    auto r = run_ffprobe(ffprobe, {"-select_streams", "a:0", "-show_entries", "stream=index", "-of", "csv=p=0",
                                   path_text(media)});
    // ffprobe exits with 0 even when the file has no audio stream, so the printed index is what
    // proves there is one.
    return r.ok() && !is_blank(r.out);
}

std::optional<PictureFormat> probe_picture(const std::string& ffprobe, const std::filesystem::path& media) {
    auto r = run_ffprobe(ffprobe, {"-select_streams", "v:0", "-show_entries", "stream=width,height,r_frame_rate",
                                   "-of", "csv=p=0", path_text(media)});
    if (!r.ok()) return std::nullopt;
    std::string line = trim_unicode(r.out);
    // Only the first line is read, in case ffprobe prints more than one.
    auto nl = line.find('\n');
    if (nl != std::string::npos) line = trim_unicode(line.substr(0, nl));
    PictureFormat f;
    auto a = line.find(',');
    if (a == std::string::npos) return std::nullopt;
    auto b = line.find(',', a + 1);
    if (b == std::string::npos) return std::nullopt;
    f.width = line.substr(0, a);
    f.height = line.substr(a + 1, b - a - 1);
    f.rate = line.substr(b + 1);
    auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    auto slash = f.rate.find('/');
    // The rate must be a fraction with both sides non-zero: "30000/1001" passes, "0/0" does not.
    // Together with the size test this lets even_size convert the numbers and fit_chain paste them
    // into a filter as they are.
    bool rate_ok = slash != std::string::npos && digits(f.rate.substr(0, slash)) && digits(f.rate.substr(slash + 1)) &&
                   f.rate.substr(slash + 1) != "0" && f.rate.substr(0, slash) != "0";
    if (!digits(f.width) || !digits(f.height) || !rate_ok) return std::nullopt;
    return f;
}

std::optional<StreamSignature> probe_signature(const std::string& ffprobe, const std::filesystem::path& media) {
    auto picture = run_ffprobe(ffprobe, {"-select_streams", "v:0", "-show_entries",
                                         "stream=codec_name,width,height,r_frame_rate,time_base", "-of", "csv=p=0",
                                         path_text(media)});
    // An empty answer means there is no picture and so no signature. For the sound below, an empty
    // answer is kept, since a silent clip is still comparable with other silent clips.
    if (!picture.ok() || is_blank(picture.out)) return std::nullopt;
    auto sound = run_ffprobe(ffprobe, {"-select_streams", "a:0", "-show_entries", "stream=codec_name,sample_rate,channels",
                                       "-of", "csv=p=0", path_text(media)});
    if (!sound.started || sound.exit_code != 0) return std::nullopt;
    return StreamSignature{trim_unicode(picture.out), trim_unicode(sound.out)};
}

PictureFormat even_size(PictureFormat f) {
    auto even = [](const std::string& s) {
        long long v = std::stoll(s);
        // Rounds down to even: 1281 becomes 1280, while 1 would become 0 and is raised to 2.
        return std::to_string(std::max(2LL, v - v % 2));
    };
    f.width = even(f.width);
    f.height = even(f.height);
    return f;
}

std::string fit_chain(const PictureFormat& f) {
    const std::string& w = f.width;
    const std::string& h = f.height;
    // Example for a 1280x720 target: a 1000x1000 picture is scaled to 720x720, then padded by
    // (1280-720)/2 = 280 on the left and right. The order matters, since pad needs a picture no
    // larger than its frame.
    return "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
           ":(ow-iw)/2:(oh-ih)/2,setsar=1,fps=" + f.rate;
}

std::optional<std::string> probe_picture_duration(const std::string& ffprobe, const std::filesystem::path& media) {
    auto r = run_ffprobe(ffprobe, {"-select_streams", "v:0", "-show_entries", "stream=duration", "-of",
                                   "default=noprint_wrappers=1:nokey=1", path_text(media)});
    if (!r.ok()) return std::nullopt;
    std::string text = trim_unicode(r.out);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || !(value > 0)) return std::nullopt;
    // The text itself is returned rather than the number, so compose_final_video can hand ffmpeg's
    // "-t" the exact digits ffprobe printed, with no rounding in between.
    return text;
}

double seconds_of(const std::optional<std::string>& duration) {
    if (!duration) return 0;
    double value = 0;
    auto [ptr, ec] = std::from_chars(duration->data(), duration->data() + duration->size(), value);
    // Callers use 0 as the mark for "unknown"; compose_final_video then counts the shot as one
    // second of work.
    return ec == std::errc() && value > 0 ? value : 0;
}

// The music input is looped without end, so atrim is what stops it at the film's length. The fade
// takes the last second, or the whole track when it is shorter: 10 s fades from 9.000 for 1.000,
// and 0.4 s fades from 0.000 for 0.400. The floor of 0.01 keeps the trim and the fade from having
// zero length.
std::string bgm_filter(double duration, float volume) {
    double d = std::max(duration, 0.01);
    double fade = std::min(d, 1.0);
    double start = std::max(d - fade, 0.0);
    return "atrim=0:" + fixed3(d) + ",asetpts=PTS-STARTPTS,volume=" + shortest_decimal(volume) +
           ",afade=t=out:st=" + fixed3(start) + ":d=" + fixed3(fade);
}

std::string path_text(const std::filesystem::path& p) { return p.string(); }

}  // namespace praven::video
