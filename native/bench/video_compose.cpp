// Composing a film: compose_final_video against the very same ffmpeg and ffprobe commands run
// from a shell script, and against a plain stream-copy join of the same clips (the floor).
// Six shots of 5 s at 1280x720 (half with their own sound), a global narration and a music.
// Prints the median and the best round of each with their ratios (the best is the steadier figure
// on a busy machine); `--reps N` sets the number of rounds (default 5).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/records.hpp"
#include "os/process.hpp"
#include "video/video_commands.hpp"

namespace fs = std::filesystem;

namespace {

// Ends the whole benchmark with status 1 unless the program both started and returned 0, so a
// failed run can never be counted as a fast timing.
void must(const praven::os::ProcessOutput& r, const char* what) {
    if (!r.started || r.exit_code != 0) {
        std::cerr << what << " failed: " << r.err << "\n";
        std::exit(1);
    }
}

// Takes only the arguments that differ between clips. The program path, overwrite flag and quiet
// logging go in front, because run_capture expects the program as the first element.
void ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/ffmpeg", "-y", "-hide_banner", "-loglevel", "error"});
    must(praven::os::run_capture(args), "clip generation");
}

// The stream is a temporary, so the file is flushed and closed at the end of that statement,
// before the permissions change and before anything executes it.
void write_exec(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
    fs::permissions(p, fs::perms::owner_all);
}

// Uses the steady clock, so a change to the system time during a round cannot distort the result.
double seconds_of(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Sorts its own copy, leaving the caller's rounds in order. An even count averages the middle two:
// 1, 2, 3, 10 gives 2.5. The vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 5;
    // Stopping one short of argc guarantees that argv[i + 1] is a real value. Zero, negative or
    // non-numeric input becomes 1, which keeps the timing vectors non-empty for median and best.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--reps") reps = std::max(1, std::atoi(argv[i + 1]));

    // The process id keeps two benchmarks running at once out of each other's files.
    fs::path work = fs::temp_directory_path() / ("praven-bench-video-" + std::to_string(::getpid()));
    fs::path shop = work / "shop";
    fs::path clips = shop / "素材";
    fs::create_directories(clips);

    std::cout << "making 6 clips of 5 s at 1280x720 ..." << std::flush;
    praven::ComposeFinalVideoRequest req;
    req.root_path = shop.string();
    req.output_file_name = "bench";
    std::vector<fs::path> clip_paths;
    for (int i = 1; i <= 6; ++i) {
        fs::path c = clips / ("shot" + std::to_string(i) + ".mp4");
        std::vector<std::string> a{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=5"};
        // Odd shots get a tone of their own (350, 450 and 550 Hz for shots 1, 3 and 5). Even shots
        // have no audio stream at all, so the composition has to deal with both kinds.
        if (i % 2) a.insert(a.end(), {"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(300 + 50 * i) + ":duration=5",
                                     "-c:a", "aac"});
        a.insert(a.end(), {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", c.string()});
        ffmpeg(a);
        clip_paths.push_back(c);
        praven::ComposeFinalVideoShotRequest s;
        s.index = static_cast<std::uint64_t>(i);
        s.video_path = c.string();
        req.shots.push_back(s);
    }
    // Neither track matches the 30 s of picture: the narration is 28 s and the music only 8 s.
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=200:sample_rate=24000:duration=28", (clips / "narration.wav").string()});
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=500:duration=8", "-c:a", "libmp3lame", (clips / "music.mp3").string()});
    req.global_narration_path = (clips / "narration.wav").string();
    req.background_music_path = (clips / "music.mp3").string();
    std::cout << " done\n";

    // One recorded run: wrappers log every argument list, then hand over to the real programs.
    fs::path rec = work / "rec";
    fs::create_directories(rec);
    fs::path log = work / "commands.sh";
    // Each wrapper appends its arguments to the shared log, then uses exec so that the real
    // program's output and exit code reach the caller unchanged.
    for (const char* tool : {"ffmpeg", "ffprobe"}) {
        // Each run: its arguments NUL-terminated, then an empty one.
        write_exec(rec / tool, std::string("#!/bin/sh\n{ printf '%s\\0' /usr/bin/") + tool + " \"$@\"; printf '\\0'; } >> '" +
                                   log.string() + "'\nexec /usr/bin/" + tool + " \"$@\"\n");
    }
    ::setenv("AMBERCOVE_FFMPEG", (rec / "ffmpeg").c_str(), 1);
    // The variable is set only around this call. The timed rounds run without it and so don't pay
    // for the logging.
    auto recorded = praven::video::compose_final_video(req);
    ::unsetenv("AMBERCOVE_FFMPEG");
    if (!recorded.ok()) {
        std::cerr << "compose failed: " << recorded.error() << "\n";
        return 1;
    }
    fs::remove(recorded->output_path);

    // The shell baseline: the same commands, with the scratch folder they name made and removed.
    std::vector<std::vector<std::string>> runs_logged{{}};
    {
        std::ifstream in(log, std::ios::binary);
        std::string arg;
        // Splits on NUL, so spaces and newlines inside arguments survive. For example, "a", "b",
        // "" closes the run {a, b} and opens the next one.
        while (std::getline(in, arg, '\0')) {
            if (arg.empty())
                runs_logged.push_back({});
            else
                runs_logged.back().push_back(arg);
        }
        // The terminator of the last run has already opened one more, empty list, which is dropped
        // here so that the run count is right.
        runs_logged.pop_back();
    }
    // Single-quotes an argument so the shell takes it literally. An inner quote closes, escapes
    // and reopens the string: it's becomes 'it'\''s'.
    auto quote = [](const std::string& a) {
        std::string q = "'";
        for (char ch : a) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        return q + "'";
    };
    std::string scratch;
    std::string commands;
    for (const auto& run : runs_logged) {
        for (const auto& a : run) {
            commands += quote(a) + " ";
            auto pos = a.find("/compose_");
            // Keeps the path up to the end of the component starting with compose_, from the first
            // argument that has one: /tmp/compose_7/a.mp4 yields /tmp/compose_7.
            if (scratch.empty() && pos != std::string::npos) scratch = a.substr(0, a.find('/', pos + 1));
        }
        commands += "\n";
    }
    if (scratch.empty()) {
        std::cerr << "no scratch folder in the recorded commands\n";
        return 1;
    }
    fs::path script = work / "replay.sh";
    // The log holds only program arguments, not files written between runs, so the concat list has
    // to be rebuilt here with one numbered name per shot, from shot_001.mp4 to shot_006.mp4.
    std::string list_text;
    for (std::size_t k = 1; k <= req.shots.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "shot_%03zu.mp4", k);
        list_text += "file " + quote(scratch + "/" + name) + "\n";
    }
    // With set -e the first failing command ends the script with an error that must() then
    // catches. The quoted LIST marker stops the shell from expanding anything in the file names.
    write_exec(script, "#!/bin/sh\nset -e\nmkdir -p " + quote(scratch) + "\ncat > " + quote(scratch + "/concat.txt") +
                           " <<'LIST'\n" + list_text + "LIST\n" + commands + "rm -rf " + quote(scratch) + "\n");
    std::size_t runs = runs_logged.size();

    // The floor: the six source clips joined by stream copy.
    fs::path list = work / "floor.txt";
    {
        std::ofstream l(list);
        for (auto& c : clip_paths) l << "file '" << c.string() << "'\n";
    }
    fs::path floor_out = work / "floor.mp4";

    std::vector<double> t_compose, t_shell, t_floor;
    for (int r = 0; r < reps; ++r) {
        t_floor.push_back(seconds_of([&] {
            // "-safe 0" is needed because the list holds absolute paths, which the concat demuxer
            // otherwise rejects. Copying streams avoids any re-encoding.
            must(praven::os::run_capture({"/usr/bin/ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-f", "concat",
                                          "-safe", "0", "-i", list.string(), "-c", "copy", floor_out.string()}),
                 "stream-copy join");
        }));
        auto shell = [&] {
            t_shell.push_back(
                seconds_of([&] { must(praven::os::run_capture({"/bin/sh", script.string()}), "shell replay"); }));
        };
        auto compose = [&] {
            t_compose.push_back(seconds_of([&] {
                auto res = praven::video::compose_final_video(req);
                if (!res.ok()) {
                    std::cerr << "compose failed: " << res.error() << "\n";
                    std::exit(1);
                }
                // Deleting the film is inside the timed section, as the script's removal of its
                // scratch folder is in the shell timing.
                fs::remove(res->output_path);
            }));
        };
        // Alternate which goes first, so that neither always meets the warmer caches.
        if (r % 2) {
            compose();
            shell();
        } else {
            shell();
            compose();
        }
        std::cout << "round " << r + 1 << ": compose " << t_compose.back() << " s, shell " << t_shell.back()
                  << " s, stream copy " << t_floor.back() << " s\n";
    }
    auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    double c = median(t_compose), s = median(t_shell), f = median(t_floor);
    double cb = best(t_compose), sb = best(t_shell), fb = best(t_floor);
    std::printf("compose_final_video, 6 shots x 5 s 1280x720, narration and music (%zu program runs), %d rounds\n",
                runs, reps);
    std::printf("                              median      best\n");
    std::printf("  compose_final_video        %8.3f s %8.3f s\n", c, cb);
    std::printf("  same commands from a shell %8.3f s %8.3f s\n", s, sb);
    std::printf("  stream-copy join (floor)   %8.3f s %8.3f s\n", f, fb);
    // These are ratios of the summary figures, not summaries of per-round ratios. Above 1 means
    // compose_final_video took longer.
    std::printf("  ratio compose/shell        %8.3f   %8.3f\n", c / s, cb / sb);
    std::printf("  ratio compose/stream-copy  %8.1f   %8.1f\n", c / f, cb / fb);

    // The error_code overload doesn't throw on a filesystem error, so a failed cleanup cannot
    // spoil a finished benchmark.
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
