/*
 * Builds a shop's folder tree on disk, writes its metadata file, and adds further folders on
 * request. The constant tables drive both the folders and the metadata, so the two stay in step.
 * The creating functions expand the root, sweep it once per run, then make folders one at a time
 * and stop at the first failure. Nothing is rolled back, but folders that already exist are
 * accepted, so a failed call can simply be repeated.
 */
#include "shop/project.hpp"

#include <boost/json.hpp>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>

#include "bridge/fs_util.hpp"
#include "bridge/paths.hpp"
#include "bridge/text_util.hpp"

namespace praven::shop {
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// These names are used twice, as folders under 作品库 and, products before scenes, as worksDirs in
// the metadata.
const std::vector<std::string> kWorksProducts{"服装", "家居", "家电", "3C", "母婴", "其它"};
const std::vector<std::string> kWorksScenes{"详情页套图", "节日图", "海报图", "应用场景图", "主图"};
const std::vector<std::string> kMaterials{"模特", "白底图", "背景素材", "主体素材"};

// `key` is what the metadata lists in galleryDirs; `folder` is the directory name under 功能图. The
// two differ, so an entry needs both.
struct Kind {
    const char* key;
    const char* folder;
};
// Creation order and the order of galleryDirs in the metadata.
const Kind kKinds[] = {
    {"quanneng-huitu", "全能绘图"},       {"huitu-yingqing", "绘图引擎"},
    {"zhineng-huanzhuang", "模特与展示"}, {"zhutu-shengcheng", "超能主图"},
    {"rongru-beijing", "智能融图"},       {"zhutu-haibao", "主图海报"},
    {"shengcheng-mote", "模特系统"},      {"xiangqingye-chaoneng", "超能详情"},
    {"xiangqingye-linggan", "详情页-灵感"}, {"xiangqingye-fuke", "详情页-复刻"},
    {"xiangqingye-tihuan", "详情页-替换"}, {"maijiaxiu-shengcheng", "买家秀"},
    {"zhineng-tuotu", "智能拓图"},        {"jubu-xiufu", "局部修复"},
    {"baidi-tu", "白底图生成"},           {"tusheng-shipin", "商品视频"},
    {"mass-banchengpin", "MASS-半成品"},
};

// Creates missing parents too, and an existing directory is a success. `what` is the complete
// message prefix, including its closing ": ".
Status make_dir(const fs::path& p, const std::string& what) {
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec) return fail(what + bridge::describe(ec));
    return ok();
}

json::array strings(const std::vector<std::string>& v) {
    json::array a;
    for (const auto& s : v) a.emplace_back(s);
    return a;
}

// The first time a run opens a shop, the save temporaries that a killed host left in it go.
void sweep_shop_once(const fs::path& root) {
    // Shared by all callers in the process, hence the lock. The key is the root's text, so two
    // spellings of one folder count as two shops. The lock is released before the sweep itself,
    // which keeps file work out of it.
    static std::mutex lock;
    static std::set<std::string> swept;
    {
        std::lock_guard guard(lock);
        if (!swept.insert(root.string()).second) return;
    }
    bridge::sweep_left_over_temporaries(root);
}

}  // namespace

std::string rfc3339_utc(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // Floor rather than truncation keeps the remainder at zero or above even before 1970: -0.25 s
    // becomes second -1 plus 750000000 ns.
    const auto secs = floor<seconds>(t);
    const auto nanos = duration_cast<nanoseconds>(t - secs).count();
    const std::time_t tt = system_clock::to_time_t(secs);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string out(buf);
    if (nanos != 0) {
        char frac[16];
        // Picks the shortest of 3, 6 or 9 digits that loses nothing, with zero padding: 500000000
        // ns gives ".500", 250000 ns gives ".000250", and 1 ns gives ".000000001".
        if (nanos % 1000000 == 0) std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(nanos / 1000000));
        else if (nanos % 1000 == 0) std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(nanos / 1000));
        else std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(nanos));
        out += frac;
    }
    return out + "+00:00";
}

std::string native_project_meta(const std::string& root_path, std::chrono::system_clock::time_point now) {
    json::array gallery;
    for (const auto& k : kKinds) gallery.emplace_back(k.key);
    std::vector<std::string> works = kWorksProducts;
    works.insert(works.end(), kWorksScenes.begin(), kWorksScenes.end());
    // A Boost.JSON object serializes in insertion order, so the alphabetical order comes from the
    // order of these assignments; a new key has to go in at its own place.
    json::object meta;
    meta["createdAt"] = rfc3339_utc(now);
    meta["galleryDirs"] = std::move(gallery);
    meta["materialDirs"] = strings(kMaterials);
    meta["rootPath"] = root_path;
    meta["version"] = "1.0";
    meta["videoDir"] = "videos";
    meta["worksDirs"] = strings(works);
    return json::serialize(meta);
}

// The folders are made under the expanded root, whereas the metadata records `root_path` exactly
// as the caller gave it.
Status create_project_structure(const std::string& root_path) {
    const fs::path root(bridge::expand_home(root_path));
    sweep_shop_once(root);
    for (const auto& c : kWorksProducts)
        if (auto s = make_dir(root / "作品库" / c, "创建作品分类 " + c + " 失败: "); !s) return s;
    for (const auto& c : kWorksScenes)
        if (auto s = make_dir(root / "作品库" / c, "创建场景分类 " + c + " 失败: "); !s) return s;
    for (const auto& c : kMaterials)
        if (auto s = make_dir(root / "素材库" / c, "创建素材分类 " + c + " 失败: "); !s) return s;
    for (const auto& k : kKinds)
        if (auto s = make_dir(root / "功能图" / k.folder, std::string("创建功能库分类 ") + k.folder + " 失败: "); !s)
            return s;
    if (auto s = make_dir(root / "视频", "创建 videos 失败: "); !s) return s;
    if (auto s = make_dir(root / "草稿", "创建 drafts 失败: "); !s) return s;
    if (auto s = make_dir(root / "用户数据", "创建 userData 失败: "); !s) return s;
    // The metadata comes last, so a run that fails on a folder leaves no file behind and the next
    // run still writes it.
    const fs::path meta = root / "用户数据" / "projectMeta.json";
    if (bridge::lexists(meta)) return ok();  // never rewritten: the page's own form may be there
    const std::string text = native_project_meta(root_path, std::chrono::system_clock::now());
    if (auto w = bridge::write_whole_file(meta, text.data(), text.size()); !w)
        return fail("写入 projectMeta.json 失败: " + w.error());
    return ok();
}

std::string trim_path_separators(const std::string& s) {
    const auto first = s.find_first_not_of("/\\");
    // A string of separators alone, or an empty one, gives "", which ensure_project_dirs skips.
    // Otherwise "/a/b/" has first = 1 and last = 3, and the three characters "a/b" are returned.
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of("/\\");
    return s.substr(first, last - first + 1);
}

// Entries are handled in order, so those before a refused one have already been created. Leading
// separators are trimmed first, which makes "/视频" a folder inside the shop, not one at the file
// system root.
Status ensure_project_dirs(const std::string& root_path, const std::vector<std::string>& dirs) {
    const fs::path root(bridge::expand_home(root_path));
    sweep_shop_once(root);
    bool root_ready = false;
    for (const auto& entry : dirs) {
        std::string rest = trim_path_separators(entry);
        if (rest.empty()) continue;
        // Entries may be written with either separator; on this system only "/" separates.
        for (char& c : rest)
            if (c == '\\') c = '/';
        // Catches "C:\x", which is "C:/x" by now, and also "c:x": one ASCII letter followed by a
        // colon is enough.
        const bool drive = rest.size() >= 2 && rest[1] == ':' &&
                           ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
        bool climbs = false;
        std::size_t start = 0;
        // Runs one step past the end so that the last component is tested as well. Only a whole
        // component equal to ".." counts: "a/../b" is refused even though it would stay inside the
        // root, while "a..b" passes.
        for (std::size_t i = 0; i <= rest.size(); ++i) {
            if (i == rest.size() || rest[i] == '/') {
                if (rest.compare(start, i - start, "..") == 0 && i - start == 2) climbs = true;
                start = i + 1;
            }
        }
        if (climbs || drive || fs::path(rest).is_absolute()) return fail("非法目录: " + entry);
        if (!root_ready) {
            // The root itself is created as the first entry's parent would be; containment needs it.
            if (auto s = make_dir(root, "创建目录 " + root.string() + " 失败: "); !s) return s;
            root_ready = true;
        }
        const fs::path dir = root / rest;
        // Tested before make_dir, so a refused entry creates nothing of its own.
        if (!bridge::is_within(dir, root)) return fail("非法目录: " + entry);
        if (auto s = make_dir(dir, "创建目录 " + dir.string() + " 失败: "); !s) return s;
    }
    return ok();
}

// Either name of the user data folder is enough, and nothing else in the tree is looked at. A
// lookup error counts as absent because the error_code overload does not throw.
bool is_valid_project_root(const std::string& path) {
    std::error_code ec;
    const fs::path root(path);
    if (fs::exists(root / "用户数据", ec)) return true;
    return fs::exists(root / "userData", ec);
}

}  // namespace praven::shop
