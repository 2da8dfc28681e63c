// ffmpeg's progress blocks read into percentages, and the one rising figure of a command.
#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "video/progress.hpp"

namespace videotest {
namespace {

using praven::video::block_percent;
using praven::video::CommandProgress;
using praven::video::ProgressParser;

// The percentages of the blocks in `text` against a total of `total` seconds (-1 for "none").
std::vector<int> percents(const std::string& text, double total) {
    ProgressParser p;
    std::vector<int> out;
    // The whole text goes in as one chunk, so a block whose closing progress line is absent yields
    // no entry at all, which differs from the -1 of a block without a usable time.
    for (const auto& b : p.feed(text)) {
        auto pc = block_percent(b, total);
        // The cast drops the fraction, so 37.5 would compare as 37.
        out.push_back(pc ? static_cast<int>(*pc) : -1);
    }
    return out;
}

// In the first case out_time_ms carries the same number as out_time_us, because ffmpeg writes
// microseconds under both keys: 1.5 s of 3 s is 50, while reading it as milliseconds would give
// 1500 s and end at 100. The third total is twice 3600 + 120 + 3.5 s, hence 50 again.
TEST(ProgressParser, BlocksGiveTheShareOfTheTotal) {
    const std::string continue_ = "progress=continue\n";
    struct Case {
        const char* name;
        std::string text;
        double total;
        std::vector<int> want;
    } cases[] = {
        {"microseconds", "frame=10\nout_time_us=1500000\nout_time_ms=1500000\nout_time=00:00:01.500000\n" + continue_, 3,
         {50}},
        {"text time only", "out_time=00:01:00.000000\n" + continue_, 240, {25}},
        {"hours and minutes", "out_time=01:02:03.500000\n" + continue_, 3723.5 * 2, {50}},
        {"N/A before the first frame", "out_time_us=N/A\nout_time_ms=N/A\nout_time=N/A\n" + continue_, 10, {-1}},
        {"beyond the duration", "out_time_us=12000000\n" + continue_, 10, {100}},
        {"negative at the start", "out_time_us=-23220\nout_time=-00:00:00.023220\n" + continue_, 10, {0}},
        {"end", "out_time_us=N/A\nprogress=end\n", 10, {100}},
        {"unknown total", "out_time_us=1000000\n" + continue_, 0, {-1}},
        {"CRLF lines", "out_time_us=2500000\r\nprogress=continue\r\n", 10, {25}},
        {"no block end yet", "out_time_us=2500000\n", 10, {}},
        {"the time of each block is its own",
         "out_time_us=1000000\n" + continue_ + "bitrate=N/A\n" + continue_ + "out_time_us=4000000\n" + continue_, 4,
         {25, -1, 100}},
        {"nonsense values", "out_time_us=abc\nout_time=1:2\n" + continue_, 10, {-1}},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the trace names
    // the one that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(percents(c.text, c.total), c.want);
    }
}

TEST(ProgressParser, LinesSplitAcrossChunksAreJoined) {
    ProgressParser p;
    EXPECT_TRUE(p.feed("out_ti").empty());
    EXPECT_TRUE(p.feed("me_us=30").empty());
    EXPECT_TRUE(p.feed("00000\nprogress=con").empty());
    // This chunk completes one block and opens the next, so the parser has to return the first and
    // still keep "out_time_us=5" for the following feed.
    auto blocks = p.feed("tinue\nout_time_us=5");
    // ASSERT stops the test here, since indexing an empty vector below would be undefined.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(block_percent(blocks[0], 6), 50.0);
    blocks = p.feed("000000\nprogress=end\n");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(blocks[0].end);
    EXPECT_DOUBLE_EQ(*blocks[0].out_time, 5.0);
}

// Two runs of a command: 3 of 4 weight units for a 10 s encode, 1 for a 10 s join.
TEST(CommandProgress, RisesOverItsRunsAndReaches100OnlyWhenDone) {
    // The callback holds this vector by reference, so it is declared before the object that calls
    // it.
    std::vector<int> seen;
    CommandProgress p([&](int pc) { seen.push_back(pc); }, 4);
    p.start();
    p.begin_run(3, 10);
    p.feed("out_time_us=5000000\nprogress=continue\n");   // half of the first run: 37.5 %
    p.feed("out_time_us=4000000\nprogress=continue\n");   // an earlier time never lowers it
    p.feed("out_time_us=N/A\nprogress=continue\n");       // nor does an unknown one
    p.feed("out_time_us=99000000\nprogress=end\n");       // beyond: the run's whole share, 75 %
    p.end_run();
    p.begin_run(1, 10);
    p.feed("out_time_us=10000000\nprogress=end\n");       // the whole of it, but not done yet
    p.end_run();
    // Exact equality also shows that repeated or lower figures trigger no callback. The second run
    // brings the sum to 75 + 25 = 100, which is held at 99 until finish().
    EXPECT_EQ(seen, (std::vector<int>{0, 37, 75, 99}));
    p.finish();
    p.finish();
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 100), 1);
}

TEST(CommandProgress, ASecondTryHoldsTheFigureUntilItPassesIt) {
    std::vector<int> seen;
    CommandProgress p([&](int pc) { seen.push_back(pc); }, 1);
    p.begin_run(1, 10);
    p.feed("out_time_us=6000000\nprogress=continue\n");  // 60 %, then the run fails
    p.restart(1);
    p.begin_run(1, 10);
    // 30 % is below the 60 already shown, so nothing is reported until the next block gives 80.
    p.feed("out_time_us=3000000\nprogress=continue\n");
    p.feed("out_time_us=8000000\nprogress=continue\n");
    EXPECT_EQ(seen, (std::vector<int>{60, 80}));
}

TEST(CommandProgress, ARunOfUnknownLengthCountsWhenItEnds) {
    std::vector<int> seen;
    CommandProgress p([&](int pc) { seen.push_back(pc); }, 2);
    p.begin_run(1, 0);
    // With a length of 0 no share can be computed, so the run's weight, 1 of 2, counts only at
    // end_run() and gives 50.
    p.feed("out_time_us=5000000\nprogress=continue\n");
    EXPECT_TRUE(seen.empty());
    p.end_run();
    EXPECT_EQ(seen, (std::vector<int>{50}));
}

}  // namespace
}  // namespace videotest
