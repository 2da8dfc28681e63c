// Starting outside programs: argument vectors, both streams, exit codes, failures to start.
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "media_fixture.hpp"
#include "os/process.hpp"

namespace videotest {
namespace {

using praven::os::find_on_path;
using praven::os::run_capture;
using praven::os::spawn_detached;
using ::testing::HasSubstr;

TEST(Process, CapturesLargeOutputOnBothStreamsWithoutBlocking) {
    // Each stream far beyond a pipe's buffer: reading one after the other would hang here.
    auto r = run_capture({"/bin/sh", "-c",
                          "head -c 3000000 /dev/zero | tr '\\0' o; head -c 2000000 /dev/zero | tr '\\0' e >&2; exit 3"});
    ASSERT_TRUE(r.started) << r.err;
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out.size(), 3000000u);
    EXPECT_EQ(r.err.size(), 2000000u);
    // The sizes alone would not reveal bytes that ended up in the wrong stream.
    EXPECT_EQ(r.out.find_first_not_of('o'), std::string::npos);
    EXPECT_EQ(r.err.find_first_not_of('e'), std::string::npos);
}

TEST(Process, ArgumentsReachTheProgramLiterally) {
    // printf repeats its format for each remaining argument, so every argument shows up in its own
    // brackets. A shell in between would expand "$(id)" and "*" and split at the semicolon.
    auto r = run_capture({"printf", "[%s]\\n", "a b", "$(id)", "; rm -rf x", "'\"", "*"});
    ASSERT_TRUE(r.started) << r.err;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "[a b]\n[$(id)]\n[; rm -rf x]\n['\"]\n[*]\n");
}

TEST(Process, StandardInputIsEmpty) {
    // cat ends only at end of input, so an inherited terminal or open pipe would keep it waiting.
    auto r = run_capture({"cat"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
}

TEST(Process, ProgramsThatCannotStartOrDieAreReported) {
    auto missing = run_capture({"/nonexistent/ffmpeg", "-version"});
    EXPECT_FALSE(missing.started);
    // In the host's own words, as the seller reads them after "启动 ffmpeg …失败: ".
    EXPECT_EQ(missing.err, "/nonexistent/ffmpeg: 文件或文件夹不存在（系统错误 2）");

    auto bare = run_capture({"no-such-program-praven"});
    EXPECT_FALSE(bare.started);
    EXPECT_EQ(bare.err, "no-such-program-praven: 文件或文件夹不存在（系统错误 2）");

    praven::test::TempDir dir;
    const auto tmp = dir.path() / "noexec";
    std::ofstream(tmp) << "#!/bin/sh\n";
    // Without any execute bit the start fails with error 13, even for root.
    fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write);
    auto noexec = run_capture({tmp.string()});
    EXPECT_FALSE(noexec.started);
    EXPECT_THAT(noexec.err, HasSubstr("没有访问权限（系统错误 13）"));

    // A process ended by a signal has no exit code of its own. It did start, so started stays true
    // and -1 marks the abnormal end.
    auto killed = run_capture({"/bin/sh", "-c", "kill -9 $$"});
    EXPECT_TRUE(killed.started);
    EXPECT_EQ(killed.exit_code, -1);

    auto none = run_capture({});
    EXPECT_FALSE(none.started);
    EXPECT_EQ(none.err, "未指定要启动的程序");
}

TEST(Process, FindsProgramsOnThePath) {
    auto sh = find_on_path("sh");
    ASSERT_TRUE(sh);
    EXPECT_TRUE(fs::path(*sh).is_absolute());
    EXPECT_FALSE(find_on_path("no-such-program-praven"));
    // A name containing a slash is not joined to the PATH folders, so it is not found.
    EXPECT_FALSE(find_on_path("bin/sh"));
    EXPECT_FALSE(find_on_path(""));
}

TEST(Process, DetachedProgramRunsOnItsOwn) {
    praven::test::TempDir dir;
    const auto mark = dir.path() / "detached";
    std::string why;
    // After "sh -c" the first extra argument becomes $0, which hands over the path without
    // splicing it into the script text.
    ASSERT_TRUE(spawn_detached({"/bin/sh", "-c", "sleep 0.2; echo done > \"$0\"", mark.string()}, &why)) << why;
    bool seen = false;
    // Polls for about five seconds at most (100 times 50 ms) and stops early. The text is checked
    // as well, because the shell creates the file before echo fills it.
    for (int i = 0; i < 100 && !seen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(mark);
        std::string s;
        seen = std::getline(in, s) && s == "done";
    }
    EXPECT_TRUE(seen);

    // A program that cannot start is reported by the call itself, although nobody waits for a
    // detached one to finish.
    EXPECT_FALSE(spawn_detached({"/nonexistent/program"}, &why));
    EXPECT_EQ(why, "/nonexistent/program: 文件或文件夹不存在（系统错误 2）");
}

}  // namespace
}  // namespace videotest
