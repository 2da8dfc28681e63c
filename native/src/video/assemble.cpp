// assemble_videos and mix_video_audio.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "video/inputs.hpp"
#include "video/location.hpp"
#include "video/media.hpp"
#include "video/naming.hpp"
#include "video/shop_paths.hpp"
#include "video/text.hpp"
#include "video/video_commands.hpp"

namespace praven::video {

namespace fs = std::filesystem;

namespace {

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Removes a file when the command ends, whichever way it ends.
struct RemoveOnExit {
    fs::path path;
    ~RemoveOnExit() {
        if (!path.empty()) remove_quietly(path);
    }
};

// The re-encode of clips that cannot be copied: the concat filter decodes every clip with its own
// decoder (the concat list would feed them all to the first clip's), fits each picture to the first
// clip's (even size, its rate) and each sound to 44.1 kHz stereo; a silent clip gets silence of its
// own length. nullopt when ffprobe cannot tell what a clip holds.
std::optional<std::vector<std::string>> concat_filter_args(const std::string& ffprobe, const std::vector<fs::path>& clips,
                                                           const PictureFormat& first, const fs::path& output) {
    std::vector<std::string> args;
    std::vector<std::string> silence;  // inputs appended after the clips
    std::string graph, segments;
    const std::string sound_form = "aresample=44100,aformat=sample_fmts=fltp:channel_layouts=stereo";
    for (std::size_t i = 0; i < clips.size(); ++i) {
        args.insert(args.end(), {"-i", path_text(clips[i])});
        std::string n = std::to_string(i);
        graph += "[" + n + ":v:0]" + fit_chain(first) + ",format=yuv420p[v" + n + "];";
        if (probe_has_audio(ffprobe, clips[i])) {
            graph += "[" + n + ":a:0]" + sound_form + "[a" + n + "];";
        } else {
            auto length = probe_picture_duration(ffprobe, clips[i]);
            if (!length) return std::nullopt;
            std::string input = std::to_string(clips.size() + silence.size());
            silence.push_back(*length);
            graph += "[" + input + ":a:0]" + sound_form + "[a" + n + "];";
        }
        segments += "[v" + n + "][a" + n + "]";
    }
    for (const auto& length : silence)
        args.insert(args.end(), {"-f", "lavfi", "-t", length, "-i", "anullsrc=channel_layout=stereo:sample_rate=44100"});
    graph += segments + "concat=n=" + std::to_string(clips.size()) + ":v=1:a=1[v][a]";
    args.insert(args.end(), {"-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-pix_fmt",
                             "yuv420p", "-c:a", "aac", "-movflags", "+faststart", path_text(output)});
    return args;
}

}  // namespace

Result<AssembleResult> assemble_videos(AssembleVideosRequest req, ProgressSink on_progress) {
    const std::size_t count = req.input_paths.size();
    if (count < 2) return fail("至少需要 2 个视频片段才能拼接");
    if (count > 50) return fail("单次最多拼接 50 个视频片段");
    for (const auto* raw : {&req.root_path, &req.output_file_name})
        if (auto s = refuse_control_chars(*raw); !s) return fail(s.error());
    for (const auto& clip : req.input_paths)
        if (auto s = refuse_control_chars(clip); !s) return fail(s.error());

    fs::path root = shop_root(req.root_path);
    fs::path out_dir = product_video_folder(root);
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (ec) return fail("创建输出目录失败: " + ec.message());

    static const MediaMessages clip_msgs{"视频片段不存在: ", "视频片段不在项目目录内: ", "不支持的视频格式: ",
                                         "解析视频路径失败: "};
    std::vector<fs::path> clips;
    for (const auto& raw : req.input_paths) {
        auto c = check_media(raw, root, MediaKind::Video, clip_msgs);
        if (!c) return fail(c.error());
        clips.push_back(std::move(c.value()));
    }

    fs::path output = unique_output_path(out_dir, requested_output_name(req.output_file_name, "图生视频-拼接成片"));

    fs::path tmp_dir = user_data_folder(root) / "video-assemble";
    fs::create_directories(tmp_dir, ec);
    if (ec) return fail("创建拼接临时目录失败: " + ec.message());
    fs::path list = tmp_dir / ("concat_" + unix_millis() + ".txt");
    // The list is scratch: it goes when the command ends, on success and on failure alike.
    RemoveOnExit list_guard{list};
    {
        std::ofstream out(list, std::ios::binary | std::ios::trunc);
        if (!out) return fail("创建 concat list 失败: " + std::string(std::strerror(errno)));
        for (const auto& c : clips) out << "file " << concat_list_line(c) << '\n';
        out.flush();
        if (!out) return fail("写入 concat list 失败: " + std::string(std::strerror(errno)));
    }

    const std::string ffmpeg = locate_ffmpeg();
    const std::string ffprobe = locate_ffprobe(ffmpeg);
    // ffmpeg copies clips of different codecs, sizes, rates or time bases without complaint and
    // writes a film of which half does not decode; such clips go straight to the re-encode, fitted
    // to the first clip's picture. When ffprobe cannot tell, the copy is tried as before.
    bool copyable = true;
    std::optional<PictureFormat> first_picture;
    {
        auto first = probe_signature(ffprobe, clips.front());
        for (std::size_t i = 1; first && copyable && i < clips.size(); ++i) {
            auto sig = probe_signature(ffprobe, clips[i]);
            if (sig && *sig != *first) copyable = false;
        }
        if (auto p = probe_picture(ffprobe, clips.front())) first_picture = even_size(*p);
    }
    CommandProgress progress(std::move(on_progress));
    progress.start();
    // The film's length, for the percentage; unknown when a clip's length is.
    double seconds = 0;
    for (std::size_t i = 0; progress.listening() && i < clips.size(); ++i) {
        double s = seconds_of(probe_picture_duration(ffprobe, clips[i]));
        if (!(s > 0)) {
            seconds = 0;
            break;
        }
        seconds += s;
    }

    std::string mode = "copy";
    ToolRun copy;
    if (copyable) {
        copy = run_ffmpeg(ffmpeg, {"-f", "concat", "-safe", "0", "-i", path_text(list), "-c", "copy", path_text(output)},
                          progress, 1, seconds);
        if (!copy.started)
            return fail("启动 ffmpeg 失败，请确认已安装 ffmpeg 或把 ffmpeg 放到客户端同目录: " + copy.start_error);
    }
    if (!copyable || copy.exit_code != 0) {
        remove_quietly(output);
        std::optional<std::vector<std::string>> args;
        if (first_picture) args = concat_filter_args(ffprobe, clips, *first_picture, output);
        if (!args)
            args = std::vector<std::string>{"-f", "concat", "-safe", "0", "-i", path_text(list), "-c:v", "libx264",
                                            "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart",
                                            path_text(output)};
        progress.restart(1);
        auto enc = run_ffmpeg(ffmpeg, *args, progress, 1, seconds);
        if (!enc.started) return fail("启动 ffmpeg 重编码失败: " + enc.start_error);
        if (enc.exit_code != 0) {
            // A half-written film would show up in the gallery as if it were finished.
            remove_quietly(output);
            return fail("ffmpeg 拼接失败: " + enc.err);
        }
        mode = "reencode";
    }
    progress.finish();
    return AssembleResult{lenient_utf8(output.string()), mode, count};
}

Result<MixResult> mix_video_audio(MixVideoAudioRequest req, ProgressSink on_progress) {
    for (const auto* raw : {&req.root_path, &req.input_video_path, &req.input_audio_path, &req.output_file_name})
        if (auto s = refuse_control_chars(*raw); !s) return fail(s.error());

    fs::path root = shop_root(req.root_path);
    fs::path video = expand_path(req.input_video_path);
    fs::path audio = expand_path(req.input_audio_path);
    std::error_code ec;
    if (!fs::is_regular_file(video, ec)) return fail("视频文件不存在: " + req.input_video_path);
    if (!fs::is_regular_file(audio, ec)) return fail("音频文件不存在: " + req.input_audio_path);
    if (!inside_shop(video, root)) return fail("视频文件不在项目目录内: " + req.input_video_path);
    if (!inside_shop(audio, root)) return fail("音频文件不在项目目录内: " + req.input_audio_path);
    if (!has_media_extension(video, MediaKind::Video)) return fail("不支持的视频格式: " + req.input_video_path);
    if (!has_media_extension(audio, MediaKind::Audio)) return fail("不支持的音频格式: " + req.input_audio_path);
    // Canonical absolute paths, so that no name reaches ffmpeg as an option or a protocol.
    video = fs::canonical(video, ec);
    if (ec) return fail("解析视频路径失败: " + ec.message());
    audio = fs::canonical(audio, ec);
    if (ec) return fail("解析音频路径失败: " + ec.message());

    fs::path out_dir = product_video_folder(root);
    fs::create_directories(out_dir, ec);
    if (ec) return fail("创建输出目录失败: " + ec.message());
    fs::path output = unique_output_path(out_dir, requested_output_name(req.output_file_name, "图生视频-带口播"));

    const std::string ffmpeg = locate_ffmpeg();
    CommandProgress progress(std::move(on_progress));
    progress.start();
    // With -shortest the result is at most as long as the video.
    const double seconds = progress.listening() ? seconds_of(probe_picture_duration(locate_ffprobe(ffmpeg), video)) : 0;
    auto r = run_ffmpeg(ffmpeg,
                        {"-i", path_text(video), "-i", path_text(audio), "-map", "0:v:0", "-map", "1:a:0", "-c:v",
                         "copy", "-c:a", "aac", "-shortest", "-movflags", "+faststart", path_text(output)},
                        progress, 1, seconds);
    if (!r.started)
        return fail("启动 ffmpeg 混音失败，请确认已安装 ffmpeg 或把 ffmpeg 放到客户端同目录: " + r.start_error);
    if (r.exit_code != 0) {
        remove_quietly(output);
        return fail("ffmpeg 混入口播失败: " + r.err);
    }
    progress.finish();
    return MixResult{lenient_utf8(output.string()), "audio_mix"};
}

}  // namespace praven::video
