// Video, speech and music results are real media files.
#include <cstdio>

#include "support.hpp"

using namespace test;

namespace {

// ffprobe's view of a file: "codec_type=...,codec_name=..." lines and the duration.
std::string probe(const std::string& bytes, const std::string& ext) {
    // The random part keeps tests that run at the same time from overwriting each other's file.
    // The extension is passed in because the bytes alone carry no name.
    auto file = fs::temp_directory_path() / ("probe-" + cloud::random_hex(4) + "." + ext);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ffprobe opens the file. A named stream still open here could leave ffprobe with a truncated
    // file.
    std::ofstream(file, std::ios::binary) << bytes;
    // The compact writer puts the fields of a section on one line, joined by "|". The tests rely
    // on that when they look for strings such as "width=1280|height=720".
    std::string cmd = "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height -show_entries format=duration -of compact " + file.string();
    std::string out;
    // If the pipe cannot be opened, the output stays empty and the callers' searches fail, so a
    // missing probe shows up as a failed test and not as a skipped one.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    fs::remove(file);
    return out;
}

// Runs a media task to its end and downloads the result through /media/, so the serving route is
// covered along with the encoding. The wait limit is given explicitly, and the task is printed in
// full if it did not succeed.
std::string result_bytes(Service& s, const std::string& token, const std::string& path, const json::object& body) {
    auto r = s.post(path, body, token);
    EXPECT_EQ(r.status, 200u) << r.body;
    auto done = s.wait_task(num(r.json(), "task_id"), token, 120000);
    EXPECT_EQ(str(done, "status"), "success") << json::serialize(done);
    auto url = std::string(done.at("resultLocalPaths").as_array().at(0).as_string());
    // The stored URL is cut down to its path because request() connects by port. No Authorization
    // header is sent.
    return request(s.port(), http::verb::get, url.substr(url.find("/media/"))).body;
}

}  // namespace

TEST(Media, VideoFromTheKeyframeIsH264WithAac) {
    Service s;
    auto token = s.user("video@example.com");
    // The keyframe is 640x360, which is 16:9. With neither ratio nor resolution in the request,
    // the clip comes out at 1280x720, the same shape at twice the size.
    std::string key = cloud::render_drawing({640, 360, "橙色 镜头", "drawing", std::nullopt, false});
    auto mp4 = result_bytes(s, token, "/api/v1/tasks/submit/image-to-video",
                            json::object{{"taskType", "image_to_video"}, {"prompt", "镜头缓慢推进"}, {"duration", 2},
                                         {"images", json::array{"data:image/png;base64," + cloud::base64_encode(key)}}});
    auto info = probe(mp4, "mp4");
    EXPECT_NE(info.find("codec_name=h264"), std::string::npos) << info;
    EXPECT_NE(info.find("codec_name=aac"), std::string::npos) << info;
    EXPECT_NE(info.find("width=1280|height=720"), std::string::npos) << info;
    // This matches a prefix, so any length from 2.00 up to just under 2.10 passes. That leaves
    // room for audio frames that do not end exactly on the second.
    EXPECT_NE(info.find("duration=2.0"), std::string::npos) << info;
}

// The clip follows the asked ratio, the keyframe fitted in; "auto" keeps the keyframe's shape.
TEST(Media, VideoTakesTheAskedAspectRatio) {
    Service s;
    auto token = s.user("ratio@example.com");
    std::string key = "data:image/png;base64," +
                      cloud::base64_encode(cloud::render_drawing({640, 360, "橙色 镜头", "drawing", std::nullopt, false}));
    struct Case {
        const char* ratio;
        const char* resolution;
        const char* size;
    };
    // "720p" is the shorter side for 9:16 (720x1280), but a square clip at 720p is 1280x1280, so
    // the size cannot be worked out from the name alone. "auto" takes the 640x360 keyframe's shape
    // and gives 1280x720.
    for (auto c : {Case{"9:16", "720p", "width=720|height=1280"}, Case{"1:1", "720p", "width=1280|height=1280"},
                   Case{"9:16", "1080p", "width=1080|height=1920"}, Case{"auto", "720p", "width=1280|height=720"}}) {
        // The trace names the ratio and resolution in any failure, including those raised inside
        // result_bytes.
        SCOPED_TRACE(std::string(c.ratio) + " " + c.resolution);
        auto mp4 = result_bytes(s, token, "/api/v1/tasks/submit/image-to-video",
                                json::object{{"taskType", "image_to_video"}, {"prompt", "镜头缓慢推进"}, {"duration", 1},
                                             {"aspectRatio", c.ratio}, {"resolution", c.resolution},
                                             {"images", json::array{key}}});
        auto info = probe(mp4, "mp4");
        EXPECT_NE(info.find(c.size), std::string::npos) << info;
    }
}

TEST(Media, SpeechAndMusicAreMp3) {
    Service s;
    auto token = s.user("audio@example.com");
    auto speech = result_bytes(s, token, "/api/v1/tasks/submit/tts-speech",
                               json::object{{"taskType", "tts_speech"}, {"prompt", "欢迎选购这款保温杯"},
                                            {"params", json::object{{"text", "欢迎选购这款保温杯"}, {"source", "image_to_video_tts"}}}});
    auto si = probe(speech, "mp3");
    EXPECT_NE(si.find("codec_name=mp3"), std::string::npos) << si;
    // Music uses the same endpoint and task type as speech. What sets it apart is the billing task
    // id and the params, above all music_mode and source.
    auto music = result_bytes(s, token, "/api/v1/tasks/submit/tts-speech",
                              json::object{{"taskType", "tts_speech"}, {"prompt", "轻快"}, {"billing_task_id", "music_generation"},
                                           {"params", json::object{{"music_mode", "inspiration"}, {"target_duration", 6},
                                                                   {"source", "image_to_video_music"}}}});
    auto mi = probe(music, "mp3");
    EXPECT_NE(mi.find("codec_name=mp3"), std::string::npos) << mi;
    EXPECT_NE(mi.find("duration=6.0"), std::string::npos) << mi;
    // Because both kinds share a route, this catches music parameters being ignored and the same
    // audio coming back twice.
    EXPECT_NE(speech, music);
}
