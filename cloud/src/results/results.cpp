// Results of finished tasks, and the ffmpeg / espeak-ng runs behind clips, speech and music.
#include "results/results.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "service/app.hpp"
#include "results/render.hpp"

// POSIX leaves it to the program to declare this variable. run_program passes it on, so the child
// gets the service's own environment.
extern char** environ;

namespace cloud {

namespace {

// Runs a program with an argument vector (never a shell), output discarded; false on failure,
// time-out or the service stopping (a stop ends the child rather than waiting for it).
bool run_program(App& app, const std::vector<std::string>& argv, int timeout_s = 180) {
    // The pointers refer into argv's own strings, so argv must stay unchanged until the spawn
    // returns. The closing null marks the end of the list; the cast is there because posix_spawnp
    // takes char* and not const char*.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // File actions run in the order they are added: the three standard streams are put on
    // /dev/null first, then everything from descriptor 3 up is closed. An empty stdin also means a
    // program that asks a question reads end of file instead of blocking.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else of ours reaches the child: a child that outlives a killed service would
    // otherwise hold its listening port, store and media files.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    pid_t pid = 0;
    // posix_spawnp looks args[0] up in PATH and returns the error number itself, so rc is tested
    // and not errno.
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int status = 0;
    // Polls every 10 ms instead of blocking in waitpid, so that the deadline and a stop of the
    // service are noticed while the child still runs.
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return false;
        if (app.ioc.stopped() || std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be caught or ignored, so the blocking wait after it is short. Without
            // that wait the ended child would stay behind as a zombie.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A scratch directory for one run, removed when the scope ends, also when an exception leaves it.
// The output must therefore be read into memory before the WorkDir goes. The random name keeps
// tasks that run side by side apart.
struct WorkDir {
    fs::path path;
    explicit WorkDir(App& app) : path(app.cfg.data_dir / "tmp" / random_hex(8)) { fs::create_directories(path); }
    ~WorkDir() {
        // The error_code form does not report a failed removal by throwing; an exception out of a
        // destructor would end the process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Throws when the file cannot be opened, which catches a program that reported success without
// writing its output. An empty file gives an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("output missing");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Keeps ffmpeg's version marks and copied metadata out of the output. ffmpeg applies options to
// the next file named, so these have to be added before the output path.
const std::vector<std::string> kBitexact = {"-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata", "-1"};

// Reads from the object nested under "params" in the submitted body, not from the body itself;
// without that object the answer is empty.
std::string params_text(const json::object& params, const char* key) {
    if (auto* p = jfind(params, "params")) return jstr(*p, key);
    return "";
}

}  // namespace

// Decides which branch produce_result takes. Types not listed here count as pictures. "tts_speech"
// covers both speech and music: one of three marks is enough for music, namely the billing id, the
// nested source, or a nested music_mode that is not empty.
ResultKind result_kind(const std::string& type, const json::object& params) {
    if (type == "image_analysis" || type == "detail_page_analyze" || type == "video_clone_analysis" ||
        type == "text_generation")
        return ResultKind::Text;
    if (type == "image_to_video" || type == "video_clone_shot") return ResultKind::Video;
    if (type == "music_generation") return ResultKind::Music;
    if (type == "tts_speech") {
        std::string source = params_text(params, "source");
        bool music = jstr(params, "billing_task_id") == "music_generation" || source == "image_to_video_music" ||
                     !params_text(params, "music_mode").empty();
        return music ? ResultKind::Music : ResultKind::Speech;
    }
    return ResultKind::Image;
}

// Makes a still clip: the keyframe is looped as the picture and a generated silent stereo track is
// the sound. Throws when ffmpeg fails or its output is missing.
std::string make_clip(App& app, const std::string& keyframe_png, double seconds, int width, int height) {
    WorkDir dir(app);
    write_file(dir.path / "key.png", keyframe_png);
    // Even sizes for H.264 with 4:2:0.
    width -= width % 2;
    height -= height % 2;
    // Both inputs are endless, so this length, passed as -t, is what ends the clip. A request for
    // 0 seconds gives 1, one for 90 gives 30.
    std::string dur = std::to_string(std::clamp(seconds, 1.0, 30.0));
    // Shrinks or enlarges the keyframe until it fits without distortion, then centres it on bars.
    // A 1000x1000 keyframe in a 1280x720 clip becomes 720x720 with (1280-720)/2 = 280 pixels on
    // each side.
    std::string vf = "scale=" + std::to_string(width) + ":" + std::to_string(height) +
                     ":force_original_aspect_ratio=decrease,pad=" + std::to_string(width) + ":" + std::to_string(height) +
                     ":(ow-iw)/2:(oh-ih)/2,format=yuv420p";
    // The +faststart flag moves the MP4 index to the front, so a player can begin before it has
    // the whole file.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-loop", "1", "-framerate", "24", "-i",
                                     (dir.path / "key.png").string(), "-f", "lavfi", "-i",
                                     "anullsrc=channel_layout=stereo:sample_rate=44100", "-t", dur, "-vf", vf,
                                     "-c:v", "libx264", "-preset", "ultrafast", "-tune", "stillimage", "-threads", "1",
                                     "-c:a", "aac", "-b:a", "96k", "-shortest", "-movflags", "+faststart"};
    argv.insert(argv.end(), kBitexact.begin(), kBitexact.end());
    argv.push_back((dir.path / "out.mp4").string());
    if (!run_program(app, argv)) throw std::runtime_error("ffmpeg 合成视频失败");
    return read_file(dir.path / "out.mp4");
}

// Works in two steps inside one scratch directory: espeak-ng writes a WAV, then ffmpeg turns it
// into an MP3. Either step failing throws.
std::string make_speech(App& app, const std::string& text, double speed) {
    WorkDir dir(app);
    // The text travels in a file, so its length is not bound by argument limits and a leading dash
    // is not read as an option. Empty text is replaced by a short greeting.
    write_file(dir.path / "text.txt", text.empty() ? std::string("你好") : text);
    // Speed multiplies 175 words a minute: 2 gives 350, while 3 gives 525 and is cut to 450. Zero
    // or a negative speed counts as 1.
    int wpm = static_cast<int>(std::clamp(175.0 * (speed > 0 ? speed : 1.0), 80.0, 450.0));
    if (!run_program(app, {"espeak-ng", "-v", "cmn", "-s", std::to_string(wpm), "-f", (dir.path / "text.txt").string(), "-w",
                      (dir.path / "speech.wav").string()}))
        throw std::runtime_error("espeak-ng 语音合成失败");
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-i", (dir.path / "speech.wav").string(),
                                     "-c:a", "libmp3lame", "-b:a", "96k", "-ar", "44100"};
    argv.insert(argv.end(), kBitexact.begin(), kBitexact.end());
    argv.push_back((dir.path / "speech.mp3").string());
    if (!run_program(app, argv)) throw std::runtime_error("ffmpeg 转码失败");
    return read_file(dir.path / "speech.mp3");
}

// The tune depends on seed_text and the length alone: a hash of the text picks the root note, so
// the same prompt gets the same notes again.
std::string make_music(App& app, double seconds, const std::string& seed_text) {
    WorkDir dir(app);
    // XOR-and-multiply hash over the bytes. Unsigned overflow wraps by definition, and the result
    // does not vary between standard libraries as std::hash may. Empty text keeps the starting
    // value.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : seed_text) h = (h ^ c) * 1099511628211ull;
    static const double roots[] = {196.0, 220.0, 246.94, 261.63, 293.66, 329.63};
    // The 6 must match the number of entries in roots.
    double root = roots[h % 6];
    double dur = std::clamp(seconds, 3.0, 180.0);
    // floor(t*4) moves to the next note four times a second, with factors 1, 1.25, 1.5 and 2. A
    // root of 220 Hz plays 220, 275, 330 and 440 Hz over a bass of 110 Hz. The amplitudes add up
    // to at most 0.36, so the sum does not clip.
    char expr[512];
    // A four-note arpeggio over a sustained bass, faded in and out.
    std::snprintf(expr, sizeof expr,
                  "0.22*sin(2*PI*t*%.2f*(1+0.25*eq(mod(floor(t*4),4),1)+0.5*eq(mod(floor(t*4),4),2)+"
                  "eq(mod(floor(t*4),4),3)))+0.14*sin(2*PI*t*%.2f)",
                  root, root / 2);
    // The fade-out begins 1.5 s before the end. At the shortest length of 3 s it starts at 1.5 s,
    // after the one-second fade-in is over.
    std::string af = "afade=t=in:d=1,afade=t=out:st=" + std::to_string(std::max(0.0, dur - 1.5)) + ":d=1.5";
    // The single quotes around the expression are for ffmpeg's filter parser, which would
    // otherwise take the commas inside eq() and mod() as filter separators.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                     std::string("aevalsrc='") + expr + "':s=44100:d=" + std::to_string(dur), "-af", af,
                                     "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"};
    argv.insert(argv.end(), kBitexact.begin(), kBitexact.end());
    argv.push_back((dir.path / "music.mp3").string());
    if (!run_program(app, argv)) throw std::runtime_error("ffmpeg 生成音乐失败");
    return read_file(dir.path / "music.mp3");
}

// "16:9" -> {16, 9}; nullopt for "auto", "adaptive", "" and anything that is no ratio of two whole numbers.
static std::optional<std::pair<int, int>> clip_ratio(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    try {
        std::size_t used = 0;
        std::string a = trim(text.substr(0, colon)), b = trim(text.substr(colon + 1));
        int w = std::stoi(a, &used);
        // stoi stops at the first character that is no digit, so the count it used is compared
        // with the full length: "16x:9" reads 16 from two of three characters and is refused.
        if (used != a.size()) return std::nullopt;
        int h = std::stoi(b, &used);
        if (used != b.size() || w <= 0 || h <= 0 || w > 100 || h > 100) return std::nullopt;
        return std::pair{w, h};
    } catch (const std::exception&) {
        // stoi throws when a side holds no number, as in ":9", and when the value does not fit an
        // int.
        return std::nullopt;
    }
}

// Where an outpaint's source sits in the submitted canvas: the unscaled amounts and source size
// the request names, scaled by the ratio of the submitted size to the planned canvas.
static std::optional<std::array<int, 4>> outpaint_place(const TaskInput& in) {
    const json::object& p = in.params;
    double ow = jnum(p, "originalWidth").value_or(0), oh = jnum(p, "originalHeight").value_or(0);
    // Without a source size there is nothing to scale by; spec.placed then stays empty.
    if (ow <= 0 || oh <= 0) return std::nullopt;
    // With fixedSize the margins are ignored, so the source covers the whole submitted canvas.
    bool fixed = jbool(p, "fixedSize");
    double left = fixed ? 0 : jnum(p, "left").value_or(0), right = fixed ? 0 : jnum(p, "right").value_or(0);
    double top = fixed ? 0 : jnum(p, "top").value_or(0), bottom = fixed ? 0 : jnum(p, "bottom").value_or(0);
    // A source of 800x600 with 200 added left and right plans a canvas of 1200x600. Submitted as
    // 600x300 both ratios are 0.5, which gives {100, 0, 400, 300}.
    double sx = in.width / (ow + left + right), sy = in.height / (oh + top + bottom);
    return std::array<int, 4>{static_cast<int>(std::lround(left * sx)), static_cast<int>(std::lround(top * sy)),
                              static_cast<int>(std::lround(ow * sx)), static_cast<int>(std::lround(oh * sy))};
}

// The template of a replaced detail page: the reference the request names by
// template_image_index (1-based), else the last one.
static std::optional<std::string> template_picture(App& app, const json::object& p) {
    auto* refs = jfind(p, "reference_images");
    if (!refs || !refs->is_array() || refs->get_array().empty()) return std::nullopt;
    const auto& list = refs->get_array();
    // Stays in force when the index is absent or out of range. In a list of three, index 2 picks
    // position 1, while 0 or 4 leaves the last one.
    std::size_t at = list.size() - 1;
    if (auto n = jnum(p, "template_image_index"); n && *n >= 1 && *n <= static_cast<double>(list.size()))
        at = static_cast<std::size_t>(*n) - 1;
    const json::value& r = list[at];
    // An entry may be the address itself or an object that holds it under "url".
    const json::value* url = r.is_string() ? &r : jfind(r, "url");
    if (!url || !url->is_string()) return std::nullopt;
    return app.read_own_image(std::string(url->get_string()));
}

// Makes the result in memory, then hands it over by kind: clips and sound are stored and their
// address goes into paths, while an answer text goes into paths itself. Failures of the programs
// leave as exceptions; ok and error are not set here.
Outcome produce_result(App& app, const TaskInput& in) {
    Outcome out;
    switch (result_kind(in.task_type, in.params)) {
        case ResultKind::Text:
            out.paths.push_back(json::value(analysis_answer(in)));
            return out;
        case ResultKind::Video: {
            // The first reference becomes the keyframe. If there is none, or its bytes do not
            // decode, key stays empty and a keyframe is drawn from the prompt.
            std::string key;
            if (in.reference)
                if (auto png = to_png(*in.reference)) key = *png;
            if (key.empty()) key = render_drawing({in.width, in.height, in.prompt, in.task_type, std::nullopt, false, ""});
            // The clip takes the asked ratio (the keyframe fitted in); "auto" or none: the keyframe's shape.
            auto wh = clip_ratio(jstr(in.params, "aspectRatio", jstr(in.params, "aspect_ratio")))
                          .value_or(probe_image(key).value_or(std::pair{1280, 720}));
            std::string res = lower(jstr(in.params, "resolution"));
            // The longer side is fixed by the resolution and the other follows. 16:9 at "1080" has
            // scale 1920/16 = 120 and gives 1920x1080; 9:16 at "480" has 53.375 and gives 480x854.
            // Extreme ratios are kept at 64 pixels or more.
            double longest = contains(res, "1080") ? 1920 : contains(res, "480") ? 854 : 1280;
            double scale = longest / std::max(wh.first, wh.second);
            int w = std::max(64, static_cast<int>(wh.first * scale)), h = std::max(64, static_cast<int>(wh.second * scale));
            double seconds = jnum(in.params, "duration").value_or(5);
            out.paths.push_back(json::value(app.store_media(make_clip(app, key, seconds, w, h), "mp4")));
            return out;
        }
        case ResultKind::Speech: {
            std::string text = params_text(in.params, "text");
            if (text.empty()) text = in.prompt;
            double speed = jnum(in.params, "speed").value_or(1);
            // A speed nested under "params" wins over one at the top level.
            if (auto* p = jfind(in.params, "params"))
                if (auto s = jnum(*p, "speed")) speed = *s;
            out.paths.push_back(json::value(app.store_media(make_speech(app, text, speed), "mp3")));
            return out;
        }
        case ResultKind::Music: {
            double seconds = 30;
            // Here the top level wins: "duration" is read last and replaces a nested
            // target_duration. With neither, the piece lasts 30 seconds.
            if (auto* p = jfind(in.params, "params"))
                if (auto d = jnum(*p, "target_duration")) seconds = *d;
            if (auto d = jnum(in.params, "duration")) seconds = *d;
            out.paths.push_back(json::value(app.store_media(make_music(app, seconds, in.prompt), "mp3")));
            return out;
        }
        case ResultKind::Image: {
            // The values are matched to DrawSpec's fields by position, so reordering that struct
            // changes what is passed here.
            DrawSpec spec{in.width, in.height, in.prompt, in.task_type, in.reference,
                          in.task_type == "white_background" || in.task_type == "remove_bg",
                          // Screens of a set carry their label, so a picture shows which screen it answers.
                          jstr(in.params, "position_label")};
            if (in.task_type == "outpaint") spec.placed = outpaint_place(in);
            if (in.task_type == "detail_replace") spec.backdrop = template_picture(app, in.params);
            std::string png = render_drawing(spec);
            // The caller either gets an address to download from or the picture inline as base64,
            // not both.
            if (in.direct_download) out.paths.push_back(json::value(app.store_media(png, "png")));
            else out.base64.push_back(json::value(base64_encode(png)));
            return out;
        }
    }
    return out;
}

}  // namespace cloud
