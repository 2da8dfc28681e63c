// Output names, concat lines and filter texts.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "media_fixture.hpp"
#include "video/media.hpp"
#include "video/naming.hpp"
#include "video/text.hpp"

namespace videotest {
namespace {

using namespace praven::video;

class Naming : public ShopTest {
protected:
    // Occupies a name in the output folder; the content plays no part.
    void take(const std::string& name) {
        fs::create_directories(root_ / "out");
        std::ofstream(root_ / "out" / name) << "x";
    }
    // Returns just the file name, so expectations need not repeat the temporary folder.
    std::string next(const std::string& requested) {
        return unique_output_path(root_ / "out", requested).filename().string();
    }
};

TEST_F(Naming, FreeNameIsUsedAsItIs) {
    EXPECT_EQ(next("图生视频-完整成片.mp4"), "图生视频-完整成片.mp4");
    EXPECT_EQ(next("clip"), "clip.mp4");
    EXPECT_EQ(next("x."), "x.mp4");
    EXPECT_EQ(next(".mp4"), "assembled.mp4");
    // Nothing is left of this name after cleaning, so the stock stem is used. The same answer as
    // one line earlier shows that asking for a name does not reserve it.
    EXPECT_EQ(next(" /:*? "), "assembled.mp4");
    EXPECT_EQ(next("a\nb\r\"c|<d>.mov"), "abcd.mov");
}

// A serial is a group of at least three digits that no letter follows directly, and the last such
// group counts: "x-001-y-005" moves on to 006, which is taken, and then to 007. "07" and "001b" do
// not qualify, so "-001" is appended. Zero padding is kept (0099 to 0100), and 999 grows to 1000.
TEST_F(Naming, TakenNamesContinueTheLastSerial) {
    struct Case {
        std::vector<std::string> taken;
        std::string requested, expected;
    } cases[] = {
        {{"图生视频-完整成片.mp4"}, "图生视频-完整成片.mp4", "图生视频-完整成片-001.mp4"},
        {{"图生视频-完整成片.mp4", "图生视频-完整成片-001.mp4"}, "图生视频-完整成片.mp4", "图生视频-完整成片-002.mp4"},
        {{"a-007.mp4"}, "a-007.mp4", "a-008.mp4"},
        {{"set-001-完整成片.mp4"}, "set-001-完整成片.mp4", "set-002-完整成片.mp4"},
        {{"clip.0099.mp4"}, "clip.0099.mp4", "clip.0100.mp4"},
        {{"x-001-y-005.mp4", "x-001-y-006.mp4"}, "x-001-y-005.mp4", "x-001-y-007.mp4"},
        {{"a-07.mp4"}, "a-07.mp4", "a-07-001.mp4"},
        {{"a-001b.mp4"}, "a-001b.mp4", "a-001b-001.mp4"},
        {{"a-999.mp4"}, "a-999.mp4", "a-1000.mp4"},
        {{"clip.mp4"}, "clip", "clip-001.mp4"},
        {{"a-99999999999.mp4"}, "a-99999999999.mp4", "a-00000000001.mp4"},  // too big: restarts at 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        // Each case starts with an empty folder, so names from earlier cases cannot shift its
        // serial.
        fs::remove_all(root_ / "out");
        for (const auto& t : c.taken) take(t);
        EXPECT_EQ(next(c.requested), c.expected);
    }
}

TEST_F(Naming, AFolderOrABrokenLinkTakesTheName) {
    fs::create_directories(root_ / "out" / "v.mp4");
    // An existence check that follows links would call this name free, because the target is
    // missing.
    fs::create_symlink(root_ / "nowhere", root_ / "out" / "v-001.mp4");
    EXPECT_EQ(next("v.mp4"), "v-002.mp4");
}

TEST_F(Naming, SerialsBeyond9999UseTheClock) {
    take("a-9999.mp4");
    std::string name = next("a-9999.mp4");
    ASSERT_TRUE(name.starts_with("a-")) << name;
    // Two characters stand before the number and four after it (".mp4"), hence the size minus 6.
    long long secs = std::stoll(name.substr(2, name.size() - 6));
    long long now = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    // The clock is read after the name was made, so a few seconds of difference are allowed.
    EXPECT_NEAR(static_cast<double>(secs), static_cast<double>(now), 5);
    EXPECT_TRUE(name.ends_with(".mp4"));
}

TEST(NamingText, RequestedNamesKeepOrGainTheExtension) {
    EXPECT_EQ(requested_output_name("成片", "图生视频-拼接成片"), "成片.mp4");
    EXPECT_EQ(requested_output_name("成片.MP4", "图生视频-拼接成片"), "成片.MP4");
    EXPECT_EQ(requested_output_name("  \t", "图生视频-拼接成片"), "图生视频-拼接成片.mp4");
    // The fallback covers blank requests only. A name reduced to its extension passes here, and
    // unique_output_path() later turns ".mp4" into "assembled.mp4".
    EXPECT_EQ(requested_output_name("?.mp4", "图生视频-完整成片"), ".mp4");
    EXPECT_EQ(requested_output_name("\u3000名\u3000", "x"), "名.mp4");  // ideographic space trimmed
    EXPECT_EQ(sanitize_output_name("a\tb", "f"), "a\tb");               // other control characters stay
}

TEST(NamingText, ConcatLinesQuoteTheWholePath) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is added
    // and the quote is reopened.
    EXPECT_EQ(concat_list_line("/v/it's.mp4"), "'/v/it'\\''s.mp4'");
    // A backslash is an ordinary file-name byte here and stays one.
    EXPECT_EQ(concat_list_line("/v/a\\b.mp4"), "'/v/a\\b.mp4'");
}

TEST(NamingText, FilterNumbers) {
    // The fade lasts one second or the whole length if that is shorter, and starts at length minus
    // fade: 0.5 fades from 0, 12.3456 from 11.346. A length of zero is raised to 0.010.
    EXPECT_EQ(bgm_filter(0.5, 0.22f), "atrim=0:0.500,asetpts=PTS-STARTPTS,volume=0.22,afade=t=out:st=0.000:d=0.500");
    EXPECT_EQ(bgm_filter(12.3456, 1.0f), "atrim=0:12.346,asetpts=PTS-STARTPTS,volume=1,afade=t=out:st=11.346:d=1.000");
    EXPECT_EQ(bgm_filter(0.0, 0.0f), "atrim=0:0.010,asetpts=PTS-STARTPTS,volume=0,afade=t=out:st=0.000:d=0.010");
    // Widened to double, 0.22f would print as 0.2199999988; the shortest text that reads back as
    // the same float is wanted, and without an exponent for small values.
    EXPECT_EQ(shortest_decimal(0.22f), "0.22");
    EXPECT_EQ(shortest_decimal(3.0f), "3");
    EXPECT_EQ(shortest_decimal(0.00001f), "0.00001");
}

}  // namespace
}  // namespace videotest
