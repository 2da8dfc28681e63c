// compose_final_video: normalise every shot, join them, lay narration and looped music under them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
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

struct RemoveTreeOnExit {
    fs::path path;
    ~RemoveTreeOnExit() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// compose_<ms> under video-compose; a folder of that name already present belongs to another run
// and is left alone.
std::optional<fs::path> make_temp_folder(const fs::path& parent, std::error_code& ec) {
    fs::create_directories(parent, ec);
    if (ec) return std::nullopt;
    long long stamp = std::stoll(unix_millis());
    for (int attempt = 0; attempt < 1000; ++attempt, ++stamp) {
        fs::path dir = parent / ("compose_" + std::to_string(stamp));
        if (fs::create_directory(dir, ec)) return dir;
        if (ec) return std::nullopt;
    }
    ec = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

// Rough cost per second of film of each kind of run, for the percentage: a shot's picture is
// re-encoded, the join copies it, the final mix copies the picture and re-encodes only the sound.
constexpr double kNormaliseWeight = 4, kJoinWeight = 0.5, kMixWeight = 1;

std::string three_digits(std::size_t k) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03zu", k);
    return buf;
}

// Every shot leaves with an H.264 4:2:0 picture and one AAC 44.1 kHz stereo track. When the picture's
// length is known the track is padded and cut to exactly that length: AAC rounds its end up to a
// whole frame, and the join would otherwise add that overhang at every shot.
std::vector<std::string> normalise_args(const fs::path& video, const std::optional<fs::path>& narration,
                                        bool has_sound, const std::optional<std::string>& chain,
                                        const std::optional<std::string>& length,
                                        const std::string& narration_volume, const fs::path& out) {
    const std::vector<std::string> encode{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                          "-ar", "44100", "-ac", "2"};
    std::vector<std::string> a{"-i", path_text(video)};
    auto add = [&a](std::initializer_list<std::string> xs) { a.insert(a.end(), xs); };
    auto add_encode = [&] { a.insert(a.end(), encode.begin(), encode.end()); };
    std::string vchain = chain ? "[0:v:0]" + *chain + "[v];" : "";
    std::string vmap = chain ? "[v]" : "0:v:0";

    if (!narration) {
        if (has_sound) {
            add({"-map", "0:v:0", "-map", "0:a:0"});
            if (length) add({"-af", "apad"});
        } else {
            add({"-f", "lavfi", "-i", "anullsrc=channel_layout=stereo:sample_rate=44100", "-map", "0:v:0", "-map",
                 "1:a:0"});
        }
        if (chain) add({"-vf", *chain});
        add_encode();
        if (!has_sound) add({"-shortest"});
    } else {
        add({"-i", path_text(*narration)});
        std::string graph;
        if (has_sound) {
            // The clip's own sound is re-timed from zero so that amix keeps it to its end.
            graph = vchain + "[0:a:0]asetpts=PTS-STARTPTS" + (length ? ",apad" : "") + "[c];[1:a:0]volume=" +
                    narration_volume + "[narr];[c][narr]amix=inputs=2:duration=first:dropout_transition=0[a]";
        } else {
            // A narration shorter than the picture is padded with silence; -shortest ends it with
            // the picture.
            graph = vchain + "[1:a:0]apad[a]";
        }
        add({"-filter_complex", graph, "-map", vmap, "-map", "[a]"});
        add_encode();
        add({"-shortest"});
    }
    if (length) add({"-t", *length});
    add({"-movflags", "+faststart", path_text(out)});
    return a;
}

}  // namespace

Result<ComposeResult> compose_final_video(ComposeFinalVideoRequest req, ProgressSink on_progress) {
    const std::size_t count = req.shots.size();
    if (count == 0) return fail("至少需要 1 个已保存到本地的分镜视频才能合成");
    if (count > 50) return fail("单次最多合成 50 个视频片段");
    {
        std::vector<const std::string*> texts{&req.root_path, &req.output_file_name};
        for (const auto& s : req.shots) {
            texts.push_back(&s.video_path);
            if (s.narration_path) texts.push_back(&*s.narration_path);
        }
        if (req.global_narration_path) texts.push_back(&*req.global_narration_path);
        if (req.background_music_path) texts.push_back(&*req.background_music_path);
        for (const auto* t : texts)
            if (auto s = refuse_control_chars(*t); !s) return fail(s.error());
    }

    fs::path root = shop_root(req.root_path);
    fs::path out_dir = product_video_folder(root);
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (ec) return fail("创建输出目录失败: " + ec.message());
    auto tmp_made = make_temp_folder(user_data_folder(root) / "video-compose", ec);
    if (!tmp_made) return fail("创建合成临时目录失败: " + ec.message());
    const fs::path tmp = *tmp_made;
    RemoveTreeOnExit tmp_guard{tmp};

    fs::path output = unique_output_path(out_dir, requested_output_name(req.output_file_name, "图生视频-完整成片"));
    const std::string ffmpeg = locate_ffmpeg();
    const std::string ffprobe = locate_ffprobe(ffmpeg);
    const float bgm_volume = std::clamp(req.bgm_volume.value_or(0.22f), 0.0f, 1.0f);
    const float narration_volume = std::clamp(req.narration_volume.value_or(1.0f), 0.0f, 3.0f);
    const std::string narration_volume_text = shortest_decimal(narration_volume);

    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return req.shots[a].index < req.shots[b].index; });

    static const MediaMessages video_msgs{"视频文件不存在: ", "视频文件不在项目目录内: ", "不支持的视频格式: ",
                                          "解析视频路径失败: "};
    // Every shot's length is read first, for the share of the whole each run stands for; a shot
    // that fails its checks ends the command below, where it would have.
    std::vector<std::optional<std::string>> lengths(count);
    double film_seconds = 0, total_weight = 0;
    bool lengths_known = true, own_narration = false;
    for (std::size_t k = 0; k < count; ++k) {
        const auto& shot = req.shots[order[k]];
        if (auto video = check_media(shot.video_path, root, MediaKind::Video, video_msgs))
            lengths[k] = probe_picture_duration(ffprobe, *video);
        double seconds = seconds_of(lengths[k]);
        lengths_known = lengths_known && seconds > 0;
        film_seconds += seconds;
        total_weight += kNormaliseWeight * (seconds > 0 ? seconds : 1);
        own_narration = own_narration || (shot.narration_path && !is_blank(*shot.narration_path));
    }
    const double whole = lengths_known ? film_seconds : static_cast<double>(count);
    const bool mixes = (!own_narration && req.global_narration_path && !is_blank(*req.global_narration_path)) ||
                       (req.background_music_path && !is_blank(*req.background_music_path));
    if (count > 1) total_weight += kJoinWeight * whole;
    if (mixes) total_weight += kMixWeight * whole;
    CommandProgress progress(std::move(on_progress), total_weight);
    progress.start();

    bool shot_narration = false;
    std::optional<PictureFormat> reference;
    std::vector<fs::path> normalised;
    for (std::size_t k = 1; k <= count; ++k) {
        const auto& shot = req.shots[order[k - 1]];
        auto video = check_media(shot.video_path, root, MediaKind::Video, video_msgs);
        if (!video) return fail(video.error());
        std::optional<fs::path> narration;
        if (shot.narration_path && !is_blank(*shot.narration_path)) {
            auto n = validate_audio_path(*shot.narration_path, root);
            if (!n) return fail(n.error());
            narration = std::move(n.value());
            shot_narration = true;
        }
        bool has_sound = probe_has_audio(ffprobe, *video);

        // Shots of another size or rate would break the stream-copy join; they are fitted to the
        // first shot, whose size is brought to even numbers for the encoder (an odd one is scaled).
        // Without ffprobe every shot is taken as it is.
        std::optional<std::string> chain;
        auto picture = probe_picture(ffprobe, *video);
        if (k == 1 && picture) reference = even_size(*picture);
        if (reference && picture && *picture != *reference) chain = fit_chain(*reference);

        const auto& length = lengths[k - 1];
        const double seconds = seconds_of(length);

        fs::path out = tmp / ("shot_" + three_digits(k) + ".mp4");
        auto r = run_ffmpeg(ffmpeg, normalise_args(*video, narration, has_sound, chain, length, narration_volume_text, out),
                            progress, kNormaliseWeight * (seconds > 0 ? seconds : 1), seconds);
        if (!r.started) return fail("启动 ffmpeg 标准化分镜失败: " + r.start_error);
        if (r.exit_code != 0) {
            std::string title = shot.title && !is_blank(*shot.title) ? *shot.title : "分镜";
            return fail("分镜 " + std::to_string(shot.index) + "（" + title + "）合成失败: " + r.err);
        }
        normalised.push_back(out);
    }

    fs::path base;
    if (count == 1) {
        base = normalised.front();
    } else {
        fs::path list = tmp / "concat.txt";
        {
            std::ofstream out(list, std::ios::binary | std::ios::trunc);
            if (!out) return fail("创建 concat list 失败: " + std::string(std::strerror(errno)));
            for (const auto& n : normalised) out << "file " << concat_list_line(n) << '\n';
            out.flush();
            if (!out) return fail("写入 concat list 失败: " + std::string(std::strerror(errno)));
        }
        base = tmp / "base_concat.mp4";
        auto r = run_ffmpeg(ffmpeg, {"-f", "concat", "-safe", "0", "-i", path_text(list), "-c", "copy", path_text(base)},
                            progress, kJoinWeight * whole, lengths_known ? film_seconds : 0);
        if (!r.started) return fail("启动 ffmpeg 拼接失败: " + r.start_error);
        if (r.exit_code != 0) return fail("ffmpeg 拼接分镜失败: " + r.err);
    }

    std::optional<fs::path> global_narration;
    if (!shot_narration && req.global_narration_path && !is_blank(*req.global_narration_path)) {
        auto n = validate_audio_path(*req.global_narration_path, root);
        if (!n) return fail(n.error());
        global_narration = std::move(n.value());
    }
    std::optional<fs::path> music;
    if (req.background_music_path && !is_blank(*req.background_music_path)) {
        auto m = validate_audio_path(*req.background_music_path, root);
        if (!m) return fail(m.error());
        music = std::move(m.value());
    }

    ComposeResult result;
    result.output_path = lenient_utf8(output.string());
    result.input_count = count;
    result.has_narration = shot_narration || global_narration.has_value();
    result.has_background_music = music.has_value();

    if (!global_narration && !music) {
        fs::copy_file(base, output, fs::copy_options::none, ec);
        if (ec) return fail("保存合成视频失败: " + ec.message());
        result.mode = "concat_only";
        progress.finish();
        return result;
    }

    std::vector<std::string> args{"-i", path_text(base)};
    std::vector<std::string> graph;
    std::string labels = "[0:a]";
    int inputs = 1;
    if (global_narration) {
        args.insert(args.end(), {"-i", path_text(*global_narration)});
        graph.push_back("[1:a]volume=" + narration_volume_text + "[narr]");
        labels += "[narr]";
        ++inputs;
    }
    if (music) {
        auto duration = probe_duration(ffmpeg, base);
        if (!duration) return fail(duration.error());
        args.insert(args.end(), {"-stream_loop", "-1", "-i", path_text(*music)});
        graph.push_back("[" + std::to_string(inputs) + ":a]" + bgm_filter(duration.value(), bgm_volume) + "[bgm]");
        labels += "[bgm]";
        ++inputs;
    }
    // The film ends with its picture: the mixed sound is padded and cut to the picture's length,
    // since the AAC frames of the joined shots can end it a little before or after the picture.
    auto length = probe_picture_duration(ffprobe, base);
    graph.push_back(labels + "amix=inputs=" + std::to_string(inputs) + ":duration=first:dropout_transition=0" +
                    (length ? ",apad" : "") + "[a]");
    std::string graph_text;
    for (std::size_t i = 0; i < graph.size(); ++i) graph_text += (i ? ";" : "") + graph[i];
    args.insert(args.end(), {"-filter_complex", graph_text, "-map", "0:v:0", "-map", "[a]", "-c:v", "copy", "-c:a",
                             "aac", "-shortest"});
    if (length) args.insert(args.end(), {"-t", *length});
    args.insert(args.end(), {"-movflags", "+faststart", path_text(output)});
    auto r = run_ffmpeg(ffmpeg, args, progress, kMixWeight * whole, seconds_of(length));
    if (!r.started) return fail("启动 ffmpeg 终混失败: " + r.start_error);
    if (r.exit_code != 0) {
        std::error_code rm;
        fs::remove(output, rm);
        return fail("ffmpeg 合成完整视频失败: " + r.err);
    }
    result.mode = music ? "compose_with_bgm" : "compose_with_narration";
    progress.finish();
    return result;
}

}  // namespace praven::video
