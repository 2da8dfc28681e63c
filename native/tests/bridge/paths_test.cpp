// Category resolution, "~" expansion, containment and the two name checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "bridge/paths.hpp"
#include "common/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace praven::bridge;

// Pins down how the bridge translates, expands and judges paths by calling its free functions on
// fixed inputs. The category, home and name tests work on strings alone, with HOME replaced for
// the expansion cases. The two validators return an optional reason, so EXPECT_FALSE there means
// the name is accepted. The containment tests build real folders and links, because their answer
// depends on what is on disk.
TEST(Paths, ResolveCategory) {
    // The second segment is translated only under a known first one, in either spelling, and a
    // third is left alone. Matching is case-sensitive, backslashes become slashes, and empty
    // segments stay.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"gallery/zhutu-shengcheng", "功能图/超能主图"},
        {"gallery\\baidi-tu\\sub", "功能图/白底图生成/sub"},
        {"works/服装", "作品库/服装"},
        {"gallery", "功能图"},
        {"other/zhutu-shengcheng", "other/zhutu-shengcheng"},
        {"", ""},
        {"功能图/jubu-xiufu", "功能图/局部修复"},
        {"gallery/", "功能图/"},
        {"Gallery/baidi-tu", "Gallery/baidi-tu"},
        {"works//x", "作品库//x"},
        {"userData/staging/main", "用户数据/staging/main"},
        {"gallery/zhutu-haibao/zhutu-shengcheng", "功能图/主图海报/zhutu-shengcheng"},
        {"materials", "素材库"},
        {"videos", "视频"},
        {"drafts", "草稿"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_category(c.in), c.out) << c.in;
}

TEST(Paths, ExpandHome) {
    praven::test::ScopedEnv home("HOME", "/home/tester");
    EXPECT_EQ(expand_home("~/AmbercovePraven/assets/works"), "/home/tester/AmbercovePraven/assets/works");
    EXPECT_EQ(expand_home("~~//x"), "/home/tester/x");
    EXPECT_EQ(expand_home("~"), "/home/tester");
    // A backslash is not a separator here, so it stays as part of the name.
    EXPECT_EQ(expand_home("~\\x"), "/home/tester/\\x");
    EXPECT_EQ(expand_home("/abs/~"), "/abs/~");
    EXPECT_EQ(expand_home(""), "");
}

TEST(Paths, ValidateRelative) {
    EXPECT_EQ(validate_relative("").value(), "路径不能为空");
    EXPECT_EQ(validate_relative("works/../..").value(), "非法路径片段: works/../..");
    EXPECT_EQ(validate_relative("works\\..\\x").value(), "非法路径片段: works\\..\\x");
    // Only a whole ".." segment is refused; "..x" is an ordinary name.
    EXPECT_FALSE(validate_relative("works/..x"));
    EXPECT_FALSE(validate_relative("."));
    // An absolute path passes, so passing says nothing about lying under a root; that is for
    // is_within to decide.
    EXPECT_FALSE(validate_relative("/abs"));
}

TEST(Paths, ValidateDirName) {
    EXPECT_EQ(validate_dir_name("").value(), "目录名不能为空");
    EXPECT_EQ(validate_dir_name(".").value(), "非法目录名");
    EXPECT_EQ(validate_dir_name("..").value(), "非法目录名");
    // This name has both a colon and a slash, which fixes the order: separators are reported
    // first.
    EXPECT_EQ(validate_dir_name("a:b/c").value(), "目录名不能包含路径分隔符: a:b/c");
    EXPECT_EQ(validate_dir_name("a\\b").value(), "目录名不能包含路径分隔符: a\\b");
    EXPECT_EQ(validate_dir_name("a:b").value(), "目录名不能包含冒号: a:b");
    EXPECT_FALSE(validate_dir_name("..."));
    EXPECT_FALSE(validate_dir_name("a*?"));
}

TEST(Paths, IsWithin) {
    praven::test::TempDir tmp;
    fs::path shop = tmp.path() / "shop";
    fs::create_directories(shop / "作品库");
    fs::create_directories(tmp.path() / "shop2");
    fs::create_directories(tmp.path() / "outside");
    fs::create_directory_symlink(tmp.path() / "outside", shop / "link");

    EXPECT_TRUE(is_within(shop, shop));
    // The last folder does not exist yet, and the path must still be judged.
    EXPECT_TRUE(is_within(shop / "作品库" / "新建", shop));
    EXPECT_TRUE(is_within(shop / "a" / "b" / "c", shop));
    EXPECT_FALSE(is_within(shop / ".." / "other", shop));
    EXPECT_FALSE(is_within(tmp.path() / "shop2" / "x", shop));   // a sibling that shares the prefix
    EXPECT_FALSE(is_within(shop / "link" / "x.png", shop));       // a link out of the shop
    // Climbing out through folders that do not exist yet (which a save would create).
    EXPECT_FALSE(is_within(shop / "nope" / ".." / ".." / "outside" / "f", shop));
    EXPECT_TRUE(is_within(shop / "nope" / ".." / "作品库", shop));
    EXPECT_FALSE(is_within(shop / "x", tmp.path() / "missing-root"));
}

TEST(Paths, DanglingLinkIsNotJudgedByItsFolder) {
    praven::test::TempDir tmp;
    fs::path shop = tmp.path() / "shop";
    fs::create_directories(shop);
    // The link's own folder is inside the shop but its missing target is not, so stopping at the
    // last existing folder would wrongly give true.
    fs::create_symlink(tmp.path() / "nowhere" / "f.png", shop / "dangling.png");
    EXPECT_FALSE(is_within(shop / "dangling.png", shop));
}
