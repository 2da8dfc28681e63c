// Uploads and media, system status, prompt services, presets and the confined proxy endpoints.
#include <fstream>
#include <regex>

#include "app.hpp"
#include "config.hpp"
#include "fetch.hpp"
#include "points.hpp"
#include "render.hpp"

namespace cloud {

namespace {

// 48 MiB, or 50,331,648 bytes. The limit is compared with the decoded bytes, so the base64 text
// carrying them may be about a third longer.
constexpr std::size_t kUploadCap = 48ull * 1024 * 1024;

// The comparison is exact and case-sensitive, and an empty answer means the type is not accepted;
// the upload route turns that into a 400. Aliases share one extension, so "image/jpg" and
// "image/jpeg" both give "jpg", the spelling the image proxy later looks for.
std::string ext_for(const std::string& mime) {
    if (mime == "image/png") return "png";
    if (mime == "image/jpeg" || mime == "image/jpg") return "jpg";
    if (mime == "image/webp") return "webp";
    if (mime == "image/gif") return "gif";
    if (mime == "video/mp4") return "mp4";
    if (mime == "video/webm") return "webm";
    if (mime == "audio/mpeg" || mime == "audio/mp3") return "mp3";
    if (mime == "audio/wav" || mime == "audio/x-wav" || mime == "audio/wave") return "wav";
    return "";
}

// Status document: a fixed set of checks whose statuses the test layer can switch.
std::mutex status_mutex;
// Built on first use and shared by all requests. The function takes no lock itself, so callers
// must hold status_mutex for as long as they use the reference.
json::object& status_overrides() {
    static json::object o;
    return o;
}

// Builds the document in three steps: copy the overrides, read task figures from the database,
// then assemble the checks and derive one overall verdict from them. Apart from the task figures,
// the model count and the base address, the values are fixed texts and numbers.
json::object status_document(App& app, bool admin) {
    json::object overrides;
    {
        // The overrides are copied so that status_mutex is released before any database work
        // starts, and one request sees a single consistent set even if an override changes
        // meanwhile.
        std::lock_guard g(status_mutex);
        overrides = status_overrides();
    }
    // A check without an override reports "ok", which is why set_status_override can simply erase
    // an entry to reset it.
    auto st = [&](const char* key) { return jstr(overrides, key, "ok"); };
    // Both start at zero because GROUP BY returns no row for a status that has no tasks.
    std::int64_t queued = 0, running = 0;
    json::array stuck;
    {
        // One lock covers both queries and ends with this block, before the checks are built.
        auto lock = app.db->lock();
        auto s = app.db->prepare("SELECT status, COUNT(*) FROM tasks WHERE status IN ('queued','running') GROUP BY status");
        while (s.step()) (s.text(0) == "queued" ? queued : running) = s.i64(1);
        // Tasks count as stuck by age since creation, not since they began to run, so one that
        // merely waited too long in the queue is listed as well. The limit of 20 also caps the
        // count reported further down.
        auto old = app.db->prepare(
            "SELECT id, task_type, model, created_at, prompt FROM tasks WHERE status IN ('queued','running') AND created_at < ? "
            "ORDER BY id LIMIT 20");
        // 30 * 60 * 1000 is 1,800,000 ms: a task created 31 minutes ago is listed, one created 29
        // minutes ago is not.
        old.args(now_ms() - 30LL * 60 * 1000);
        while (old.step())
            stuck.push_back(json::object{{"id", old.i64(0)}, {"type", old.text(1)}, {"model", old.text(2)},
                                         {"createdAt", iso_time(old.i64(3))},
                                         // Other users' prompts are for administrators only.
                                         {"prompt", admin ? utf8_prefix(old.text(4), 80) : std::string()}});
    }
    json::object checks;
    // Adds one check and answers a pointer to the stored object so the caller can append extra
    // fields. Use the pointer before adding the next check, because a later insertion may move the
    // entries.
    auto check = [&](const char* key, const char* label, const char* message) {
        json::object c{{"status", st(key)}, {"label", label}, {"message", message}};
        checks[key] = c;
        return &checks[key].as_object();
    };
    check("database", "数据库 (MySQL)", "本地存储正常")->emplace("latency_ms", 1);
    check("redis", "缓存 (Redis)", "本地模拟")->emplace("latency_ms", 0);
    auto* celery = check("celery", "任务队列 (Celery)", "任务执行器运行中");
    (*celery)["workers"] = json::array{json::object{{"name", "local-worker"}, {"active_tasks", running}}};
    (*celery)["queues"] = json::object{{"drawing_queue", queued}, {"default_queue", 0}, {"celery_queue", 0}};
    check("async_submitter", "异步提交器", "运行中");
    (*check("beat", "定时任务 (Beat)", "心跳正常"))["heartbeat"] = json::object{{"healthy", true}, {"last_beat_ago_seconds", 1}};
    check("backend", "后端服务 (ambercove)", "运行中");
    (*check("memory", "内存", "充足"))["oom_events_recent"] = 0;
    check("disk", "磁盘", "充足");
    auto* cos = check("cos_garbage", "对象存储清理", "无待清理对象");
    (*cos)["bucket"] = "local-media";
    (*cos)["region"] = "local";
    (*cos)["garbage_objects"] = 0;
    (*cos)["garbage_size"] = 0;
    (*cos)["referenced_temp_objects"] = 0;
    (*cos)["prefixes"] = json::array();
    // Any stuck task forces "warn" here; an override for this check takes effect only when the
    // list is empty.
    checks["stuck_tasks"] = json::object{{"status", stuck.empty() ? st("stuck_tasks") : std::string("warn")},
                                         {"label", "卡住的任务"}, {"count", stuck.size()}, {"tasks", stuck}};
    checks["provider_local"] = json::object{{"status", st("provider_local")}, {"label", "本地生成服务"},
                                            {"name", "praven-cloud"}, {"base_url", app.public_base()},
                                            {"models", active_models(app).size()}, {"bucket", "local-media"},
                                            {"message", "正常"}};
    // The worst status wins. "error" overwrites whatever was found before, while "warn" only
    // replaces "ok", so the order of the checks does not matter: warn then error and error then
    // warn both end as "error".
    std::string overall = "ok";
    for (auto& [k, v] : checks) {
        auto s = jstr(v, "status");
        if (s == "error") overall = "error";
        else if (s == "warn" && overall == "ok") overall = "warn";
    }
    std::string summary = overall == "ok" ? "所有服务运行正常" : overall == "warn" ? "部分服务需要注意" : "存在异常服务";
    return json::object{{"overall", overall}, {"summary", summary}, {"celery_mode", "local"}, {"checks", checks}};
}

// Path-addressed operations of browser mode: the caller's path (shop root, category, name) names a
// place inside the stand-in's own sandbox folder, never a place on the machine.
std::optional<fs::path> in_sandbox(App& app, const std::vector<std::string>& parts) {
    // Parts are joined segment by segment. Root "/shops/a", category "analysis" and name "x.txt"
    // become shops/a/analysis/x.txt below the sandbox folder.
    fs::path p = app.sandbox_dir();
    for (auto& part : parts) {
        // Backslashes are refused rather than treated as separators, so "/" is the one separator
        // the loop below has to know.
        if (part.find('\0') != std::string::npos || part.find('\\') != std::string::npos) return std::nullopt;
        std::size_t i = 0;
        // The bound is inclusive so that an empty part or a trailing slash ends in one last empty
        // segment, which is skipped. For "a/b" the start index goes 0, 2, 4 and the loop stops.
        while (i <= part.size()) {
            auto j = part.find('/', i);
            if (j == std::string::npos) j = part.size();
            std::string seg = part.substr(i, j - i);
            // The index must advance before the continue below, or an empty segment would repeat
            // forever.
            i = j + 1;
            // Skipping empty segments drops leading slashes. This matters because appending an
            // absolute path to an fs::path would replace the sandbox prefix instead of extending
            // it.
            if (seg.empty()) continue;
            if (seg == "." || seg == "..") return std::nullopt;
            // A home marker gets an ordinary folder named "home" inside the sandbox.
            if (seg == "~") seg = "home";
            p /= seg;
        }
    }
    // Links inside the sandbox must not lead out of it either.
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and keeps the rest, so a file
    // that has yet to be written can be checked too.
    auto base = fs::weakly_canonical(app.sandbox_dir(), ec);
    auto full = fs::weakly_canonical(p, ec);
    if (ec) return std::nullopt;
    // The paths are compared element by element, not as strings; a plain prefix test would take a
    // sibling such as "/data/sandbox2" for a child of "/data/sandbox".
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f)
        if (f == full.end() || *b != *f) return std::nullopt;
    // The sandbox folder itself is not a valid target. Parts that are all empty end up here, so
    // callers see them as a refused path.
    if (full == base) return std::nullopt;
    return full;
}

// Accepts a single file name of 1 to 255 bytes without separators. The length counts bytes: 85
// Chinese characters of three bytes each fit exactly, 86 do not.
bool bare_name(const std::string& n) {
    return !n.empty() && n.size() < 256 && n.find('/') == std::string::npos && n.find('\\') == std::string::npos &&
           n != "." && n != ".." && n.find('\0') == std::string::npos;
}

// Text chunks of a PNG (tEXt and uncompressed iTXt).
json::object png_text(const std::string& b) {
    json::object out;
    // Data that does not start with the PNG signature yields an empty object rather than an error.
    if (b.size() < 8 || b.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return out;
    std::size_t pos = 8;
    // A chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte checksum, so it
    // takes 12 bytes plus its length. The first chunk starts at 8; an IHDR with 13 data bytes puts
    // the next one at 8 + 12 + 13 = 33. The checksum is not verified.
    while (pos + 12 <= b.size()) {
        std::uint32_t len = (std::uint32_t(std::uint8_t(b[pos])) << 24) | (std::uint32_t(std::uint8_t(b[pos + 1])) << 16) |
                            (std::uint32_t(std::uint8_t(b[pos + 2])) << 8) | std::uint8_t(b[pos + 3]);
        std::string type = b.substr(pos + 4, 4);
        // A length reaching past the end stops the scan, and the texts collected so far are still
        // returned.
        if (pos + 12 + len > b.size()) break;
        std::string data = b.substr(pos + 8, len);
        auto nul = data.find('\0');
        // The keyword ends at the first zero byte and the rest is the text. A repeated keyword
        // keeps the text of its last chunk.
        if (type == "tEXt" && nul != std::string::npos) {
            out[data.substr(0, nul)] = data.substr(nul + 1);
        } else if (type == "iTXt" && nul != std::string::npos && nul + 2 < data.size() && data[nul + 1] == 0) {
            // After the keyword's zero byte come the compression flag, the compression method, the
            // language tag and the translated keyword, the last two each ended by a zero byte. The
            // language tag therefore starts at nul + 3, and the text follows the second terminator
            // found here.
            auto lang_end = data.find('\0', nul + 3);
            auto tkey_end = lang_end == std::string::npos ? lang_end : data.find('\0', lang_end + 1);
            if (tkey_end != std::string::npos) out[data.substr(0, nul)] = data.substr(tkey_end + 1);
        }
        if (type == "IEND") break;
        pos += 12 + len;
    }
    return out;
}

// Decides by the leading bytes, not by a file name. A format outside these four is reported as
// application/octet-stream even if libvips could open it.
std::string image_type(const std::string& bytes) {
    if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0) return "image/png";
    if (bytes.compare(0, 3, "\xff\xd8\xff") == 0) return "image/jpeg";
    if (bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) return "image/webp";
    if (bytes.compare(0, 3, "GIF") == 0) return "image/gif";
    return "application/octet-stream";
}

// A file that cannot be opened gives an empty string, so callers have to judge the content itself.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Empty and "ok" both remove the entry, so the table holds just the checks that deviate. Any other
// text is stored as given, but only "warn" and "error" influence the overall status.
void set_status_override(const std::string& check, const std::string& status) {
    std::lock_guard g(status_mutex);
    if (status.empty() || status == "ok") status_overrides().erase(check);
    else status_overrides()[check] = status;
}

// Registers the routes on the app's router. Handlers keep a reference to app, which must outlive
// them. They use refuse and refuse_field as exits: the code after a refused condition relies on
// those calls not returning, for example when it dereferences an optional.
void register_misc(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    r.add(V::post, b + "/materials/upload-base64", Access::User, [&app](Request& q) {
        std::string data_url = jstr(q.json(), "data_url");
        if (data_url.empty()) refuse_field("data_url", "缺少 data_url");
        auto d = parse_data_url(data_url);
        if (!d) refuse_field("data_url", "data_url 不是有效的 base64 数据地址");
        auto ext = ext_for(d->mime);
        if (ext.empty()) refuse(400, "只接受图片、视频或音频数据");
        // The size is tested on the decoded bytes, before the image probe and before anything is
        // stored.
        if (d->bytes.size() > kUploadCap) refuse(413, "文件过大");
        if (starts_with(d->mime, "image/") && !probe_image(d->bytes)) refuse(400, "图片数据无法解码");
        auto url = app.store_media(d->bytes, ext);
        return json_response(json::object{{"success", true}, {"url", url}, {"data", json::object{{"url", url}}}});
    });

    r.add(V::post, b + "/materials/check-cas", Access::User, [&app](Request& q) {
        std::string url = jstr(q.json(), "cos_url");
        // Both the absolute and the relative form of a media address count as ours. For those the
        // file is looked up; any other address is reported as alive without being contacted.
        bool ours = starts_with(url, app.public_base() + "/media/") || starts_with(url, "/media/");
        bool alive = ours ? app.media_file(url).has_value() : true;
        return json_response(json::object{{"success", true}, {"alive", alive}, {"cos_url", url}});
    });

    r.add(V::post, b + "/materials/create", Access::User, [](Request& q) {
        // Metadata only: `localPath` is never read or trusted.
        auto& body = q.json();
        // Nothing is stored; the three fields are echoed back in the shape of a material record.
        return json_response(json::object{{"success", true},
                                          {"material", json::object{{"name", jstr(body, "name")},
                                                                    {"fileType", jstr(body, "fileType")},
                                                                    {"fileSize", jint(body, "fileSize")}}}});
    });

    r.add(V::get, b + "/system/status", Access::User, [&app](Request& q) {
        return json_response(status_document(app, q.user->is_admin));
    });
    r.add(V::post, b + "/system/restart/{target}", Access::Admin, [](Request& q) {
        // The target is checked against this fixed list and then merely named in the answer;
        // nothing is restarted. The clear route below works the same way with its own list.
        static const std::set<std::string> ok = {"mysql", "celery", "async-submitter", "beat", "backend", "all"};
        if (!ok.count(q.param("target"))) refuse(400, "未知的重启目标");
        return json_response(json::object{{"success", true}, {"message", "已请求重启 " + q.param("target") + "（本地模拟，无实际操作）"}});
    });
    r.add(V::post, b + "/system/clear/{target}", Access::Admin, [](Request& q) {
        static const std::set<std::string> ok = {"redis-cache", "garbage", "cos-garbage", "stuck-tasks"};
        if (!ok.count(q.param("target"))) refuse(400, "未知的清理目标");
        return json_response(json::object{{"success", true}, {"message", "已清理 " + q.param("target") + "（本地模拟，无实际操作）"}});
    });

    r.add(V::get, b + "/presets/categories", Access::User, [](Request&) {
        json::array cats;
        // Ids follow the list order from 1, so inserting a category in the middle would renumber
        // those after it.
        int id = 1;
        // The first element names std::pair so that the list's element type can be deduced; the
        // remaining braces are converted to it.
        for (auto [name, code] : {std::pair{"服装鞋包", "apparel"}, {"美妆个护", "beauty"}, {"家居家装", "home"},
                                  {"数码家电", "digital"}, {"食品生鲜", "food"}, {"母婴玩具", "baby"},
                                  {"运动户外", "sports"}, {"珠宝配饰", "jewelry"}, {"其他", "other"}})
            cats.push_back(json::object{{"id", id++}, {"name", name}, {"code", code}});
        return json_response(json::object{{"success", true}, {"categories", cats}});
    });

    r.add(V::get, b + "/platform-rules/validate", Access::User, [](Request& q) {
        json::array reasons;
        int w = 0, h = 0;
        // Text that is not a number, or too large for an int, throws and leaves the remaining
        // values at 0, which the next test reports as an invalid size. A bad width also skips the
        // height.
        try {
            w = std::stoi(q.query_or("width", "0"));
            h = std::stoi(q.query_or("height", "0"));
        } catch (...) {
        }
        std::string type = q.query_or("rule_type", "main_image");
        // The verdict is in the reasons: an empty list means the size passed, and success stays
        // true either way. 800×800 passes as a main image while 799×1200 does not. A detail page
        // is judged by width, with 480 and 1920 both allowed, and an unlisted rule type needs just
        // positive dimensions.
        if (w <= 0 || h <= 0) reasons.push_back(json::value("尺寸无效"));
        else if (type == "main_image") {
            if (w < 800 || h < 800) reasons.push_back(json::value("主图尺寸不能小于 800×800"));
        } else if (type == "detail_page") {
            if (w < 480 || w > 1920) reasons.push_back(json::value("详情页宽度需在 480-1920 像素之间"));
        }
        return json_response(json::object{{"success", true}, {"reasons", reasons}});
    });

    r.add(V::post, b + "/prompts/optimize", Access::User, [&app](Request& q) {
        auto& body = q.json();
        std::string prompt = trim(jstr(body, "prompt"));
        // Checked before any points are taken, so an empty prompt costs nothing.
        if (prompt.empty()) refuse_field("prompt", "提示词不能为空");
        ChargeInput ci;
        ci.task_type = "creative";
        // An unknown model name leaves model_id unset, and compute_charge prices the request from
        // the task type.
        if (auto m = find_model_by_name(app, jstr(body, "model"))) ci.model_id = jint(*m, "id");
        auto cost = compute_charge(app, ci);
        // A zero cost skips the transaction altogether. Otherwise the commit is reached only after
        // charge_points succeeded, and the text is built after that.
        if (cost > 0) {
            Tx tx(*app.db);
            auto c = charge_points(*app.db, q.user->id, cost, std::nullopt, "creative", jstr(body, "model"), "");
            if (!c) refuse(400, "积分不足：本次需要 " + std::to_string(cost) + " 珀币");
            tx.commit();
        }
        // Only "en", in any letter case, selects the English wording; other values and a missing
        // field give the Chinese one.
        bool english = lower(jstr(body, "output_language")) == "en";
        std::string optimized = english
            ? prompt + ", professional e-commerce product photography, soft studio lighting, clean composition, high detail"
            : prompt + "，专业电商产品摄影，柔和棚拍光线，构图简洁，细节清晰，质感高级";
        return json_response(json::object{{"success", true}, {"optimized_prompt", optimized}, {"points_consumed", cost}});
    });

    r.add(V::post, b + "/main-image/copywriting", Access::User, [](Request& q) {
        auto& body = q.json();
        std::string name = trim(jstr(body, "product_name"));
        if (name.empty()) name = "好物推荐";
        // Collects up to three selling points, and empty entries do not use up a place: "", "a",
        // "b", "c", "d" gives a, b and c. If none remain, or the field is not an array, two
        // default tags are used.
        std::vector<std::string> tags;
        if (auto* sp = jfind(body, "selling_points"); sp && sp->is_array())
            for (auto& v : sp->get_array())
                if (tags.size() < 3 && !as_text(v).empty()) tags.push_back(as_text(v));
        if (tags.empty()) tags = {"品质之选", "限时优惠"};
        json::array tag_list;
        for (auto& t : tags) tag_list.push_back(json::value(t));
        bool en = lower(jstr(body, "language")) == "en";
        return json_response(json::object{
            {"success", true},
            {"copywriting", json::object{{"mainTitle", name},
                                         {"subTitle", en ? "Quality you can feel" : "品质生活 从这里开始"},
                                         {"sellingTags", tag_list},
                                         {"cta", en ? "Shop now" : "立即抢购"},
                                         {"mood", jstr(body, "mood", "温暖")},
                                         {"position", "top_left"}}}});
    });

    // Image proxies: our own media, or public http(s) addresses through the guarded fetcher.
    auto proxy = [&app](Request& q) {
        std::string url = q.query_or("url", "");
        if (!starts_with(url, "http://") && !starts_with(url, "https://")) refuse(400, "只支持 http(s) 地址");
        Response res;
        // An address that media_file resolves is answered from disk through res.file; everything
        // else goes through the fetcher and is answered from memory through res.body.
        if (auto file = app.media_file(url)) {
            auto ext = file->extension().string();
            res.content_type = ext == ".png" ? "image/png" : ext == ".jpg" ? "image/jpeg" : ext == ".webp" ? "image/webp" : ext == ".gif" ? "image/gif" : "";
            // Stored video and audio also have media addresses, but their extensions map to no
            // image type and end here.
            if (res.content_type.empty()) refuse(415, "不是图片");
            res.file = file->string();
            return res;
        }
        std::string error;
        auto got = fetch_public_image(url, error);
        if (!got) refuse(403, error);
        res.body = std::move(got->bytes);
        res.content_type = got->content_type;
        return res;
    };
    r.add(V::get, b + "/proxy/proxy-image", Access::None, proxy);
    r.add(V::get, b + "/proxy/proxy-image-url", Access::None, proxy);

    // Path-addressed file operations of browser mode work inside the sandbox only.
    r.add(V::post, b + "/proxy/save-text-file", Access::None, [&app](Request& q) {
        auto& body = q.json();
        std::string category = jstr(body, "category"), name = jstr(body, "file_name");
        // The category becomes a folder name below, so this route can write only into an
        // "analysis" folder.
        if (category != "analysis") refuse(400, "category 只能是 analysis");
        if (!bare_name(name)) refuse(400, "文件名无效");
        std::string content = jstr(body, "content");
        if (content.size() > 8 * 1024 * 1024) refuse(413, "内容过大");
        // The path is settled before create_directories runs, so a refused path leaves no folders
        // behind. An empty root_path adds no segments, which puts the category folder directly in
        // the sandbox.
        auto path = in_sandbox(app, {jstr(body, "root_path"), category, name});
        if (!path) refuse(400, "路径不允许");
        fs::create_directories(path->parent_path());
        std::ofstream(*path, std::ios::binary | std::ios::trunc) << content;
        return ok_response("已保存");
    });
    r.add(V::post, b + "/proxy/save-image", Access::Optional, [&app](Request& q) {
        auto& body = q.json();
        std::string name = jstr(body, "file_name");
        if (!bare_name(name)) refuse(400, "文件名无效");
        std::string data = jstr(body, "data");
        // Accepts a data address as well as bare base64: with a "data:" prefix, everything up to
        // the first comma is dropped.
        if (auto comma = data.find(','); starts_with(data, "data:") && comma != std::string::npos) data = data.substr(comma + 1);
        auto bytes = base64_decode(data);
        if (!bytes || !probe_image(*bytes)) refuse(400, "图片数据无效");
        auto path = in_sandbox(app, {jstr(body, "root_path"), jstr(body, "category"), name});
        if (!path) refuse(400, "路径不允许");
        fs::create_directories(path->parent_path());
        // An existing file of the same name is replaced.
        std::ofstream(*path, std::ios::binary | std::ios::trunc) << *bytes;
        return ok_response("已保存");
    });
    auto read_image = [&app](Request& q) {
        std::optional<fs::path> path;
        // A caller may send one whole path or the root, category and name separately. A whole path
        // may contain slashes, so it skips the bare_name test, but both forms go through
        // in_sandbox.
        if (auto p = q.query("path")) {
            path = in_sandbox(app, {*p});
        } else {
            std::string name = q.query_or("file_name", "");
            if (!bare_name(name)) refuse(400, "文件名无效");
            path = in_sandbox(app, {q.query_or("root_path", ""), q.query_or("category", ""), name});
        }
        std::error_code ec;
        // A refused path and a missing file give the same 404, and so does a folder.
        if (!path || !fs::is_regular_file(*path, ec)) refuse(404, "文件不存在");
        std::string bytes = read_bytes(*path);
        if (!probe_image(bytes)) refuse(415, "不是图片");
        Response res;
        res.body = std::move(bytes);
        // The type must be read from res.body, because bytes has just been moved from.
        res.content_type = image_type(res.body);
        return res;
    };
    r.add(V::get, b + "/proxy/read-image", Access::Optional, read_image);
    r.add(V::post, b + "/proxy/read-png-metadata", Access::Optional, [&app](Request& q) {
        auto& body = q.json();
        std::string name = jstr(body, "file_name");
        if (!bare_name(name)) refuse(400, "文件名无效");
        auto path = in_sandbox(app, {jstr(body, "root_path"), jstr(body, "category"), name});
        std::error_code ec;
        if (!path || !fs::is_regular_file(*path, ec)) refuse(404, "文件不存在");
        // A file that is not a PNG, or has no text chunks, is answered with success and an empty
        // data object.
        return json_response(json::object{{"success", true}, {"data", png_text(read_bytes(*path))}});
    });
    r.add(V::post, b + "/media/delete-file", Access::User, [&app](Request& q) {
        auto path = in_sandbox(app, {jstr(q.json(), "file_path")});
        std::error_code ec;
        // Only regular files qualify, so a folder cannot be deleted through this route.
        if (!path || !fs::is_regular_file(*path, ec)) refuse(404, "文件不存在或不在允许的目录内");
        fs::remove(*path, ec);
        return ok_response("已删除");
    });
    // The service cannot reach the seller's folder, so composition stays with the desktop host.
    r.add(V::post, b + "/media/compose-final-video", Access::User, [](Request&) -> Response {
        // The lambda spells out its return type because the body has no return statement to deduce
        // it from.
        refuse(501, "浏览器模式不支持合成成片：服务无法访问本地店铺文件夹，请在桌面客户端中合成");
    });
}

}  // namespace cloud
