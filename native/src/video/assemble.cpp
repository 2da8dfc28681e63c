// assemble_videos and mix_video_audio.
#include <cerrno>
#include <cstring>
#include <fstream>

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

}  // namespace

Result<AssembleResult> assemble_videos(AssembleVideosRequest req) {
    const std::size_t count = req.input_paths.size();
    if (count < 2) return fail("至少需要 2 个视频片段才能拼接");
    if (count > 50) return fail("单次最多拼接 50 个视频片段");
    if (auto s = refuse_control_chars(req.root_path); !s) return fail(s.error());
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
    auto copy = run_ffmpeg(ffmpeg, {"-f", "concat", "-safe", "0", "-i", path_text(list), "-c", "copy", path_text(output)});
    if (!copy.started)
        return fail("启动 ffmpeg 失败，请确认已安装 ffmpeg 或把 ffmpeg 放到客户端同目录: " + copy.start_error);
    std::string mode = "copy";
    if (copy.exit_code != 0) {
        remove_quietly(output);
        auto enc = run_ffmpeg(ffmpeg, {"-f", "concat", "-safe", "0", "-i", path_text(list), "-c:v", "libx264",
                                       "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart",
                                       path_text(output)});
        if (!enc.started) return fail("启动 ffmpeg 重编码失败: " + enc.start_error);
        if (enc.exit_code != 0) {
            // A half-written film would show up in the gallery as if it were finished.
            remove_quietly(output);
            return fail("ffmpeg 拼接失败: " + enc.err);
        }
        mode = "reencode";
    }
    return AssembleResult{lenient_utf8(output.string()), mode, count};
}

Result<MixResult> mix_video_audio(MixVideoAudioRequest req) {
    for (const auto* raw : {&req.root_path, &req.input_video_path, &req.input_audio_path})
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

    auto r = run_ffmpeg(locate_ffmpeg(),
                        {"-i", path_text(video), "-i", path_text(audio), "-map", "0:v:0", "-map", "1:a:0", "-c:v",
                         "copy", "-c:a", "aac", "-shortest", "-movflags", "+faststart", path_text(output)});
    if (!r.started)
        return fail("启动 ffmpeg 混音失败，请确认已安装 ffmpeg 或把 ffmpeg 放到客户端同目录: " + r.start_error);
    if (r.exit_code != 0) {
        remove_quietly(output);
        return fail("ffmpeg 混入口播失败: " + r.err);
    }
    return MixResult{lenient_utf8(output.string()), "audio_mix"};
}

}  // namespace praven::video
