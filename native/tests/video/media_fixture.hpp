#pragma once
// Test clips made with the real ffmpeg in a temporary shop folder, and ffprobe measurements.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_dir.hpp"

namespace videotest {

namespace fs = std::filesystem;

using praven::test::ScopedEnv;

struct ClipSpec {
    double seconds = 1.0;
    int width = 160;
    int height = 120;
    int rate = 25;
    bool sound = true;
    int sample_rate = 44100;
    int channels = 2;       // with sound
    double sound_seconds = 0;  // 0: as long as the picture
    std::string codec = "libx264";  // "mpeg4" gives clips whose streams differ from the others
};

// Makes a clip with testsrc (and a sine tone when `sound`).
void make_clip(const fs::path& out, const ClipSpec& spec);
// Makes a tone: sine at `freq` Hz.
void make_tone(const fs::path& out, double seconds, int sample_rate = 44100, int channels = 1, int freq = 440);

struct StreamInfo {
    std::string type;  // "video" or "audio"
    std::string codec;
    int width = 0, height = 0;
    int sample_rate = 0, channels = 0;
    double duration = 0;  // stream duration, 0 when not given
    long long frames = 0; // nb_read_packets for video, counted
};

struct MediaInfo {
    double duration = 0;  // container
    std::vector<StreamInfo> streams;
    int count(const std::string& type) const;
    const StreamInfo* first(const std::string& type) const;
};

MediaInfo probe(const fs::path& media);
// Decodes every stream to the end: the decoder's complaints ("" when every frame decodes) and the
// number of picture frames it produced.
struct Decoded {
    std::string errors;
    long long frames = 0;
};
Decoded decode_all(const fs::path& media);

// The RMS level in dB of the audio between two times, from the astats filter.
double audio_rms_db(const fs::path& media, double from, double to);

// A fresh shop folder per test, removed at the end.
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override;
    praven::test::TempDir tmp_;
    fs::path root_;
    fs::path out_dir() const { return root_ / "功能图" / "商品视频"; }
    fs::path user_data() const { return root_ / "用户数据"; }
    // Every file under 用户数据 (scratch that a command left behind).
    std::vector<fs::path> leftover_files() const;
    std::vector<fs::path> outputs() const;
    fs::path clip(const std::string& name, const ClipSpec& spec = {});
    fs::path tone(const std::string& name, double seconds, int sample_rate = 44100, int channels = 1, int freq = 440);
    // An executable script that prints to stderr and exits 1.
    fs::path failing_tool(const std::string& name);
};

}  // namespace videotest
