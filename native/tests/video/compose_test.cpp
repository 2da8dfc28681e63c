// compose_final_video on real clips, measured with ffprobe.
#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <functional>

#include <boost/json.hpp>

#include "bridge/dispatch.hpp"
#include "bridge/fake_host.hpp"
#include "media_fixture.hpp"
#include "os/process.hpp"
#include "video/video_commands.hpp"

namespace videotest {
namespace {

using praven::ComposeFinalVideoRequest;
using praven::ComposeFinalVideoShotRequest;
using praven::video::compose_final_video;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The length of one frame at 25 frames per second, 0.04 s, used as the tolerance for lengths.
constexpr double kFrame = 1.0 / 25;

class Compose : public ShopTest {
protected:
    // Sets the index, the video and, if given, the shot's own narration. Other fields keep their
    // defaults; tests that need a title or a blank narration set it afterwards.
    ComposeFinalVideoShotRequest shot(std::uint64_t index, const fs::path& video,
                                      std::optional<fs::path> narration = std::nullopt) {
        ComposeFinalVideoShotRequest s;
        s.index = index;
        s.video_path = video.string();
        if (narration) s.narration_path = narration->string();
        return s;
    }
    // Accepts any list, even an empty or overlong one, so the tests of the shot count can use it
    // too. The fixed output name means that several films in one test are told apart by their
    // serials.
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
    // The shots differ in sound on purpose: one with the fixture's usual track, one with none, one
    // mono at 22050 Hz. Together they last 1.0 + 1.2 + 0.8 = 3.0 s, or 75 frames.
    auto a = clip("a.mp4", {.seconds = 1.0});
    auto b = clip("b.mp4", {.seconds = 1.2, .sound = false});
    auto c = clip("c.mp4", {.seconds = 0.8, .sample_rate = 22050, .channels = 1});
    // Narration and music are both shorter than the film, so the 3.0 s of audio expected below
    // holds only if the sound is carried on to the end.
    auto narration = tone("narr.wav", 1.5, 24000);
    auto music = tone("music.mp3", 0.7, 48000, 2, 220);

    // Music decides the mode: with narration as well it is still compose_with_bgm, and only
    // has_narration tells the two apart.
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
        // A name of its own for each case; with a shared name, the later films would get a serial
        // and miss the expected path.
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
        // Stops here if either stream is missing, since both pointers are dereferenced below.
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

// No decoding errors anywhere in the film's sound (a join of unlike tracks decodes as garbage).
void expect_clean_audio(const fs::path& film) {
    // Decodes the audio streams alone and discards the result. At this log level only errors reach
    // stderr.
    auto r = praven::os::run_capture({"/usr/bin/ffmpeg", "-v", "error", "-i", film.string(), "-map", "0:a", "-f",
                                      "null", "-"});
    EXPECT_EQ(r.exit_code, 0);
    // ffmpeg can meet damaged frames, report them and still exit with 0, so the exit code alone
    // does not prove the sound sound; stderr must be empty too.
    EXPECT_EQ(r.err, "") << film;
}

TEST_F(Compose, JoiningSilentAndSoundingShotsKeepsTheSoundAtItsSpeed) {
    // Three unlike tracks: 22050 Hz mono, none, and 48000 Hz. Samples joined without conversion to
    // one rate would play too fast or too slow, and the total would no longer be 3 s.
    auto a = clip("a.mp4", {.seconds = 1.0, .sample_rate = 22050, .channels = 1});
    auto b = clip("b.mp4", {.seconds = 1.0, .sound = false});
    auto c = clip("c.mp4", {.seconds = 1.0, .sample_rate = 48000});
    auto r = compose_final_video(request({shot(1, a), shot(2, b), shot(3, c)}));
    ASSERT_TRUE(r.ok()) << r.error();
    auto info = probe(r->output_path);
    ASSERT_TRUE(info.first("audio"));
    EXPECT_NEAR(info.first("audio")->duration, 3.0, kFrame);
    expect_clean_audio(r->output_path);
    // Tone, silence, tone: each where its shot is.
    EXPECT_GT(audio_rms_db(r->output_path, 0.2, 0.8), -30);
    // Each window keeps 0.2 s away from the joins at 1.0 s and 2.0 s, so small shifts at a
    // boundary do not affect the level.
    EXPECT_LT(audio_rms_db(r->output_path, 1.2, 1.8), -80);
    EXPECT_GT(audio_rms_db(r->output_path, 2.2, 2.8), -30);
}

TEST_F(Compose, SilentShotWithAShortNarrationKeepsItsWholePicture) {
    // Longer than the encoder's look-ahead, so that a cut at the narration's end would show.
    auto silent = clip("s.mp4", {.seconds = 4.0, .sound = false});
    // Far shorter than the 4 s picture: the sound has to be filled with silence instead of ending
    // the shot early.
    auto narration = tone("n.wav", 0.5, 24000);
    auto r = compose_final_video(request({shot(1, silent, narration)}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->has_narration);
    // A shot's own narration is mixed in with that shot and does not change the mode, which
    // reflects only narration or music laid over the whole film. has_narration still reports it.
    EXPECT_EQ(r->mode, "concat_only");
    auto info = probe(r->output_path);
    ASSERT_TRUE(info.first("video") && info.first("audio"));
    // 4.0 s at 25 frames per second is 100 frames.
    EXPECT_EQ(info.first("video")->frames, 100);
    EXPECT_NEAR(info.duration, 4.0, kFrame);
    EXPECT_NEAR(info.first("audio")->duration, 4.0, kFrame);
    EXPECT_GT(audio_rms_db(r->output_path, 0.1, 0.4), -30);
    // Silence after the narration's end shows that it is played once and not looped.
    EXPECT_LT(audio_rms_db(r->output_path, 1.0, 3.9), -80);
}

TEST_F(Compose, ShotWithSoundAndNarrationKeepsItsOwnSoundToTheEnd) {
    // MP4 reports the picture's length; Matroska does not, and takes the other road.
    for (const char* name : {"s.mp4", "s.mkv"}) {
        SCOPED_TRACE(name);
        auto sounding = clip(name, {.seconds = 2.0});
        auto narration = tone("n.wav", 0.5, 24000);
        auto r = compose_final_video(request({shot(1, sounding, narration)}));
        ASSERT_TRUE(r.ok()) << r.error();
        auto info = probe(r->output_path);
        ASSERT_TRUE(info.first("audio"));
        // Only a lower bound: the sound must reach the end of the 2 s shot to within a frame.
        EXPECT_GT(info.first("audio")->duration, 2.0 - kFrame);
        // The narration ended at 0.5 s, so whatever is heard in this window is the shot's own
        // sound.
        EXPECT_GT(audio_rms_db(r->output_path, 1.5, 1.9), -30);
    }
}

TEST_F(Compose, ShotsAreJoinedByIndexKeepingTheRequestOrderOfEqualOnes) {
    // Sound or silence marks each clip, so the order of the film can be read from its levels.
    auto quiet_a = clip("qa.mp4", {.seconds = 0.8, .sound = false});
    auto loud_b = clip("lb.mp4", {.seconds = 0.8});
    auto loud_c = clip("lc.mp4", {.seconds = 0.8});
    auto quiet_d = clip("qd.mp4", {.seconds = 0.8, .sound = false});
    // By index, stable: b c d a = loud loud quiet quiet.
    auto r = compose_final_video(request({shot(3, quiet_a), shot(1, loud_b), shot(2, loud_c), shot(2, quiet_d)}));
    ASSERT_TRUE(r.ok()) << r.error();
    // Two shots have index 2 and both are kept: a repeated index does not replace the earlier
    // shot.
    EXPECT_EQ(r->input_count, 4u);
    EXPECT_GT(audio_rms_db(r->output_path, 0.1, 0.7), -30);
    // Each shot takes 0.8 s and each window stays 0.1 s inside its slot. This one is the second
    // slot. If the two shots with index 2 were swapped, it would be silent and the third would be
    // loud.
    EXPECT_GT(audio_rms_db(r->output_path, 0.9, 1.5), -30);
    EXPECT_LT(audio_rms_db(r->output_path, 1.7, 2.3), -80);
    EXPECT_LT(audio_rms_db(r->output_path, 2.5, 3.1), -80);
}

TEST_F(Compose, ShotsOfAnotherSizeOrRateAreFittedToTheFirst) {
    auto a = clip("a.mp4", {.seconds = 1.0});
    // Differs from the first shot in size, shape and rate. It contributes 25 frames after
    // conversion, not 30, which gives the total of 50 below.
    auto b = clip("b.mp4", {.seconds = 1.0, .width = 320, .height = 180, .rate = 30});
    auto r = compose_final_video(request({shot(1, a), shot(2, b)}));
    ASSERT_TRUE(r.ok()) << r.error();
    auto info = probe(r->output_path);
    const auto* v = info.first("video");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->width, 160);
    EXPECT_EQ(v->height, 120);
    EXPECT_EQ(v->frames, 50);
    EXPECT_NEAR(info.duration, 2.0, kFrame);
}

TEST_F(Compose, ShotNarrationOverridesTheGlobalOneWithoutCheckingIt) {
    auto a = clip("a.mp4", {.seconds = 1.0, .sound = false});
    auto narration = tone("n.wav", 0.5);
    auto req = request({shot(1, a, narration)});
    // There is no such file. The only shot has a narration of its own, so this path goes unused,
    // and the success below shows that an unused path is not checked.
    req.global_narration_path = "/nowhere/at/all.mp3";
    auto r = compose_final_video(req);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->mode, "concat_only");
    EXPECT_TRUE(r->has_narration);
    EXPECT_FALSE(r->has_background_music);

    // Blank narration paths count as none.
    auto blank = request({shot(1, a)});
    // Spaces alone and an empty string are both treated as not given; taken as paths, they would
    // fail as missing audio files.
    blank.shots[0].narration_path = "  ";
    blank.global_narration_path = " ";
    blank.background_music_path = "";
    auto r2 = compose_final_video(blank);
    ASSERT_TRUE(r2.ok()) << r2.error();
    EXPECT_EQ(r2->mode, "concat_only");
    EXPECT_FALSE(r2->has_narration);
}

TEST_F(Compose, MusicLoopsUnderTheFilmAtTheClampedVolume) {
    auto silent = clip("s.mp4", {.seconds = 2.0, .sound = false});
    auto music = tone("m.wav", 0.3, 44100, 2, 220);
    // Composes a film with the given volume and returns the sound level between two times. Each
    // call makes a new film, which gets the next serial. nullopt leaves the volume to the
    // command's default.
    auto level = [&](std::optional<float> volume, double from, double to) {
        auto req = request({shot(1, silent)});
        req.background_music_path = music.string();
        req.bgm_volume = volume;
        auto r = compose_final_video(req);
        EXPECT_TRUE(r.ok()) << r.error();
        // A lambda that returns a value cannot use ASSERT, which returns without one, so failure
        // is recorded above and a number is returned here.
        if (!r.ok()) return 0.0;
        EXPECT_EQ(r->mode, "compose_with_bgm");
        EXPECT_NEAR(probe(r->output_path).duration, 2.0, kFrame);
        return audio_rms_db(r->output_path, from, to);
    };
    // Still playing after the 0.3 s tune has run three times (the fade begins at 1 s).
    double looped = level(1.0f, 0.65, 0.95);
    // Played once, the tune would be over at 0.3 s, so any sound in this window comes from
    // looping. The level also serves as the reference for the comparisons below.
    EXPECT_GT(looped, -40);
    EXPECT_NEAR(level(5.0f, 0.65, 0.95), looped, 0.5);         // 5 is taken as 1
    EXPECT_LT(level(-1.0f, 0.2, 1.5), -80);                    // -1 is taken as 0
    // The default volume is 0.22, and 20 · log10(0.22) is about -13.2 dB, so the level must lie
    // that far below the one at full volume.
    EXPECT_NEAR(level(std::nullopt, 0.65, 0.95), looped + 20 * std::log10(0.22), 1.0);
    // The last second fades out.
    EXPECT_LT(level(1.0f, 1.8, 2.0), looped - 6);
}

// The film ends with its picture: the last AAC frame of the mixed sound must not run past it.
TEST_F(Compose, TheMixedSoundEndsWithThePicture) {
    struct Case {
        const char* name;
        ClipSpec shot;
        bool music, narration;
    };
    // An AAC frame holds 1024 samples, and none of these lengths is a whole number of frames at
    // 44.1 kHz. For example, 1.1 s is 48510 samples, or about 47.4 frames, so the encoder's last
    // frame would reach past the picture unless the end is dealt with.
    const Case cases[] = {
        {"music at 25 fps", {.seconds = 1.3, .sound = false}, true, false},
        {"music at 30 fps", {.seconds = 1.1, .rate = 30}, true, false},
        {"narration and music", {.seconds = 1.2}, true, true},
        {"narration only", {.seconds = 0.9}, false, true},
    };
    // Shorter than each of the films, so it must be repeated; the narration on the next line is
    // longer than each of them, so it must be cut.
    auto music = tone("m.wav", 0.7, 44100, 2, 220);
    auto narration = tone("n.wav", 3.0, 44100, 1, 300);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own clip file, since the cases differ in length and
        // rate.
        auto req = request({shot(1, clip("s" + std::to_string(n++) + ".mp4", c.shot))});
        if (c.music) req.background_music_path = music.string();
        if (c.narration) req.global_narration_path = narration.string();
        auto r = compose_final_video(req);
        ASSERT_TRUE(r.ok()) << r.error();
        auto info = probe(r->output_path);
        ASSERT_NE(info.first("video"), nullptr);
        ASSERT_NE(info.first("audio"), nullptr);
        // The tolerance is one frame at the case's own rate, 0.04 s or about 0.033 s. It works
        // both ways: sound that stops early fails as well.
        EXPECT_NEAR(info.first("audio")->duration, info.first("video")->duration, 1.0 / c.shot.rate);
        EXPECT_NEAR(info.first("video")->duration, c.shot.seconds, 1.0 / c.shot.rate);
    }
}

// H.264 4:2:0 needs even sizes: a shot of odd width and height is scaled to the even size below it,
// and the shots after it are fitted to that.
TEST_F(Compose, AShotOfOddSizeIsScaledToEvenSize) {
    // MPEG-4 Part 2 can store these odd sizes, so the fixture can make the clip at all.
    auto odd = clip("odd.mp4", {.seconds = 0.6, .width = 161, .height = 121, .codec = "mpeg4"});
    auto even = clip("even.mp4", {.seconds = 0.6});
    // Once as the only shot and once with another to join, so that both a single shot and a
    // sequence must come out at the even size. The trace shows the number of shots.
    for (const auto& shots : {std::vector{shot(1, odd)}, std::vector{shot(1, odd), shot(2, even)}}) {
        SCOPED_TRACE(shots.size());
        auto r = compose_final_video(request(shots));
        ASSERT_TRUE(r.ok()) << r.error();
        auto info = probe(r->output_path);
        ASSERT_NE(info.first("video"), nullptr);
        EXPECT_EQ(info.first("video")->width, 160);
        EXPECT_EQ(info.first("video")->height, 120);
        // The reported size could be right while the frames are broken, so the whole film is
        // decoded as well.
        EXPECT_EQ(decode_all(r->output_path).errors, "");
    }
}

TEST_F(Compose, NarrationVolumeIsClampedToThree) {
    auto silent = clip("s.mp4", {.seconds = 1.0, .sound = false});
    // As long as the shot, so the measured window from 0.2 to 0.8 s is filled with the tone and no
    // silence lowers the level.
    auto narration = tone("n.wav", 1.0, 44100, 1, 300);
    // One film for each volume, measured over the same window, so the results differ by the volume
    // alone.
    auto level = [&](float volume) {
        auto req = request({shot(1, silent)});
        req.global_narration_path = narration.string();
        req.narration_volume = volume;
        auto r = compose_final_video(req);
        EXPECT_TRUE(r.ok()) << r.error();
        if (!r.ok()) return 0.0;
        EXPECT_EQ(r->mode, "compose_with_narration");
        EXPECT_TRUE(r->has_narration);
        return audio_rms_db(r->output_path, 0.2, 0.8);
    };
    double at_three = level(3.0f);
    // Taken literally, 7 would be about 7.4 dB louder than 3; the half decibel allowed here fits
    // only a clamp.
    EXPECT_NEAR(level(7.0f), at_three, 0.5);
    // A third of the amplitude is 20 · log10(3), about 9.5 dB, lower. This shows that volumes
    // within the range are applied in proportion.
    EXPECT_NEAR(level(1.0f), at_three - 20 * std::log10(3.0), 1.0);
}

TEST_F(Compose, ASecondFilmOfTheSameNameGetsTheNextSerial) {
    auto a = clip("a.mp4", {.seconds = 0.5});
    auto first = compose_final_video(request({shot(1, a)}));
    ASSERT_TRUE(first.ok()) << first.error();
    // Size and time of the first film are taken before the second is made, so that any rewriting
    // of it would show.
    auto size = fs::file_size(first->output_path);
    auto stamp = fs::last_write_time(first->output_path);
    // Two shots this time, so the second film differs in length from the first and would change
    // its size if it were written over it.
    auto second = compose_final_video(request({shot(1, a), shot(2, a)}));
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(fs::path(first->output_path).filename(), "成片.mp4");
    EXPECT_EQ(fs::path(second->output_path).filename(), "成片-001.mp4");
    EXPECT_EQ(fs::file_size(first->output_path), size);
    EXPECT_EQ(fs::last_write_time(first->output_path), stamp);
    ASSERT_TRUE(probe(a).first("video"));
    // The expected length comes from the clip as measured: 0.5 s is 12.5 frames at 25 frames per
    // second, so the real clip cannot be exactly that long, and joining doubles the difference.
    EXPECT_NEAR(probe(second->output_path).duration, 2 * probe(a).first("video")->duration, kFrame);
}

// Every refusal and failure: the command's text, no film, and no scratch under 用户数据.
TEST_F(Compose, FailuresGiveTheCommandsTextAndLeaveNothingBehind) {
    auto a = clip("a.mp4", {.seconds = 0.5});
    auto narration = tone("n.wav", 0.3);
    // Does nothing if the folder is already there.
    fs::create_directories(root_ / "素材");
    std::ofstream(root_ / "素材" / "x.avi") << "x";
    // A folder beside the shop whose name starts with the shop's own, so a test by leading text
    // would count its files as inside the project.
    auto outside_dir = root_.parent_path() / (root_.filename().string() + "-outside");
    fs::create_directories(outside_dir);
    fs::copy_file(a, outside_dir / "o.mp4");
    fs::copy_file(narration, outside_dir / "o.wav");
    auto failing = failing_tool("ffmpeg");

    struct Case {
        const char* name;
        // Makes the one change that should cause the failure, on a request that is otherwise
        // valid.
        std::function<void(ComposeFinalVideoRequest&)> change;
        std::optional<std::string> ffmpeg;
        // For the NUL case the string is given its length, 8 bytes: six for the two characters,
        // then the NUL and the x. A plain literal would be cut at the NUL and pass as a good name.
        std::string error;  // prefix
    } cases[] = {
        {"missing video", [&](auto& r) { r.shots[0].video_path = "~/nowhere.mp4"; }, {}, "视频文件不存在: ~/nowhere.mp4"},
        {"video outside", [&](auto& r) { r.shots[1].video_path = (outside_dir / "o.mp4").string(); }, {},
         "视频文件不在项目目录内: " + (outside_dir / "o.mp4").string()},
        {"video format", [&](auto& r) { r.shots[0].video_path = (root_ / "素材/x.avi").string(); }, {},
         "不支持的视频格式: "},
        {"narration missing", [&](auto& r) { r.shots[0].narration_path = (root_ / "n.mp3").string(); }, {},
         "音频文件不存在: " + (root_ / "n.mp3").string()},
        {"narration outside", [&](auto& r) { r.global_narration_path = (outside_dir / "o.wav").string(); }, {},
         "音频文件不在项目目录内: "},
        {"music format", [&](auto& r) { r.background_music_path = a.string(); }, {}, "不支持的音频格式: "},
        {"line feed", [&](auto& r) { r.shots[1].video_path = a.string() + "\nfile '/etc/passwd'"; }, {},
         "路径包含换行或控制字符: "},
        {"control character in root", [&](auto& r) { r.root_path += "\x7f"; }, {}, "路径包含换行或控制字符: "},
        {"NUL in the output name", [](auto& r) { r.output_file_name = std::string("成片\0x", 8); }, {},
         "路径包含换行或控制字符: "},
        {"missing ffmpeg", [](auto&) {}, std::string("/nonexistent/ffmpeg"),
         "启动 ffmpeg 标准化分镜失败: /nonexistent/ffmpeg: 文件或文件夹不存在（系统错误 2）"},
        {"failing ffmpeg", [](auto& r) {
             r.shots[0].title = "开箱";
             // The message gives the index from the request, not the position in the film.
             r.shots[0].index = 4;
             // Shots are composed by rising index. If this one kept its index of 2, it would come
             // before the shot with index 4 and the error would name it instead.
             r.shots[1].index = 5;
         }, failing.string(),
         "分镜 4（开箱）合成失败: simulated failure"},
        {"blank title", [](auto& r) { r.shots[0].title = " "; }, failing.string(), "分镜 1（分镜）合成失败: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv ff("AMBERCOVE_FFMPEG", c.ffmpeg);
        // Two shots, because some cases change the first and others the second; a bad second shot
        // must be refused just like a bad first one.
        auto req = request({shot(1, a), shot(2, a)});
        c.change(req);
        auto r = compose_final_video(req);
        ASSERT_FALSE(r.ok());
        EXPECT_THAT(r.error(), StartsWith(c.error));
        EXPECT_TRUE(outputs().empty());
        // Intermediate files must go on the failing road too, whether the request was refused at
        // once or ffmpeg failed partway.
        EXPECT_TRUE(leftover_files().empty());
    }
    fs::remove_all(outside_dir);
}

TEST_F(Compose, ShotCountsOutsideOneToFiftyAreRefusedBeforeAnyFolderIsMade) {
    auto a = clip("a.mp4", {.seconds = 0.2});
    // An empty list gets an error of its own rather than an empty film.
    auto none = compose_final_video(request({}));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "至少需要 1 个已保存到本地的分镜视频才能合成");
    // One over the limit. The same valid shot is repeated, so the number of entries is the only
    // reason for the refusal.
    auto many = compose_final_video(request(std::vector<ComposeFinalVideoShotRequest>(51, shot(1, a))));
    ASSERT_FALSE(many.ok());
    EXPECT_EQ(many.error(), "单次最多合成 50 个视频片段");
    // Neither the output tree nor the user data folder exists, so the count is checked before
    // anything is written to the shop.
    EXPECT_FALSE(fs::exists(root_ / "功能图"));
    EXPECT_FALSE(fs::exists(user_data()));
}

TEST_F(Compose, WithoutFfprobeClipsCountAsSilentAndOnlyMusicFails) {
    // ffmpeg is the real one; the ffprobe beside it fails.
    fs::create_directories(root_ / "tools");
    // A link under the shop's tools folder, so that the neighbouring ffprobe can be replaced while
    // the encoding still works.
    fs::create_symlink("/usr/bin/ffmpeg", root_ / "tools" / "ffmpeg");
    failing_tool("ffprobe");
    // Only the path of ffmpeg is set; ffprobe is then taken from the same folder.
    ScopedEnv ff("AMBERCOVE_FFMPEG", (root_ / "tools" / "ffmpeg").string());
    auto a = clip("a.mp4", {.seconds = 0.5});
    // Both clips do have sound. A failed probe is not an error here: each clip gets a silent track
    // in place of its own, and the film is still made.
    auto r = compose_final_video(request({shot(1, a), shot(2, a)}));
    ASSERT_TRUE(r.ok()) << r.error();
    auto info = probe(r->output_path);
    EXPECT_EQ(info.count("audio"), 1);
    EXPECT_LT(audio_rms_db(r->output_path, 0.1, 0.9), -80);  // the clips' own tone is not heard

    auto req = request({shot(1, a)});
    // With music the length of a media file must be known, and without ffprobe there is nothing to
    // fall back on, so this request fails where the one above succeeded.
    req.background_music_path = tone("m.wav", 0.3).string();
    auto with_music = compose_final_video(req);
    ASSERT_FALSE(with_music.ok());
    EXPECT_EQ(with_music.error(), "读取媒体时长失败: simulated failure");
    EXPECT_TRUE(leftover_files().empty());
}


// Through the dispatcher, as the page calls it: the composition tells the page how far it is, in
// percentages that only rise, from 0 to 100 once the film is written; a failed one never says 100.
TEST_F(Compose, TheCommandReportsARisingPercentageToThePage) {
    namespace json = boost::json;
    // Shots of different length, sound and size, plus music, take the composition through
    // normalising, joining and mixing, so each stage has a chance to report.
    auto a = clip("a.mp4", {.seconds = 2.0});
    auto b = clip("b.mp4", {.seconds = 3.0, .sound = false});
    auto c = clip("c.mp4", {.seconds = 2.0, .width = 320, .height = 240});
    auto music = tone("music.mp3", 1.0, 48000, 2, 220);
    // Sends the request as JSON through the dispatcher, so the field names, the enclosing "req"
    // object and the events are tested along with the composition. Indexes start at 1.
    auto call = [&](const std::vector<fs::path>& videos, praven::test::FakeHost& host) {
        json::array shots;
        for (std::size_t i = 0; i < videos.size(); ++i)
            shots.push_back(json::object{{"index", i + 1}, {"video_path", videos[i].string()}});
        json::object req{{"root_path", root_.string()}, {"shots", shots},
                         {"background_music_path", music.string()}, {"output_file_name", "成片"}};
        return praven::dispatch_invoke("compose_final_video", json::serialize(json::object{{"req", req}}), host);
    };
    // Collects the percentages in the order they were sent and checks that every event carries the
    // right name and command. A payload without one of these keys makes at() throw, which fails
    // the test.
    auto percents = [](const praven::test::FakeHost& host) {
        std::vector<int> out;
        for (const auto& [event, payload] : host.events) {
            EXPECT_EQ(event, "praven://video-progress");
            auto v = json::parse(payload).as_object();
            EXPECT_EQ(v.at("command").as_string(), "compose_final_video");
            out.push_back(static_cast<int>(v.at("percent").as_int64()));
        }
        return out;
    };

    praven::test::FakeHost host;
    auto reply = call({a, b, c}, host);
    ASSERT_EQ(reply.kind, praven::InvokeReply::Json) << reply.body;
    auto seen = percents(host);
    // Five is the least possible: the 0, one for each of the three shots, and the 100. It also
    // guards the uses of front, back and index 1 below.
    ASSERT_GE(seen.size(), 5u) << "0, each of three shots, the join and the mix, then 100";
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    // Strictly rising, so a percentage sent twice in a row fails as well as one that drops.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << "at " << i;
    // The first shot's share is about its part of the film's encoding: it is not already done.
    EXPECT_LT(seen[1], 60);

    // A host of its own, so the events of the successful run do not mix with those of the failed
    // one.
    praven::test::FakeHost failing;
    // The first shot is good and the second is missing, so the command has a valid start and still
    // has to be refused.
    auto refused = call({a, root_ / "missing.mp4"}, failing);
    ASSERT_EQ(refused.kind, praven::InvokeReply::Rejected);
    EXPECT_THAT(refused.body, StartsWith("视频文件不存在: "));
    auto partial = percents(failing);
    // Progress has been reported before the refusal, and back() on an empty vector would be
    // undefined.
    ASSERT_FALSE(partial.empty());
    EXPECT_LT(partial.back(), 100);
}

}  // namespace
}  // namespace videotest
