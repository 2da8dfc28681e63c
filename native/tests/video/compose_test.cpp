// compose_final_video on real clips, measured with ffprobe.
#include <gmock/gmock.h>

#include "media_fixture.hpp"
#include "video/video_commands.hpp"

namespace videotest {
namespace {

using praven::ComposeFinalVideoRequest;
using praven::ComposeFinalVideoShotRequest;
using praven::video::compose_final_video;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr double kFrame = 1.0 / 25;

class Compose : public ShopTest {
protected:
    ComposeFinalVideoShotRequest shot(std::uint64_t index, const fs::path& video,
                                      std::optional<fs::path> narration = std::nullopt) {
        ComposeFinalVideoShotRequest s;
        s.index = index;
        s.video_path = video.string();
        if (narration) s.narration_path = narration->string();
        return s;
    }
    ComposeFinalVideoRequest request(std::vector<ComposeFinalVideoShotRequest> shots) {
        ComposeFinalVideoRequest r;
        r.root_path = root_.string();
        r.shots = std::move(shots);
        r.output_file_name = "成片";
        return r;
    }
};

// The four composition modes: the film is as long as its shots together, carries one picture and
// one audio stream, 44.1 kHz stereo audio, and the first shot's picture size.
TEST_F(Compose, EveryModeGivesTheLengthStreamsRateAndSizeTheInputsCallFor) {
    auto a = clip("a.mp4", {.seconds = 1.0});
    auto b = clip("b.mp4", {.seconds = 1.2, .sound = false});
    auto c = clip("c.mp4", {.seconds = 0.8, .sample_rate = 22050, .channels = 1});
    auto narration = tone("narr.wav", 1.5, 24000);
    auto music = tone("music.mp3", 0.7, 48000, 2, 220);

    struct Case {
        const char* name;
        bool narration, music;
        const char* mode;
    } cases[] = {
        {"concat", false, false, "concat_only"},
        {"narration", true, false, "compose_with_narration"},
        {"music", false, true, "compose_with_bgm"},
        {"both", true, true, "compose_with_bgm"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        auto req = request({shot(1, a), shot(2, b), shot(3, c)});
        req.output_file_name = std::string("film-") + cs.name;
        if (cs.narration) req.global_narration_path = narration.string();
        if (cs.music) req.background_music_path = music.string();
        auto r = compose_final_video(req);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->mode, cs.mode);
        EXPECT_EQ(r->input_count, 3u);
        EXPECT_EQ(r->has_narration, cs.narration);
        EXPECT_EQ(r->has_background_music, cs.music);
        EXPECT_EQ(fs::path(r->output_path), out_dir() / (std::string("film-") + cs.name + ".mp4"));

        auto info = probe(r->output_path);
        EXPECT_EQ(info.count("video"), 1);
        EXPECT_EQ(info.count("audio"), 1);
        EXPECT_NEAR(info.duration, 3.0, kFrame);
        const auto* v = info.first("video");
        const auto* au = info.first("audio");
        ASSERT_TRUE(v && au);
        EXPECT_EQ(v->width, 160);
        EXPECT_EQ(v->height, 120);
        EXPECT_EQ(v->frames, 75);
        EXPECT_EQ(v->codec, "h264");
        EXPECT_EQ(au->codec, "aac");
        EXPECT_EQ(au->sample_rate, 44100);
        EXPECT_EQ(au->channels, 2);
        EXPECT_NEAR(au->duration, 3.0, kFrame);
        EXPECT_TRUE(leftover_files().empty());
    }
}

}  // namespace
}  // namespace videotest
