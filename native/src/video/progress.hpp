#pragma once
// How far a video command is: ffmpeg's "-progress" report read as it comes, and one rising
// percentage over the several ffmpeg runs of a command.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace praven::video {

// Where a command's percentage goes (0..100, never falling); empty when nobody listens.
using ProgressSink = std::function<void(int percent)>;

// The key=value lines ffmpeg writes with "-progress pipe:1"; each block ends with a
// "progress=continue" or "progress=end" line.
class ProgressParser {
public:
    struct Block {
        std::optional<double> out_time;  // seconds written so far; none while ffmpeg says N/A
        bool end = false;
    };
    // Bytes as they come (a line may be split between chunks); the blocks they complete.
    std::vector<Block> feed(std::string_view chunk);

private:
    void take_line(std::string_view line, std::vector<Block>& done);
    std::string partial_;
    std::optional<double> time_;
};

// ffmpeg's time "HH:MM:SS.micro" (sign allowed) in seconds; none for N/A or anything else.
std::optional<double> parse_out_time(std::string_view text);

// The share of `total` seconds a block reports, 0..100: the end is 100, a time beyond the total is
// 100, a negative one 0; none when the block carries no time or the total is unknown (not above 0).
std::optional<double> block_percent(const ProgressParser::Block& b, double total);

// One percentage over all runs of a command. Each run is a share of the whole, weighted by the work
// it does; within a run, ffmpeg's written time against the seconds it writes moves the figure.
// Only whole percents that rise reach the sink, and 100 only when the command is done.
class CommandProgress {
public:
    explicit CommandProgress(ProgressSink sink, double total_weight = 1);
    bool listening() const { return static_cast<bool>(sink_); }
    // The next run is worth `weight` of the total and writes `seconds` of media (0 when unknown:
    // then it counts only once it ends).
    void begin_run(double weight, double seconds);
    void feed(std::string_view chunk);
    void end_run();
    // Starts over with a new total, for a second try after a failed one; the shown figure holds
    // until the new work passes it.
    void restart(double total_weight);
    void start();   // 0
    void finish();  // 100

private:
    void show(double fraction);
    ProgressSink sink_;
    double total_;
    double done_ = 0;
    double run_weight_ = 0, run_seconds_ = 0;
    int shown_ = -1;
    ProgressParser parser_;
};

}  // namespace praven::video
