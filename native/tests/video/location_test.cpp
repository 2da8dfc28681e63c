// Which ffmpeg and ffprobe run, and setting the ffmpeg through the command.
#include <gmock/gmock.h>

#include <fstream>

#include "common/files.hpp"
#include "media_fixture.hpp"
#include "os/user_env.hpp"
#include "video/location.hpp"
#include "video/video_commands.hpp"

namespace videotest {
namespace {

using namespace praven::video;
using ::testing::HasSubstr;

using praven::test::slurp;

// Points XDG_CONFIG_HOME and HOME into the test's own folder, so the login path file that
// set_ffmpeg_path() writes lands under root_ and "~" resolves to root_.
class Location : public ShopTest {
protected:
    void SetUp() override {
        // The base goes first because it fills root_, from which both values below are built.
        ShopTest::SetUp();
        config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (root_ / "config").string());
        home_ = std::make_unique<ScopedEnv>("HOME", root_.string());
        ffmpeg_env_ = std::make_unique<ScopedEnv>("AMBERCOVE_FFMPEG", std::nullopt);
    }
    // The guards go in reverse order of their creation, and before the base teardown.
    void TearDown() override {
        ffmpeg_env_.reset();
        home_.reset();
        config_.reset();
        ShopTest::TearDown();
    }
    // Makes an executable placeholder holding only a shebang line; the tests compare paths and
    // never need it to do anything. The temporary stream closes the file at the end of its
    // statement, before the permissions change.
    fs::path tool(const fs::path& rel) {
        fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }
    fs::path env_file() const { return root_ / "config" / "environment.d" / "60-ambercove-path.conf"; }
    std::unique_ptr<ScopedEnv> config_, home_, ffmpeg_env_;
};

// A blank or undecodable value falls back to the bare name "ffmpeg", while a usable value comes
// back exactly as it was set, spaces included.
TEST_F(Location, TheVariableWinsUnlessBlank) {
    EXPECT_EQ(locate_ffmpeg(), "ffmpeg");
    EXPECT_EQ(get_ffmpeg_path(), "ffmpeg");
    {
        ScopedEnv g("AMBERCOVE_FFMPEG", " /opt/ff/ffmpeg ");
        EXPECT_EQ(locate_ffmpeg(), " /opt/ff/ffmpeg ");  // not trimmed
    }
    {
        ScopedEnv g("AMBERCOVE_FFMPEG", " \t ");
        EXPECT_EQ(locate_ffmpeg(), "ffmpeg");
    }
    {
        // The byte 0xff cannot occur in UTF-8. The hex escape ends at the slash, which is no hex
        // digit.
        ScopedEnv g("AMBERCOVE_FFMPEG", "/opt/\xff/ffmpeg");  // not valid text
        EXPECT_EQ(locate_ffmpeg(), "ffmpeg");
    }
}

// Two conditions must hold: the file name has to look like ffmpeg ("ffmpeg-5.1" does, "avconv"
// does not) and an ffprobe has to exist in the same folder. Otherwise the answer is the bare
// "ffprobe".
TEST_F(Location, FfprobeIsTheSiblingOfAnFfmpegNamedLikeOne) {
    auto ff = tool("bin/ffmpeg");
    auto probe = tool("bin/ffprobe");
    auto versioned = tool("v/ffmpeg-5.1");
    tool("v/ffprobe");
    auto other = tool("o/avconv");
    tool("o/ffprobe");
    auto lone = tool("lone/ffmpeg");
    EXPECT_EQ(locate_ffprobe(ff.string()), probe.string());
    EXPECT_EQ(locate_ffprobe(versioned.string()), (root_ / "v/ffprobe").string());
    EXPECT_EQ(locate_ffprobe(other.string()), "ffprobe");
    EXPECT_EQ(locate_ffprobe(lone.string()), "ffprobe");
    EXPECT_EQ(locate_ffprobe("ffmpeg"), "ffprobe");
    // bin/ffprobe exists beside this path, so only the shortened name can cause the fallback.
    EXPECT_EQ(locate_ffprobe((root_ / "bin/ffmpe").string()), "ffprobe");
}

TEST_F(Location, SettingRefusesWhatIsNoFfmpegFile) {
    // A folder with the right name exists but is no file, so it gets the same error as a missing
    // path. The spaces around that input are absent from the expected message, which shows that
    // the input is trimmed.
    fs::create_directories(root_ / "dir/ffmpeg");
    // Both files exist, so their refusal rests on the name alone.
    tool("x/ffmpeg.exe");
    tool("x/avconv");
    struct Case {
        std::string input, error;
    } cases[] = {
        {"  " + (root_ / "dir/ffmpeg").string() + " ", "ffmpeg 文件不存在: " + (root_ / "dir/ffmpeg").string()},
        {(root_ / "missing/ffmpeg").string(), "ffmpeg 文件不存在: " + (root_ / "missing/ffmpeg").string()},
        {(root_ / "x/ffmpeg.exe").string(), "请指定 ffmpeg 可执行文件路径"},
        {(root_ / "x/avconv").string(), "请指定 ffmpeg 可执行文件路径"},
    };
    for (const auto& c : cases) {
        auto r = set_ffmpeg_path(c.input);
        ASSERT_FALSE(r.ok()) << c.input;
        EXPECT_EQ(r.error(), c.error);
    }
    // After all the refusals the earlier choice still holds and no login path file has been
    // created.
    EXPECT_EQ(locate_ffmpeg(), "ffmpeg");
    EXPECT_FALSE(fs::exists(env_file()));
}

TEST_F(Location, SettingUsesTheFileAndAddsItsFolderToTheLoginPathOnce) {
    auto ff = tool("tools/FFMPEG");  // the name is compared without case
    // "~" stands for HOME, so this names root_/tools/FFMPEG. The result keeps the upper case of
    // the input.
    auto r = set_ffmpeg_path("~/tools/FFMPEG");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, ff.string());
    EXPECT_EQ(locate_ffmpeg(), ff.string());
    EXPECT_EQ(slurp(env_file()), "PATH=${PATH}:" + (root_ / "tools").string() + "\n");

    // Set again: already listed, nothing is written.
    auto before = fs::last_write_time(env_file());
    ASSERT_TRUE(set_ffmpeg_path(ff.string()).ok());
    EXPECT_EQ(fs::last_write_time(env_file()), before);

    // A second folder is appended; lines the user added stay.
    {
        // The extra line follows the PATH line, so the later comparison shows the second folder
        // joining the existing PATH entry instead of starting a new line at the end.
        std::ofstream out(env_file(), std::ios::app);
        out << "EDITOR=vim\n";
    }
    auto ff2 = tool("other/ffmpeg");
    ASSERT_TRUE(set_ffmpeg_path(ff2.string()).ok());
    EXPECT_EQ(slurp(env_file()), "PATH=${PATH}:" + (root_ / "tools").string() + ":" + (root_ / "other").string() +
                                         "\nEDITOR=vim\n");

    // Blank input clears the choice and leaves the login path alone.
    auto cleared = set_ffmpeg_path("   ");
    ASSERT_TRUE(cleared.ok());
    EXPECT_EQ(*cleared, "ffmpeg");
    EXPECT_EQ(locate_ffmpeg(), "ffmpeg");
    EXPECT_THAT(slurp(env_file()), HasSubstr((root_ / "other").string()));
}

TEST_F(Location, ARelativePathPutsTheAbsoluteFolderOnTheLoginPath) {
    tool("rel/bin/ffmpeg");
    // This file exists too, so the bare name "ffmpeg" below is refused for lacking a folder part,
    // not for being missing.
    tool("rel/ffmpeg");
    // The working directory belongs to the whole process. Both calls are made and the old folder
    // restored before the first ASSERT, which would leave the function on failure and strand later
    // tests in root_/rel.
    auto old_cwd = fs::current_path();
    fs::current_path(root_ / "rel");
    auto r = set_ffmpeg_path("bin/ffmpeg");
    auto bare = set_ffmpeg_path("ffmpeg");
    fs::current_path(old_cwd);
    ASSERT_TRUE(r.ok()) << r.error();
    // The choice keeps the relative spelling, while the PATH entry is made absolute because a
    // login session starts in another folder.
    EXPECT_EQ(*r, "bin/ffmpeg");
    EXPECT_EQ(slurp(env_file()), "PATH=${PATH}:" + (root_ / "rel/bin").string() + "\n");
    // A bare name names no folder.
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.error(), "无法获取 ffmpeg 所在目录路径");
}

TEST_F(Location, AFolderListedWithATrailingSlashCountsAsPresent) {
    auto ff = tool("bin/ffmpeg");
    fs::create_directories(env_file().parent_path());
    // The entry ends in two slashes, yet it must match the folder without them; otherwise the same
    // folder would be listed twice.
    std::ofstream(env_file()) << "PATH=/usr/local/bin:" << (root_ / "bin").string() << "//\n";
    auto before = slurp(env_file());
    ASSERT_TRUE(set_ffmpeg_path(ff.string()).ok());
    EXPECT_EQ(slurp(env_file()), before);
}

TEST_F(Location, ALoginPathThatCannotBeWrittenStillLeavesTheChoiceInForce) {
    // The environment file's place is taken by a folder: it cannot be read.
    auto ff = tool("bin/ffmpeg");
    fs::create_directories(env_file());
    auto r = set_ffmpeg_path(ff.string());
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.error(), ::testing::StartsWith("无法读取用户环境配置: "));
    // An error here does not mean that nothing changed: the choice is already in force when the
    // login path step fails, and the same holds for the second half below.
    EXPECT_EQ(locate_ffmpeg(), ff.string());
    // Clears the blocking folder, so that the last check can tell whether the odd folder name led
    // to a write.
    fs::remove_all(env_file());

    // A folder name that the login file or PATH would read as syntax is not written.
    auto odd = tool("a:b$c/ffmpeg");
    auto r2 = set_ffmpeg_path(odd.string());
    ASSERT_FALSE(r2.ok());
    EXPECT_THAT(r2.error(), ::testing::StartsWith("无法写入用户环境配置 PATH: "));
    EXPECT_EQ(locate_ffmpeg(), odd.string());
    EXPECT_FALSE(fs::exists(env_file()));
}

}  // namespace
}  // namespace videotest
