/*
 * Turns ffmpeg's progress text into one rising percentage. Chunks are cut into lines, lines fill a
 * block until its "progress" key closes it, and each block's time becomes a share of the current
 * run, added to the weight of the runs already ended. A caller brackets each run's chunks with
 * begin_run and end_run, and calls finish once the whole command has succeeded.
 */
#include "video/progress.hpp"

#include <algorithm>
#include <charconv>

namespace praven::video {

namespace {

std::optional<double> parse_number(std::string_view s) {
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole text, so "N/A", "12x" and an empty value all give none.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string_view trim_line(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

std::optional<double> parse_out_time(std::string_view text) {
    // The sign is taken off first because it covers the whole time: in "-00:00:01.5" the hours
    // alone would parse as -0 and the result would come out positive.
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    auto c1 = text.find(':');
    if (c1 == std::string_view::npos) return std::nullopt;
    auto c2 = text.find(':', c1 + 1);
    if (c2 == std::string_view::npos) return std::nullopt;
    auto h = parse_number(text.substr(0, c1));
    auto m = parse_number(text.substr(c1 + 1, c2 - c1 - 1));
    auto s = parse_number(text.substr(c2 + 1));
    if (!h || !m || !s) return std::nullopt;
    double v = *h * 3600 + *m * 60 + *s;
    return negative ? -v : v;
}

std::vector<ProgressParser::Block> ProgressParser::feed(std::string_view chunk) {
    std::vector<Block> done;
    std::size_t start = 0;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        if (chunk[i] != '\n') continue;
        std::string_view piece = chunk.substr(start, i - start);
        if (partial_.empty()) {
            take_line(piece, done);
        } else {
            // The view passed on points into partial_, so the clear has to wait until take_line
            // returns.
            partial_.append(piece);
            take_line(partial_, done);
            partial_.clear();
        }
        start = i + 1;
    }
    // Keeps the unfinished tail for the next chunk: "out_ti" followed by "me_us=5\n" is read as
    // one line.
    partial_.append(chunk.substr(start));
    return done;
}

void ProgressParser::take_line(std::string_view line, std::vector<Block>& done) {
    line = trim_line(line);
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return;
    std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    // out_time_us and out_time_ms both count microseconds (the latter by an old ffmpeg quirk);
    // out_time is the same moment as text. N/A in any of them leaves the time unknown.
    if (key == "out_time_us" || key == "out_time_ms") {
        if (auto v = parse_number(value)) time_ = *v / 1e6;
    } else if (key == "out_time") {
        if (auto v = parse_out_time(value)) time_ = *v;
    } else if (key == "progress") {
        done.push_back({time_, value == "end"});
        // Without the reset, a block that carries no time would repeat the previous block's.
        time_.reset();
    }
}

std::optional<double> block_percent(const ProgressParser::Block& b, double total) {
    if (b.end) return 100.0;
    // Written as !(total > 0) so that a NaN total is refused as well.
    if (!b.out_time || !(total > 0)) return std::nullopt;
    return std::clamp(*b.out_time / total * 100.0, 0.0, 100.0);
}

CommandProgress::CommandProgress(ProgressSink sink, double total_weight)
    : sink_(std::move(sink)), total_(total_weight > 0 ? total_weight : 1) {}

void CommandProgress::begin_run(double weight, double seconds) {
    run_weight_ = std::max(weight, 0.0);
    run_seconds_ = seconds;
    // A fresh parser drops any half line or time left from the run before.
    parser_ = ProgressParser{};
}

void CommandProgress::feed(std::string_view chunk) {
    for (const auto& b : parser_.feed(chunk)) {
        // The end of a run counts when the run has ended well (end_run), not on ffmpeg's word.
        if (b.end) continue;
        // With total 4, 1 done and a run of weight 3 at 50 percent, this is (1 + 1.5) / 4, shown
        // as 62.
        if (auto p = block_percent(b, run_seconds_)) show((done_ + run_weight_ * *p / 100.0) / total_);
    }
}

void CommandProgress::end_run() {
    done_ += run_weight_;
    // With the weight moved into done_, a repeated end_run adds nothing.
    run_weight_ = 0;
    show(done_ / total_);
}

void CommandProgress::restart(double total_weight) {
    total_ = total_weight > 0 ? total_weight : 1;
    // shown_ is left alone, which keeps the figure from falling on a second try.
    done_ = 0;
}

void CommandProgress::start() { show(0); }

void CommandProgress::finish() {
    if (!sink_ || shown_ >= 100) return;
    shown_ = 100;
    sink_(100);
}

void CommandProgress::show(double fraction) {
    if (!sink_) return;
    // 100 is kept for the command's own end: the last run's end is not yet the answer.
    int percent = std::clamp(static_cast<int>(fraction * 100.0), 0, 99);
    // shown_ starts at -1, so the first 0 gets through; after finish it is 100 and blocks
    // everything.
    if (percent <= shown_) return;
    shown_ = percent;
    sink_(percent);
}

}  // namespace praven::video
