// assemble_videos and mix_video_audio on real clips.
#include <gmock/gmock.h>

#include <fstream>
#include <functional>

#include "media_fixture.hpp"
#include "video/video_commands.hpp"

namespace videotest {
namespace {

using praven::AssembleVideosRequest;
using praven::MixVideoAudioRequest;
using praven::video::assemble_videos;
using praven::video::mix_video_audio;
using ::testing::StartsWith;

// One frame at 25 frames per second, 0.04 s: the tolerance for measured lengths.
constexpr double kFrame = 1.0 / 25;

class Assemble : public ShopTest {
protected:
    // Builds a request that is valid when its clips are. It checks nothing, so the limit and
    // failure tests can use it for bad requests too.
    AssembleVideosRequest request(std::vector<fs::path> clips, std::string name = "拼接") {
        AssembleVideosRequest r;
        r.root_path = root_.string();
        for (auto& c : clips) r.input_paths.push_back(c.string());
        r.output_file_name = std::move(name);
        return r;
    }
};

TEST_F(Assemble, LikeClipsAreJoinedByStreamCopy) {
    auto a = clip("a.mp4", {.seconds = 1.0});
    auto b = clip("it's b.MP4", {.seconds = 0.8});  // quote in the name; extension case does not matter
    // The first clip is used twice, and input_count counts entries rather than distinct files. The
    // film lasts 1.0 + 0.8 + 1.0 = 2.8 s, which at 25 frames per second is the 70 frames expected
    // below.
    auto r = assemble_videos(request({a, b, a}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->mode, "copy");
    EXPECT_EQ(r->input_count, 3u);
    EXPECT_EQ(fs::path(r->output_path), out_dir() / "拼接.mp4");
    auto info = probe(r->output_path);
    EXPECT_NEAR(info.duration, 2.8, kFrame);
    EXPECT_EQ(info.first("video")->frames, 70);
    // The working files of a join must be gone after a success as well as after a failure.
    EXPECT_TRUE(leftover_files().empty());
}

TEST_F(Assemble, ClipsThatCannotBeCopiedAreReencoded) {
    // VP8 cannot go into MP4 as it is.
    auto a = clip("a.webm", {.seconds = 1.0, .codec = "libvpx"});
    // The two clips are alike, so a mismatch between them cannot be what forces the re-encoding;
    // the container is the reason.
    auto b = clip("b.webm", {.seconds = 1.0, .codec = "libvpx"});
    auto r = assemble_videos(request({a, b}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->mode, "reencode");
    auto info = probe(r->output_path);
    EXPECT_EQ(info.first("video")->codec, "h264");
    // Two frames of tolerance instead of the one allowed for a stream copy.
    EXPECT_NEAR(info.duration, 2.0, 2 * kFrame);
    EXPECT_TRUE(leftover_files().empty());
}

// Clips that ffmpeg would copy without complaint but whose streams do not fit together: the film is
// re-encoded at the first clip's size and rate, and every frame of it decodes.
TEST_F(Assemble, ClipsOfDifferentCodecSizeOrRateAreReencodedSoEveryFrameDecodes) {
    struct Case {
        const char* name;
        ClipSpec first, second;
        long long frames;  // both clips at the first clip's rate
    };
    // Each case comes to 50 frames because the second clip is brought to the first one's rate: one
    // second at 30 frames per second contributes 25 frames, not 30. Keeping its own rate would
    // give 55.
    const Case cases[] = {
        {"h264 then mpeg4", {.seconds = 1.0}, {.seconds = 1.0, .codec = "mpeg4"}, 50},
        {"320x240@25 then 640x360@30", {.seconds = 1.0, .width = 320, .height = 240, .rate = 25},
         {.seconds = 1.0, .width = 640, .height = 360, .rate = 30}, 50},
        {"odd mpeg4 size then h264", {.seconds = 1.0, .width = 161, .height = 121, .codec = "mpeg4"},
         {.seconds = 1.0}, 50},
    };
    // Numbers the clips and the film of each case. Both clip names read it before the request
    // increments it, so a pair shares one number and no case reuses the files of another.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = clip("a" + std::to_string(n) + ".mp4", c.first);
        auto b = clip("b" + std::to_string(n) + ".mp4", c.second);
        auto r = assemble_videos(request({a, b}, "混合" + std::to_string(n++)));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->mode, "reencode");
        auto info = probe(r->output_path);
        // first returns a pointer that is null when there is no such stream, so this must stop the
        // test before the lines below dereference it.
        ASSERT_NE(info.first("video"), nullptr);
        EXPECT_EQ(info.first("video")->codec, "h264");
        // Subtracting the remainder rounds down to an even number: 161 becomes 160 and 121 becomes
        // 120, while 320 and 240 stay as they are.
        EXPECT_EQ(info.first("video")->width, c.first.width - c.first.width % 2);
        EXPECT_EQ(info.first("video")->height, c.first.height - c.first.height % 2);
        // A film of mismatched streams can still report a plausible length in its header. Decoding
        // every frame is what shows that the content is usable.
        auto decoded = decode_all(r->output_path);
        EXPECT_EQ(decoded.errors, "");
        EXPECT_NEAR(decoded.frames, c.frames, 1);
        EXPECT_NEAR(info.duration, 2.0, 2 * kFrame);
    }
    EXPECT_TRUE(leftover_files().empty());
}

TEST_F(Assemble, PathsMayStartWithHomeAndNamesNeverOverwrite) {
    // HOME is the folder that holds the shop, so "~/" and the shop's folder name together lead to
    // the root.
    ScopedEnv home("HOME", root_.parent_path().string());
    auto a = clip("a.mp4", {.seconds = 0.4});
    std::string tilde = "~/" + root_.filename().string();
    AssembleVideosRequest req;
    req.root_path = tilde;
    req.input_paths = {tilde + "/素材/a.mp4", tilde + "/素材/a.mp4"};
    // The cases run in order in one output folder, and each result depends on the films made
    // before it. A repeated name gets a serial. "成片.MP4" keeps its own extension and differs from
    // "成片.mp4" in case, so it needs none. Blank and empty names share one default, so the second
    // of them gets -001.
    struct Case {
        std::string requested, expected;
    } cases[] = {
        {"成片", "成片.mp4"},
        {"成片", "成片-001.mp4"},
        {"成片.MP4", "成片.MP4"},
        {"  ", "图生视频-拼接成片.mp4"},
        {"", "图生视频-拼接成片-001.mp4"},
    };
    for (const auto& c : cases) {
        req.output_file_name = c.requested;
        auto r = assemble_videos(req);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(fs::path(r->output_path), out_dir() / c.expected);
    }
    // Five requests must leave five files; a film that replaced an earlier one would make the
    // count smaller.
    EXPECT_EQ(outputs().size(), 5u);
}

TEST_F(Assemble, FiftyClipsAreTheLimit) {
    auto a = clip("a.mp4", {.seconds = 0.2, .sound = false});
    // The same path fifty times: the limit counts list entries, so repeats are not folded
    // together.
    auto fifty = assemble_videos(request(std::vector<fs::path>(50, a)));
    ASSERT_TRUE(fifty.ok()) << fifty.error();
    EXPECT_EQ(fifty->input_count, 50u);
    auto many = assemble_videos(request(std::vector<fs::path>(51, a)));
    ASSERT_FALSE(many.ok());
    EXPECT_EQ(many.error(), "单次最多拼接 50 个视频片段");
}

TEST_F(Assemble, FailuresGiveTheCommandsTextAndLeaveNothingBehind) {
    auto a = clip("a.mp4", {.seconds = 0.4});
    std::ofstream(root_ / "素材" / "x.avi") << "x";
    // The file lies beside the shop and its name begins with the shop's folder name. A plain
    // comparison of leading text would take it for a file inside; only a comparison by path
    // components refuses it.
    auto outside = root_.parent_path() / (root_.filename().string() + "-outside.mp4");
    fs::copy_file(a, outside, fs::copy_options::overwrite_existing);
    auto failing = failing_tool("ffmpeg");
    std::string raw_missing = (root_ / "素材" / "none.mp4").string();

    struct Case {
        const char* name;
        // Turns a valid request into the failing one. Each case changes one thing, so the error
        // can be traced to that change.
        std::function<void(AssembleVideosRequest&)> change;
        // The value handed to AMBERCOVE_FFMPEG while the case runs; it is empty where the failure
        // comes from the request itself.
        std::optional<std::string> ffmpeg;
        // The start of the expected error. For the NUL case the string is built with an explicit
        // length of 8: two characters of three bytes each, the NUL and the x. Without the length
        // it would end before the NUL.
        std::string error;
    } cases[] = {
        {"one clip", [](auto& r) { r.input_paths.resize(1); }, {}, "至少需要 2 个视频片段才能拼接"},
        {"missing clip", [&](auto& r) { r.input_paths[1] = raw_missing; }, {}, "视频片段不存在: " + raw_missing},
        {"outside", [&](auto& r) { r.input_paths[0] = outside.string(); }, {},
         "视频片段不在项目目录内: " + outside.string()},
        {"format", [&](auto& r) { r.input_paths[1] = (root_ / "素材/x.avi").string(); }, {},
         "不支持的视频格式: " + (root_ / "素材/x.avi").string()},
        {"line feed", [&](auto& r) { r.input_paths[1] = a.string() + "\nfile '/etc/hostname'"; }, {},
         "路径包含换行或控制字符: "},
        {"NUL in the output name", [](auto& r) { r.output_file_name = std::string("成片\0x", 8); }, {},
         "路径包含换行或控制字符: "},
        {"missing ffmpeg", [](auto&) {}, std::string("/nonexistent/ffmpeg"),
         "启动 ffmpeg 失败，请确认已安装 ffmpeg 或把 ffmpeg 放到客户端同目录: "},
        {"failing ffmpeg", [](auto&) {}, failing.string(), "ffmpeg 拼接失败: simulated failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scoped to the loop body, so the setting is undone before the next case starts.
        ScopedEnv ff("AMBERCOVE_FFMPEG", c.ffmpeg);
        // A fresh request for every case, so that one case's change does not carry over into the
        // next.
        auto req = request({a, a});
        c.change(req);
        auto r = assemble_videos(req);
        ASSERT_FALSE(r.ok());
        EXPECT_THAT(r.error(), StartsWith(c.error));
        EXPECT_TRUE(outputs().empty());
        EXPECT_TRUE(leftover_files().empty());
    }
    // This copy lies outside the shop's folder, so it is removed by hand.
    fs::remove(outside);
}

class Mix : public ShopTest {
protected:
    // Leaves the output name unset, so a test that does not set one gets the command's default
    // name.
    MixVideoAudioRequest request(const fs::path& video, const fs::path& audio) {
        MixVideoAudioRequest r;
        r.root_path = root_.string();
        r.input_video_path = video.string();
        r.input_audio_path = audio.string();
        return r;
    }
};

TEST_F(Mix, NarrationReplacesTheSoundAndTheShorterEnds) {
    auto video = clip("v.mp4", {.seconds = 2.0});
    // Longer than the 2 s picture, so the sound has to be cut. Its rate differs from the clip's,
    // which lets the check below tell whose sound is in the film.
    auto long_narration = tone("long.wav", 3.0, 24000, 1, 300);
    auto r = mix_video_audio(request(video, long_narration));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->mode, "audio_mix");
    EXPECT_EQ(fs::path(r->output_path), out_dir() / "图生视频-带口播.mp4");
    auto info = probe(r->output_path);
    EXPECT_EQ(info.count("video"), 1);
    EXPECT_EQ(info.count("audio"), 1);
    EXPECT_EQ(info.first("video")->frames, 50);  // the picture is copied whole
    EXPECT_EQ(info.first("audio")->sample_rate, 24000);  // the narration's, not the clip's 44.1 kHz
    // -shortest stops within a few audio frames of the picture's end.
    EXPECT_NEAR(info.first("audio")->duration, 2.0, 0.2);

    // The opposite case: the narration is shorter than the picture, so the sound must end near 0.5
    // s and not be filled up to 2 s.
    auto short_narration = tone("short.wav", 0.5, 24000);
    auto req = request(video, short_narration);
    req.output_file_name = "带口播";
    auto r2 = mix_video_audio(req);
    ASSERT_TRUE(r2.ok()) << r2.error();
    EXPECT_EQ(fs::path(r2->output_path).filename(), "带口播.mp4");
    EXPECT_LT(probe(r2->output_path).first("audio")->duration, 0.6);
}

TEST_F(Mix, FailuresGiveTheCommandsTextAndLeaveNoFilm) {
    auto video = clip("v.mp4", {.seconds = 0.4});
    auto audio = tone("n.wav", 0.4);
    // Named like the shop's folder plus a suffix, so that matching the leading text alone would
    // wrongly place it inside the project.
    auto outside = root_.parent_path() / (root_.filename().string() + "-outside.wav");
    fs::copy_file(audio, outside, fs::copy_options::overwrite_existing);
    std::ofstream(root_ / "素材" / "n.txt") << "x";
    auto failing = failing_tool("ffmpeg");
    struct Case {
        const char* name;
        std::function<void(MixVideoAudioRequest&)> change;
        std::optional<std::string> ffmpeg;
        // Compared as a prefix. In the two missing-file cases it holds the path just as the
        // request gave it, with the tilde unexpanded and the relative name not made absolute.
        std::string error;
    } cases[] = {
        {"missing video", [](auto& r) { r.input_video_path = "~/gone.mp4"; }, {}, "视频文件不存在: ~/gone.mp4"},
        {"missing audio", [](auto& r) { r.input_audio_path = "gone.wav"; }, {}, "音频文件不存在: gone.wav"},
        {"audio outside", [&](auto& r) { r.input_audio_path = outside.string(); }, {},
         "音频文件不在项目目录内: " + outside.string()},
        {"audio format", [&](auto& r) { r.input_audio_path = (root_ / "素材/n.txt").string(); }, {},
         "不支持的音频格式: "},
        {"video given as audio", [&](auto& r) { r.input_video_path = audio.string(); }, {}, "不支持的视频格式: "},
        {"carriage return", [](auto& r) { r.input_audio_path += "\r"; }, {}, "路径包含换行或控制字符: "},
        {"control character in the output name", [](auto& r) { r.output_file_name = "口播\x01.mp4"; }, {},
         "路径包含换行或控制字符: "},
        {"missing ffmpeg", [](auto&) {}, std::string("/nonexistent/ffmpeg"),
         "启动 ffmpeg 混音失败，请确认已安装 ffmpeg 或把 ffmpeg 放到客户端同目录: "},
        {"failing ffmpeg", [](auto&) {}, failing.string(), "ffmpeg 混入口播失败: simulated failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv ff("AMBERCOVE_FFMPEG", c.ffmpeg);
        // Starts from valid files each time, so the change that follows is the only thing wrong
        // with the request.
        auto req = request(video, audio);
        c.change(req);
        auto r = mix_video_audio(req);
        ASSERT_FALSE(r.ok());
        EXPECT_THAT(r.error(), StartsWith(c.error));
        EXPECT_TRUE(outputs().empty());
    }
    fs::remove(outside);
}

}  // namespace
}  // namespace videotest
