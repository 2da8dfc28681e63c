/*
 * Builds short clips and tones from ffmpeg's synthetic sources and measures media files by running
 * ffmpeg and ffprobe as child processes. Commands go to run_capture as argument vectors, so paths
 * need no shell quoting. The makers assert success through run_ok, whereas the measuring functions
 * record a failed expectation and still return a value, so a test can carry on. The ShopTest
 * helpers hang on root_, which SetUp must fill first; it also creates the folder that clip and
 * tone write into.
 */
#include "media_fixture.hpp"

#include <boost/json.hpp>
#include <fstream>
#include <algorithm>
#include <sstream>
#include <regex>

#include "os/process.hpp"

namespace videotest {

namespace {

// ASSERT_* needs a void function and returns only from this one. A failed command marks the test
// as failed, but the calling maker returns normally and its output file may not exist.
void run_ok(const std::vector<std::string>& argv) {
    auto r = praven::os::run_capture(argv);
    ASSERT_TRUE(r.started) << r.err;
    ASSERT_EQ(r.exit_code, 0) << argv[0] << " failed: " << r.err;
}

// Default stream formatting keeps six significant digits and drops trailing zeros: 1.0 gives "1"
// and 0.25 gives "0.25".
std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

// The order of arguments matters, since ffmpeg applies options to the next file named: inputs
// first, then encoder options, then the output. The default spec yields
// "testsrc=size=160x120:rate=25:duration=1".
void make_clip(const fs::path& out, const ClipSpec& spec) {
    std::vector<std::string> a{"/usr/bin/ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                               "testsrc=size=" + std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                                   ":rate=" + std::to_string(spec.rate) + ":duration=" + num(spec.seconds)};
    if (spec.sound) {
        double sound = spec.sound_seconds > 0 ? spec.sound_seconds : spec.seconds;
        std::string layout = spec.channels == 1 ? "mono" : "stereo";
        // The second input must follow the first and precede the output options. WebM does not
        // accept AAC, hence Vorbis for that extension.
        a.insert(a.end(), {"-f", "lavfi", "-i",
                           "sine=frequency=660:sample_rate=" + std::to_string(spec.sample_rate) +
                               ":duration=" + num(sound),
                           "-ac", std::to_string(spec.channels), "-c:a",
                           out.extension() == ".webm" ? "libvorbis" : "aac"});
    }
    // yuv420p halves the colour planes in both directions, so libx264 needs an even width and
    // height.
    a.insert(a.end(), {"-c:v", spec.codec, "-pix_fmt", "yuv420p"});
    // The preset is an option of the x264 encoder, so it is passed for that codec only; ultrafast
    // keeps the tests short.
    if (spec.codec == "libx264") a.insert(a.end(), {"-preset", "ultrafast"});
    a.push_back(out.string());
    run_ok(a);
}

// No codec is named, so ffmpeg picks one from the extension of the output.
void make_tone(const fs::path& out, double seconds, int sample_rate, int channels, int freq) {
    std::vector<std::string> a{"/usr/bin/ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                               "sine=frequency=" + std::to_string(freq) + ":sample_rate=" +
                                   std::to_string(sample_rate) + ":duration=" + num(seconds),
                               "-ac", std::to_string(channels), out.string()};
    run_ok(a);
}

int MediaInfo::count(const std::string& type) const {
    int n = 0;
    for (const auto& s : streams) n += s.type == type;
    return n;
}

// The pointer refers into streams: it is valid only while this MediaInfo lives and the vector is
// unchanged, so keep the result of probe() in a variable. It is null when no stream has the type.
const StreamInfo* MediaInfo::first(const std::string& type) const {
    for (const auto& s : streams)
        if (s.type == type) return &s;
    return nullptr;
}

MediaInfo probe(const fs::path& media) {
    MediaInfo info;
    // Counting packets makes ffprobe read the file through, which fills nb_read_packets even where
    // the container states no frame count.
    auto r = praven::os::run_capture({"/usr/bin/ffprobe", "-v", "error", "-count_packets", "-show_format",
                                      "-show_streams", "-of", "json", media.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // EXPECT does not stop the function, and parsing the output of a failed run could throw, so an
    // empty info is returned.
    if (r.exit_code != 0) return info;
    auto doc = boost::json::parse(r.out).as_object();
    // ffprobe writes durations, sample rates and packet counts as JSON strings but width, height
    // and channels as numbers, hence the two ways of reading below. A missing field becomes 0.
    auto to_d = [](const boost::json::value* v) {
        return v && v->is_string() ? std::stod(std::string(v->as_string())) : 0.0;
    };
    info.duration = to_d(doc["format"].as_object().if_contains("duration"));
    for (const auto& sv : doc["streams"].as_array()) {
        const auto& s = sv.as_object();
        StreamInfo si;
        si.type = std::string(s.at("codec_type").as_string());
        if (auto* c = s.if_contains("codec_name")) si.codec = std::string(c->as_string());
        if (auto* w = s.if_contains("width")) si.width = static_cast<int>(w->as_int64());
        if (auto* h = s.if_contains("height")) si.height = static_cast<int>(h->as_int64());
        si.sample_rate = static_cast<int>(to_d(s.if_contains("sample_rate")));
        if (auto* c = s.if_contains("channels")) si.channels = static_cast<int>(c->as_int64());
        si.duration = to_d(s.if_contains("duration"));
        si.frames = static_cast<long long>(to_d(s.if_contains("nb_read_packets")));
        info.streams.push_back(si);
    }
    return info;
}

Decoded decode_all(const fs::path& media) {
    Decoded d;
    auto run = praven::os::run_capture({"/usr/bin/ffmpeg", "-hide_banner", "-nostats", "-v", "error", "-i",
                                        media.string(), "-f", "null", "-"});
    EXPECT_TRUE(run.started);
    // The exit code is added even when stderr is empty, so a silent failure with code 1 gives "
    // (exit 1)" and never looks like a full decode.
    d.errors = run.err + (run.exit_code != 0 ? " (exit " + std::to_string(run.exit_code) + ")" : "");
    auto count = praven::os::run_capture({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", media.string()});
    EXPECT_EQ(count.exit_code, 0) << count.err;
    try {
        // stoll stops at the line end, so "25\n" gives 25. Without a video stream there is no
        // number to read, it throws, and -1 keeps that apart from a count of zero.
        d.frames = std::stoll(count.out);
    } catch (...) {
        d.frames = -1;
    }
    return d;
}

double audio_rms_db(const fs::path& media, double from, double to) {
    // Placed before -i, -ss and -to limit what is read from the input, so astats sees only that
    // span.
    auto r = praven::os::run_capture({"/usr/bin/ffmpeg", "-hide_banner", "-nostats", "-ss", num(from), "-to", num(to),
                                      "-i", media.string(), "-map", "0:a:0", "-af",
                                      "astats=measure_perchannel=none", "-f", "null", "-"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::smatch m;
    static const std::regex rms(R"(RMS level dB:\s*(-?[0-9.]+|-inf))");
    std::string err = r.err;
    // The last report in the log wins. -1000 stands both for digital silence ("-inf") and for a
    // log without any level.
    double last = -1000;
    for (auto it = std::sregex_iterator(err.begin(), err.end(), rms); it != std::sregex_iterator(); ++it) {
        std::string v = (*it)[1];
        last = v == "-inf" ? -1000 : std::stod(v);
    }
    return last;
}

void ShopTest::SetUp() {
    root_ = tmp_.path();
    fs::create_directories(root_ / "素材");
}

std::vector<fs::path> ShopTest::leftover_files() const {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::exists(user_data())) return out;
    // Only non-folders are collected, so empty folders left behind do not count.
    for (auto& e : fs::recursive_directory_iterator(user_data(), ec))
        if (!e.is_directory()) out.push_back(e.path());
    return out;
}

std::vector<fs::path> ShopTest::outputs() const {
    std::vector<fs::path> out;
    if (!fs::exists(out_dir())) return out;
    for (auto& e : fs::directory_iterator(out_dir())) out.push_back(e.path());
    // Directory iteration has no defined order; sorting lets tests compare by position.
    std::sort(out.begin(), out.end());
    return out;
}

fs::path ShopTest::clip(const std::string& name, const ClipSpec& spec) {
    fs::path p = root_ / "素材" / name;
    make_clip(p, spec);
    return p;
}

fs::path ShopTest::tone(const std::string& name, double seconds, int sample_rate, int channels, int freq) {
    fs::path p = root_ / "素材" / name;
    make_tone(p, seconds, sample_rate, channels, freq);
    return p;
}

fs::path ShopTest::failing_tool(const std::string& name) {
    fs::path dir = root_ / "tools";
    fs::create_directories(dir);
    fs::path p = dir / name;
    // The stream is closed at the end of this statement; Linux refuses to execute a file still
    // open for writing.
    std::ofstream(p) << "#!/bin/sh\necho 'simulated failure' >&2\nexit 1\n";
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

}  // namespace videotest
