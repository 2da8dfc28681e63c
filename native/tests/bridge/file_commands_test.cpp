// The shop's file and folder commands on a temporary shop: main paths, errors and escapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/file_commands.hpp"
#include "bridge/fs_util.hpp"
#include "common/files.hpp"
#include "common/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace praven;
using namespace praven::bridge;

namespace {

using praven::test::slurp;
using praven::test::write_file;

// Every test gets its own temporary folder with two neighbours in it: shop, the root handed to the
// commands, and outside, which holds one file that no command may reach. Since outside sits right
// beside shop, one step up from the root is enough to escape, and a test can check afterwards that
// secret.txt is unharmed.
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        shop = tmp.path() / "shop";
        outside = tmp.path() / "outside";
        // Just 作品库 exists at the start, so other categories make their folders on the first save;
        // ListFiles counts on it being the root's sole entry.
        fs::create_directories(shop / "作品库");
        write_file(outside / "secret.txt", "secret");
        root = shop.string();
    }

    template <class T>
    static std::string error_of(const Result<T>& r) {
        // A success becomes a text that no expected message equals, so a command that wrongly
        // succeeds fails the comparison instead of having error() called on a result without one.
        return r ? std::string("<ok>") : r.error();
    }

    praven::test::TempDir tmp;
    fs::path shop, outside;
    std::string root;
};

}  // namespace

TEST_F(ShopTest, SaveReadResolveExistsDelete) {
    auto saved = save_file({root, "gallery/zhutu-shengcheng", "a.png", {1, 2, 3}});
    ASSERT_TRUE(saved) << saved.error();
    const fs::path target = shop / "功能图/超能主图" / "a.png";
    EXPECT_EQ(*saved, target.string());
    EXPECT_EQ(slurp(target), std::string("\x01\x02\x03"));
    // Replacing keeps no temporary file behind.
    ASSERT_TRUE(save_file({root, "gallery/zhutu-shengcheng", "a.png", {9}}));
    EXPECT_EQ(slurp(target), "\x09");
    int files = 0;
    for (auto& e : fs::directory_iterator(target.parent_path())) (void)e, ++files;
    EXPECT_EQ(files, 1);

    EXPECT_EQ(read_file(root, "gallery/zhutu-shengcheng", "a.png").value(), std::vector<std::uint8_t>{9});
    EXPECT_TRUE(file_exists(root, "gallery/zhutu-shengcheng", "a.png"));
    EXPECT_TRUE(file_exists(root, "gallery", "超能主图"));  // a folder counts too
    EXPECT_EQ(resolve_file_path(root, "gallery/zhutu-shengcheng", "a.png").value(), target.string());
    // The folder that file_exists has just accepted does not count as a file here, so the two
    // commands answer differently for the same path.
    EXPECT_EQ(error_of(resolve_file_path(root, "gallery", "超能主图")),
              "文件不存在: " + (shop / "功能图" / "超能主图").string());

    ASSERT_TRUE(delete_file(root, "gallery/zhutu-shengcheng", "a.png"));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(delete_file(root, "gallery/zhutu-shengcheng", "a.png"));  // missing: nothing to do
    // An empty category stands for the root itself, so the name reaches the 作品库 folder;
    // delete_file fails on a folder and leaves it in place. A missing file, by contrast, counts as
    // deleted.
    EXPECT_EQ(error_of(delete_file(root, "", "作品库")).rfind("删除文件失败: ", 0), 0u);
    EXPECT_TRUE(fs::exists(shop / "作品库"));
    EXPECT_EQ(error_of(read_file(root, "works", "missing.png")).rfind("读取文件失败: 文件或文件夹不存在（系统错误 2）", 0), 0u);
}

TEST_F(ShopTest, SaveCreatesTheRootAndMissingFolders) {
    const std::string fresh = (tmp.path() / "new-shop").string();
    auto saved = save_file({fresh, "userData", "projectMeta.json", {'{', '}'}});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(slurp(tmp.path() / "new-shop" / "用户数据" / "projectMeta.json"), "{}");
}

TEST_F(ShopTest, TildeMeansTheSameFolderForReadersAndWriters) {
    // HOME points at the temporary folder until the end of the test, so ~/shop is the fixture's
    // shop. The save and the reads must expand it alike, or a file saved under it would not be
    // found again.
    praven::test::ScopedEnv home("HOME", tmp.path().c_str());
    ASSERT_TRUE(save_file({"~/shop", "works", "t.txt", {'h', 'i'}}));
    EXPECT_EQ(read_file("~/shop", "works", "t.txt").value().size(), 2u);
    EXPECT_TRUE(file_exists("~/shop", "works", "t.txt"));
    EXPECT_EQ(resolve_file_path("~/shop", "works", "t.txt").value(), (shop / "作品库" / "t.txt").string());
    EXPECT_EQ(list_files("~/shop", "works").value().size(), 1u);
}

TEST_F(ShopTest, EscapesAreRefused) {
    fs::create_symlink(outside / "secret.txt", shop / "作品库" / "link.txt");
    fs::create_directory_symlink(outside, shop / "作品库" / "out");
    const std::string secret = (outside / "secret.txt").string();
    struct Case {
        const char* category;
        std::string name;
    } cases[] = {
        {"works", "../../outside/secret.txt"},
        {"works", secret},          // an absolute name replaces everything before it
        {"works", "link.txt"},      // a link out of the shop
        {"works/out", "secret.txt"},
        {"/", secret.substr(1)},    // an absolute category
    };
    // Five spellings of the same secret file, tried on five commands. file_exists has no error to
    // return and answers false. The file has to survive the delete and the save of one byte, which
    // the check after the loop confirms.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.name);
        EXPECT_EQ(error_of(read_file(root, c.category, c.name)).rfind("非法文件路径: ", 0), 0u);
        EXPECT_EQ(error_of(resolve_file_path(root, c.category, c.name)).rfind("非法文件路径: ", 0), 0u);
        EXPECT_FALSE(file_exists(root, c.category, c.name));
        EXPECT_EQ(error_of(delete_file(root, c.category, c.name)).rfind("非法文件路径: ", 0), 0u);
        EXPECT_EQ(error_of(save_file({root, c.category, c.name, {'x'}})).rfind("非法文件路径: ", 0), 0u);
    }
    EXPECT_EQ(slurp(outside / "secret.txt"), "secret");
    // Climbing out through folders that do not exist yet, which a save would create first.
    EXPECT_EQ(error_of(save_file({root, "works/new/../../..", "outside/evil.txt", {'x'}})).rfind("非法文件路径: ", 0), 0u);
    EXPECT_FALSE(fs::exists(outside / "evil.txt"));
    EXPECT_EQ(error_of(list_files(root, "works/out")), "非法目录路径: " + (shop / "作品库/out").string());
    EXPECT_EQ(error_of(list_files(root, "../outside")).rfind("非法目录路径: ", 0), 0u);
}

TEST_F(ShopTest, ListFiles) {
    write_file(shop / "作品库" / "b.png", "12345");
    write_file(shop / "作品库" / "B.png", "1");
    write_file(shop / "作品库" / "中.png", "");
    fs::create_directories(shop / "作品库" / "a-dir");
    fs::create_directory_symlink(shop / "作品库" / "a-dir", shop / "作品库" / "dirlink");
    auto list = list_files(root, "works");
    ASSERT_TRUE(list) << list.error();
    std::vector<std::string> names;
    for (const auto& e : *list) names.push_back(e.name);
    // Names are sorted by their bytes and not by alphabet or kind: B is 0x42 and a is 0x61, so
    // B.png comes before a-dir, folders mix with files, and the Chinese name comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"B.png", "a-dir", "b.png", "dirlink", "中.png"}));
    EXPECT_EQ((*list)[0].size, 1u);
    EXPECT_TRUE((*list)[1].is_dir);
    EXPECT_EQ((*list)[1].size, 0u);
    EXPECT_EQ((*list)[2].size, 5u);
    EXPECT_FALSE((*list)[3].is_dir);  // a link to a folder is not a folder here
    EXPECT_EQ((*list)[3].size, 0u);

    EXPECT_TRUE(list_files(root, "gallery/missing").value().empty());
    EXPECT_EQ(list_files(root, "").value().size(), 1u);  // the root itself
    EXPECT_EQ(error_of(list_files(root, "works/b.png")).rfind("读取目录失败: ", 0), 0u);
}

TEST_F(ShopTest, CreateDirectory) {
    auto made = create_directory(root, "works", "新建");
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, (shop / "作品库" / "新建").string());
    EXPECT_TRUE(fs::is_directory(shop / "作品库" / "新建"));
    EXPECT_EQ(error_of(create_directory(root, "works", "新建")), "目录已存在: 新建");
    // Both arguments are bad here and the name is the one reported, so the name is checked first;
    // the next line has a good name and gets the category's fault.
    EXPECT_EQ(error_of(create_directory(root, "works/../..", "..")), "非法目录名");
    EXPECT_EQ(error_of(create_directory(root, "works/../..", "x")), "非法路径片段: works/../..");
    EXPECT_EQ(error_of(create_directory(root, "", "x")), "路径不能为空");
    EXPECT_EQ(error_of(create_directory(root, "works", "a/b")), "目录名不能包含路径分隔符: a/b");
    fs::create_directory_symlink(outside, shop / "作品库" / "out");
    EXPECT_EQ(error_of(create_directory(root, "works/out", "x")), "非法目录路径: " + (shop / "作品库/out" / "x").string());
    // An absolute category has no .. in it to object to; it replaces the root when joined, and the
    // check on the joined path is what refuses it.
    EXPECT_EQ(error_of(create_directory(root, outside.string(), "x")), "非法目录路径: " + (outside / "x").string());
    EXPECT_FALSE(fs::exists(outside / "x"));
}

TEST_F(ShopTest, ListSubdirs) {
    for (const char* d : {"a/b/c", "b", "a-b"}) fs::create_directories(shop / "作品库" / "set" / d);
    write_file(shop / "作品库" / "set" / "a" / "file.png", "x");
    fs::create_directory_symlink(outside, shop / "作品库" / "set" / "junction");
    auto dirs = list_subdirs(root, "works/set");
    ASSERT_TRUE(dirs) << dirs.error();
    // Sorted as whole path strings, not as a walk of the tree: - is 0x2D and / is 0x2F, so a-b
    // comes between a and a/b. The file and the link to outside are left out, and nothing beneath
    // the link is listed.
    EXPECT_EQ(*dirs, (std::vector<std::string>{"a", "a-b", "a/b", "a/b/c", "b"}));
    EXPECT_TRUE(list_subdirs(root, "works/none").value().empty());
    EXPECT_EQ(error_of(list_subdirs(root, "works/..")), "非法路径片段: works/..");
    EXPECT_EQ(error_of(list_subdirs(root, "works/set/junction")),
              "非法目录路径: " + (shop / "作品库/set/junction").string());
}

TEST_F(ShopTest, RenameDirectory) {
    fs::create_directories(shop / "作品库" / "旧");
    fs::create_directories(shop / "作品库" / "占用");
    EXPECT_EQ(error_of(rename_directory(root, "works", "旧", "旧")), "目标已存在: 旧");
    EXPECT_EQ(error_of(rename_directory(root, "works", "旧", "占用")), "目标已存在: 占用");
    EXPECT_EQ(error_of(rename_directory(root, "works", "无", "新")), "源目录不存在: 无");
    EXPECT_EQ(error_of(rename_directory(root, "works", "", "新")), "目录名不能为空");
    EXPECT_EQ(error_of(rename_directory(root, "works", "旧", "a:b")), "目录名不能包含冒号: a:b");
    fs::create_directory_symlink(outside, shop / "作品库" / "out");
    // outside has no x, yet the answer is not that the source is missing: where the path leads is
    // checked before whether it exists.
    EXPECT_EQ(error_of(rename_directory(root, "works/out", "x", "y")),
              "非法源目录路径: " + (shop / "作品库/out" / "x").string());
    auto renamed = rename_directory(root, "works", "旧", "新");
    ASSERT_TRUE(renamed) << renamed.error();
    EXPECT_EQ(*renamed, (shop / "作品库" / "新").string());
    EXPECT_TRUE(fs::is_directory(shop / "作品库" / "新"));
    EXPECT_TRUE(rename_directory(root, "works", "新", "Set") && rename_directory(root, "works", "Set", "set"));
}

TEST_F(ShopTest, DeleteDirectoryRecursive) {
    write_file(shop / "功能图" / "超能主图" / "旧系列" / "a.png", "x");
    ASSERT_TRUE(delete_directory_recursive(root, "gallery/zhutu-shengcheng/旧系列"));
    EXPECT_FALSE(fs::exists(shop / "功能图" / "超能主图" / "旧系列"));
    EXPECT_TRUE(fs::exists(shop / "功能图" / "超能主图"));
    EXPECT_EQ(error_of(delete_directory_recursive(root, "gallery/zhutu-shengcheng/旧系列")), "目录不存在");
    // Never the shop itself, nor anything outside it.
    EXPECT_EQ(error_of(delete_directory_recursive(root, ".")), "非法目录路径: " + (shop / ".").string());
    EXPECT_EQ(error_of(delete_directory_recursive(root, "works/..x/..")).rfind("非法", 0), 0u);
    EXPECT_EQ(error_of(delete_directory_recursive(root, "")), "路径不能为空");
    EXPECT_EQ(error_of(delete_directory_recursive(root, "works/../..")), "非法路径片段: works/../..");
    EXPECT_EQ(error_of(delete_directory_recursive(root, outside.string())), "非法目录路径: " + outside.string());
    fs::create_directory_symlink(shop, shop / "作品库" / "self");
    // The link is inside the shop but leads to the shop itself, so following it would delete the
    // root; it is refused by where it leads and not by where it lies.
    EXPECT_EQ(error_of(delete_directory_recursive(root, "works/self")).rfind("非法目录路径: ", 0), 0u);
    EXPECT_TRUE(fs::exists(shop / "作品库"));
    EXPECT_TRUE(fs::exists(outside / "secret.txt"));
}

TEST_F(ShopTest, TemporariesOfSavesAreNeverListedAndLeftOversGo) {
    const fs::path works = shop / "作品库";
    // What a killed host leaves: a temporary of today's form and one of the earlier form.
    write_file(works / ".praven-0123456789abcdef.tmp", "half");
    write_file(works / ".a.png.0123456789abcdef.tmp", "half");
    // Files of the seller's own that only look alike stay.
    write_file(works / ".notes.tmp", "mine");
    write_file(works / "a.png", "png");
    // A save in progress keeps its temporary: unlisted, but not taken away under it.
    auto open = open_save(root, "works", "b.png");
    ASSERT_TRUE(open) << open.error();
    const fs::path live = open->file.path();

    auto list = list_files(root, "works");
    ASSERT_TRUE(list) << list.error();
    std::vector<std::string> names;
    for (const auto& e : *list) names.push_back(e.name);
    // Listing also clears up: the two left-over temporaries are deleted from disk, while the one
    // of the open save is merely hidden. .notes.tmp stays, since it has no run of sixteen hex
    // digits before .tmp.
    EXPECT_EQ(names, (std::vector<std::string>{".notes.tmp", "a.png"}));
    EXPECT_FALSE(fs::exists(works / ".praven-0123456789abcdef.tmp"));
    EXPECT_FALSE(fs::exists(works / ".a.png.0123456789abcdef.tmp"));
    EXPECT_TRUE(fs::exists(live));
    ASSERT_TRUE(commit_save(*open));
    EXPECT_EQ(list_files(root, "works").value().size(), 3u);
}

TEST_F(ShopTest, NamesUpToTheSystemLimitSave) {
    // 234 to 255 bytes: the longest names a folder takes; the temporary beside them must fit too.
    for (std::size_t bytes : {234u, 240u, 255u}) {
        SCOPED_TRACE(bytes);
        // For 240 bytes this is 236 letters and .png. 234 is where a temporary built as
        // .name.digits.tmp stops fitting: two dots, sixteen digits and .tmp add 22 bytes, which
        // makes 256, one over the limit of 255.
        const std::string name = std::string(bytes - 4, 'a') + ".png";
        ASSERT_EQ(name.size(), bytes);
        auto saved = save_file({root, "works", name, {1, 2}});
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_EQ(slurp(shop / "作品库" / name), "\x01\x02");
    }
    // 85 Chinese characters are 255 bytes too.
    std::string chinese;
    // Each 图 takes three bytes in UTF-8, and the limit counts bytes and not characters.
    for (int i = 0; i < 85; ++i) chinese += "图";
    auto saved = save_file({root, "works", chinese, {3}});
    ASSERT_TRUE(saved) << saved.error();
}
