// The shop folder tree, its native metadata and the folder commands around it.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>

#include "bridge/dispatch.hpp"
#include "bridge/fake_host.hpp"
#include "bridge/served_roots.hpp"
#include "common/files.hpp"
#include "common/temp_dir.hpp"
#include "shop/project.hpp"

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace praven;
using namespace praven::shop;

namespace {
using praven::test::slurp;
}  // namespace

TEST(ShopTree, CreatesTheWholeTreeAndTheNativeMeta) {
    test::TempDir tmp;
    const fs::path root = tmp.path() / "我的店";
    // The root does not exist yet, so the call has to make it as well as the folders below it.
    ASSERT_TRUE(create_project_structure(root.string()));
    for (const char* d : {"作品库/服装", "作品库/其它", "作品库/主图", "素材库/主体素材", "功能图/全能绘图",
                          "功能图/MASS-半成品", "功能图/详情页-替换", "视频", "草稿", "用户数据"})
        EXPECT_TRUE(fs::is_directory(root / d)) << d;
    // Counts the direct children, so an extra folder fails the test as much as a missing one. The
    // number matches the 17 entries of galleryDirs below.
    int kinds = 0;
    for (auto& e : fs::directory_iterator(root / "功能图")) (void)e, ++kinds;
    EXPECT_EQ(kinds, 17);

    const std::string text = slurp(root / "用户数据" / "projectMeta.json");
    // The JSON is compact and has no line end after the closing brace. The search covers the
    // values too, so the temporary path itself must hold no space.
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(text.back(), '}');
    auto meta = json::parse(text).as_object();
    std::vector<std::string> keys;
    // A Boost.JSON object keeps the order in which keys were parsed, so this list checks the order
    // in the file as well as the set of keys.
    for (auto& kv : meta) keys.emplace_back(kv.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"createdAt", "galleryDirs", "materialDirs", "rootPath", "version",
                                              "videoDir", "worksDirs"}));
    EXPECT_EQ(meta["rootPath"].as_string(), root.string());
    EXPECT_EQ(meta["version"].as_string(), "1.0");
    EXPECT_EQ(meta["videoDir"].as_string(), "videos");
    EXPECT_EQ(meta["galleryDirs"].as_array().size(), 17u);
    EXPECT_EQ(meta["galleryDirs"].as_array()[4].as_string(), "rongru-beijing");
    EXPECT_EQ(meta["worksDirs"].as_array().size(), 11u);
    EXPECT_EQ(meta["materialDirs"].as_array()[0].as_string(), "模特");

    // A second run completes missing folders and leaves the page's metadata alone.
    fs::remove(root / "功能图" / "局部修复");
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // next call looks at the file.
    std::ofstream(root / "用户数据" / "projectMeta.json") << "{\"name\":\"mine\"}";
    ASSERT_TRUE(create_project_structure(root.string()));
    EXPECT_TRUE(fs::is_directory(root / "功能图" / "局部修复"));
    EXPECT_EQ(slurp(root / "用户数据" / "projectMeta.json"), "{\"name\":\"mine\"}");
}

TEST(ShopTree, TildeRootAndFailures) {
    test::TempDir tmp;
    // HOME points into the temporary folder, so expanding the tilde cannot reach the real home of
    // whoever runs the test.
    test::ScopedEnv home("HOME", tmp.path().c_str());
    ASSERT_TRUE(create_project_structure("~/店"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "店" / "作品库" / "服装"));
    auto meta = json::parse(slurp(tmp.path() / "店" / "用户数据" / "projectMeta.json")).as_object();
    EXPECT_EQ(meta["rootPath"].as_string(), "~/店");  // recorded as passed

    std::ofstream(tmp.path() / "file") << "x";
    // The root is an ordinary file, so the first folder below it cannot be made and the error
    // names that folder.
    auto blocked = create_project_structure((tmp.path() / "file").string());
    ASSERT_FALSE(blocked);
    // rfind with position 0 matches only at the start, which makes this a prefix test; the
    // system's own text follows the prefix.
    EXPECT_EQ(blocked.error().rfind("创建作品分类 服装 失败: ", 0), 0u) << blocked.error();
}

TEST(ShopTree, Rfc3339Fractions) {
    using namespace std::chrono;
    // Whole seconds. Each addition below gives a time point of a finer unit, which must be
    // accepted too.
    const sys_seconds base = sys_days{year{2026} / 1 / 15} + hours{9} + minutes{30};
    EXPECT_EQ(rfc3339_utc(base), "2026-01-15T09:30:00+00:00");
    // The fraction is written in groups of three digits, as many as the value needs: 120 ms gives
    // .120, 1 µs gives six digits and 5 ns gives nine.
    EXPECT_EQ(rfc3339_utc(base + milliseconds{120}), "2026-01-15T09:30:00.120+00:00");
    EXPECT_EQ(rfc3339_utc(base + microseconds{1}), "2026-01-15T09:30:00.000001+00:00");
    EXPECT_EQ(rfc3339_utc(base + nanoseconds{5}), "2026-01-15T09:30:00.000000005+00:00");
}

TEST(EnsureProjectDirs, TrimsSkipsAndRefuses) {
    test::TempDir tmp;
    const std::string root = (tmp.path() / "shop").string();
    // Separators at either end are trimmed, an entry with nothing left ("" or "//") is passed over
    // without an error, and the "." in "a/./b" drops out.
    ASSERT_TRUE(ensure_project_dirs(root, {"/功能图/超能主图/", "\\功能图\\白底图生成\\", "", "//", "a/./b"}));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "shop" / "功能图" / "超能主图"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "shop" / "a" / "b"));
    // A backslash inside an entry separates folders too: no folder is named with one.
    EXPECT_TRUE(fs::is_directory(tmp.path() / "shop" / "功能图" / "白底图生成"));
    ASSERT_TRUE(ensure_project_dirs(root, {"功能图\\子\\孙"}));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "shop" / "功能图" / "子" / "孙"));
    // On Linux a backslash is a legal character in a file name, so a missed conversion would
    // succeed quietly and leave one oddly named folder. The walk looks for that.
    for (const auto& e : fs::recursive_directory_iterator(tmp.path() / "shop"))
        EXPECT_EQ(e.path().filename().string().find('\\'), std::string::npos) << e.path();

    // A drive prefix is refused with the entry as passed, and nothing after it is made.
    for (const std::string entry : {"C:/x", "c:\\x", "D:", "/Z:/x"}) {
        // "after" is a good entry behind the bad one: its absence, checked below, shows that the
        // call stops at the refusal.
        auto r = ensure_project_dirs(root, {entry, "after"});
        EXPECT_EQ(r.error(), "非法目录: " + entry);
    }
    EXPECT_FALSE(fs::exists(tmp.path() / "shop" / "after"));
    EXPECT_FALSE(fs::exists(tmp.path() / "shop" / "C:"));

    // Entries are handled in order and nothing is rolled back: "x" stays, "later" is not reached.
    // The middle entry goes down one level and up two, so it would land beside the shop, at the
    // path checked below.
    auto climb = ensure_project_dirs(root, {"x", "功能图/../../evil", "later"});
    EXPECT_EQ(climb.error(), "非法目录: 功能图/../../evil");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "shop" / "x"));
    EXPECT_FALSE(fs::exists(tmp.path() / "shop" / "later"));
    EXPECT_FALSE(fs::exists(tmp.path() / "evil"));
    EXPECT_EQ(ensure_project_dirs(root, {"..\\x"}).error(), "非法目录: ..\\x");

    // A link inside the shop is not followed outward.
    fs::create_directories(tmp.path() / "outside");
    // The text "link/new" has no ".." in it, so only a look at what is on disk can tell that it
    // leaves the shop.
    fs::create_directory_symlink(tmp.path() / "outside", tmp.path() / "shop" / "link");
    EXPECT_EQ(ensure_project_dirs(root, {"link/new"}).error(), "非法目录: link/new");
    EXPECT_FALSE(fs::exists(tmp.path() / "outside" / "new"));

    // A file stands where a folder is needed. This is a failure to create rather than a refused
    // entry, so the error carries the full joined path and not just the entry.
    std::ofstream(tmp.path() / "shop" / "plain") << "x";
    auto blocked = ensure_project_dirs(root, {"plain/sub"});
    EXPECT_EQ(blocked.error().rfind("创建目录 " + (tmp.path() / "shop" / "plain/sub").string() + " 失败: ", 0), 0u)
        << blocked.error();
}

TEST(ShopCommands, ValidRootPickedFolderAndRegistration) {
    test::TempDir tmp;
    // An existing but empty folder is not a shop; the tree made on the next line turns it into
    // one.
    EXPECT_FALSE(is_valid_project_root(tmp.path().string()));
    ASSERT_TRUE(create_project_structure(tmp.path().string()));
    EXPECT_TRUE(is_valid_project_root(tmp.path().string()));
    // A lone "userData" folder is enough for a root to be recognised, without any of the folders
    // that create_project_structure makes.
    fs::create_directories(tmp.path() / "old" / "userData");
    EXPECT_TRUE(is_valid_project_root((tmp.path() / "old").string()));

    test::FakeHost host;
    // Serialized as a JSON string, the path comes with its quotes and escapes and can be pasted
    // straight into the request texts below.
    const std::string root = json::serialize(json::string((tmp.path() / "new").string()));
    auto r = dispatch_invoke("create_project_structure", R"({"root_path":)" + root + "}", host);
    EXPECT_EQ(r.kind, InvokeReply::Json);
    // A command that succeeds without a value answers with JSON null.
    EXPECT_EQ(r.body, "null");
    std::ofstream(tmp.path() / "new" / "作品库" / "a.png") << "x";
    // The test makes no registration call of its own, so the file can be served only because the
    // create command registered the new root.
    EXPECT_TRUE(bridge::is_served(tmp.path() / "new" / "作品库" / "a.png"));
    // No colon follows the C, so this is not a drive prefix: "C" and the first ".." cancel out and
    // the second climbs above the root.
    auto e = dispatch_invoke("ensure_project_dirs", R"({"root_path":)" + root + R"(,"dirs":["C/../.."]})", host);
    EXPECT_EQ(e.kind, InvokeReply::Rejected);
    EXPECT_EQ(e.body, "非法目录: C/../..");
}

TEST(EnsureProjectDirs, OpeningAShopRemovesTheTemporariesAKilledHostLeft) {
    test::TempDir tmp;
    const fs::path root = tmp.path() / "店";
    const fs::path deep = root / "功能图" / "超能主图" / "套图1";
    // Temporaries come in two name shapes, one with a fixed prefix and one built from the target's
    // name, both ending in 16 hex digits and ".tmp". They lie below the requested folder and in
    // one not requested at all, so the sweep must cover the whole shop.
    test::write_file(deep / ".praven-00000000000000ff.tmp", "half");
    test::write_file(root / "用户数据" / ".projectMeta.json.0123456789abcdef.tmp", "half");
    // A finished file in the same folder as a temporary must survive the sweep with its content
    // intact.
    test::write_file(deep / "主图.png", "png");
    // A temporary left in a folder that a link points to is outside the walk.
    test::write_file(tmp.path() / "elsewhere" / ".praven-0000000000000001.tmp", "not ours to judge");
    fs::create_directory_symlink(tmp.path() / "elsewhere", root / "link");
    ASSERT_TRUE(ensure_project_dirs(root.string(), {"功能图/超能主图"}));
    EXPECT_FALSE(fs::exists(deep / ".praven-00000000000000ff.tmp"));
    EXPECT_FALSE(fs::exists(root / "用户数据" / ".projectMeta.json.0123456789abcdef.tmp"));
    EXPECT_EQ(slurp(deep / "主图.png"), "png");
    EXPECT_TRUE(fs::exists(tmp.path() / "elsewhere" / ".praven-0000000000000001.tmp"));
}
