// Task submit endpoints, the task engine, polls, lists, records, batches, cancel and retry.
#include "domain/tasks.hpp"
#include "domain/idempotency.hpp"

#include <fstream>
#include <regex>

#include "service/app.hpp"
#include "http/channels.hpp"
#include "domain/resources.hpp"
#include "results/render.hpp"
#include "results/results.hpp"
#include "service/route_groups.hpp"

namespace cloud {

namespace {

// How long a batch poll's answer is held back, 16 seconds, when one of the rows it matched carries
// the "slow-poll" fault.
constexpr int kSlowPollMs = 16000;
// The refusal text in submit_batch spells this number out, so the two must change together.
constexpr std::size_t kMaxBatchItems = 100;
// Bounds the placeholders of the batch poll's IN list: at most 500 ids, plus one for the user. The
// refusal text there repeats the number.
constexpr std::size_t kMaxPollIds = 500;
// Due tasks are started together once per this tick.
constexpr auto kStartTick = std::chrono::milliseconds(10);

// The same words answer a task that does not exist, one owned by somebody else and one with the
// "gone" fault, so the caller cannot tell these cases apart.
const char* kGoneText = "任务不存在";

}  // namespace

// One task joined with its user's name, as read_row fills it. Times are milliseconds from now_ms.
// The optionals mirror nullable columns: model_id is empty when no configured model was chosen,
// started_at before the first start, and batch_id for a single submit.
struct TaskRow {
    std::int64_t id = 0, user_id = 0;
    std::string task_no, task_type, billing_type, endpoint, model;
    std::optional<std::int64_t> model_id;
    std::string prompt, params, status;
    std::int64_t created_at = 0;
    std::optional<std::int64_t> started_at, finished_at;
    // Both hold JSON array text as stored; the answer forms parse it through parse_or, which turns
    // unreadable text into an empty array.
    std::string result_paths, result_base64;
    bool direct_download = true;
    std::string error_message;
    std::int64_t cost_points = 0;
    // How the cost was split over the user's pots. refund_points gets this split back, so it must
    // match what charge_points returned for the latest run.
    Charge charge;
    bool refunded = false;
    std::optional<std::string> batch_id;
    // A task's own delay in milliseconds, or -1 to take the service's delay at the time it is
    // scheduled.
    int delay_ms = 0;
    // Fault names separated by single spaces, for example "hold slow-poll"; has_fault and the SQL
    // REPLACE calls depend on that form.
    std::string faults;
    std::string user_name;
    int width = 1024, height = 1024;
    std::string idem_key;
};

namespace {

using Row = TaskRow;

// The order is a contract with read_row, which reads positions 0 to 27. Since u.username is among
// them, each query that uses this list has to join users as u.
const char* kRowColumns =
    "t.id, t.user_id, t.task_no, t.task_type, t.billing_type, t.endpoint, t.model, t.model_id, t.prompt, t.params, "
    "t.status, t.created_at, t.started_at, t.finished_at, t.result_paths, t.result_base64, t.direct_download, "
    "t.error_message, t.cost_points, t.charged_monthly, t.charged_pack, t.charged_balance, t.refunded, t.batch_id, "
    "t.delay_ms, t.faults, u.username, t.idem_key";

// Reads the current row and does not step, so the caller must have had a true step() first. The
// nullable columns 7, 12, 13 and 23 are checked before reading, which keeps null apart from 0 or
// an empty text.
Row read_row(Stmt& st) {
    Row r;
    r.id = st.i64(0);
    r.user_id = st.i64(1);
    r.task_no = st.text(2);
    r.task_type = st.text(3);
    r.billing_type = st.text(4);
    r.endpoint = st.text(5);
    r.model = st.text(6);
    if (!st.is_null(7)) r.model_id = st.i64(7);
    r.prompt = st.text(8);
    r.params = st.text(9);
    r.status = st.text(10);
    r.created_at = st.i64(11);
    if (!st.is_null(12)) r.started_at = st.i64(12);
    if (!st.is_null(13)) r.finished_at = st.i64(13);
    r.result_paths = st.text(14);
    r.result_base64 = st.text(15);
    r.direct_download = st.i64(16) != 0;
    r.error_message = st.text(17);
    r.cost_points = st.i64(18);
    // Same order as insert_task writes them: monthly, pack, balance.
    r.charge = Charge{st.i64(19), st.i64(20), st.i64(21)};
    r.refunded = st.i64(22) != 0;
    if (!st.is_null(23)) r.batch_id = st.text(23);
    r.delay_ms = static_cast<int>(st.i64(24));
    r.faults = st.text(25);
    r.user_name = st.text(26);
    r.idem_key = st.text(27);
    return r;
}

// Takes no lock itself. Callers hold the store's lock, an open Tx or run inside a write, so what
// they decide from the row and what they then write belong together.
std::optional<Row> load_row(Db& db, std::int64_t id) {
    auto st = db.prepare(std::string("SELECT ") + kRowColumns + " FROM tasks t JOIN users u ON u.id = t.user_id WHERE t.id = ?");
    st.args(id);
    if (!st.step()) return std::nullopt;
    return read_row(st);
}

// The error_code form of parse does not throw. A blank or broken column therefore yields the
// fallback and the rest of the row can still be answered.
json::value parse_or(const std::string& text, json::value fallback) {
    boost::system::error_code ec;
    auto v = json::parse(text, ec);
    return ec ? fallback : v;
}

// Pads list and name with a space on each side, so the first and last names match as well and a
// name that is part of a longer one does not: "poll" is not found in "slow-poll".
bool has_fault(const Row& r, const std::string& name) {
    return (" " + r.faults + " ").find(" " + name + " ") != std::string::npos;
}

// The compact answer for polls. Ids, paths, inline data and the error are given under two keys for
// clients of either spelling, so a change to one key belongs in its twin too.
json::object poll_of(const Row& r) {
    auto paths = parse_or(r.result_paths, json::array());
    auto b64 = parse_or(r.result_base64, json::array());
    return json::object{
        {"task_id", r.id},
        {"id", r.id},
        {"status", r.status},
        {"resultLocalPaths", paths},
        {"result_local_paths", paths},
        {"base64Data", b64},
        {"base64_data", b64},
        {"directDownload", r.direct_download},
        {"errorMessage", r.error_message},
        {"error", r.error_message},
        {"points_consumed", r.cost_points},
        {"refunded", r.refunded},
    };
}

// The configured task_name wins; an unknown type or an empty name falls back to the type itself.
std::string task_label(App& app, const std::string& type) {
    if (auto t = find_task_type(app, type)) {
        auto name = jstr(*t, "task_name");
        if (!name.empty()) return name;
    }
    return type;
}

// The full answer form of a task. Product, preset and project names come from the submitted
// params, where the snake_case key is tried before the camelCase one.
json::object ai_task(App& app, const Row& r) {
    auto params = parse_or(r.params, json::object());
    auto paths = parse_or(r.result_paths, json::array());
    auto b64 = parse_or(r.result_base64, json::array());
    auto ts = [](const std::optional<std::int64_t>& v) { return v ? json::value(iso_time(*v)) : json::value(nullptr); };
    json::value result = nullptr;
    // Guarded by the status as well as the array check, so that a task which is not a success
    // shows null as its result. The front element is read only when the array is not empty.
    if (r.status == "success" && paths.is_array() && !paths.get_array().empty()) result = paths.get_array().front();
    return json::object{
        {"id", r.id},
        {"taskNo", r.task_no},
        {"taskType", r.task_type},
        {"taskName", task_label(app, r.task_type)},
        {"status", r.status},
        {"prompt", r.prompt},
        {"params", params},
        {"model", r.model},
        {"createdAt", iso_time(r.created_at)},
        {"startedAt", ts(r.started_at)},
        {"finishedAt", ts(r.finished_at)},
        {"resultLocalPaths", paths},
        {"resultBase64", b64},
        {"directDownload", r.direct_download},
        {"result", result},
        {"errorMessage", r.error_message},
        {"productName", jstr(params, "product_name", jstr(params, "productName"))},
        {"presetName", jstr(params, "preset_name", jstr(params, "presetName"))},
        {"costPoints", r.cost_points},
        {"pointsConsumed", r.cost_points},
        {"refunded", r.refunded},
        {"projectId", jstr(params, "project_id", jstr(params, "projectId"))},
        {"batchId", r.batch_id ? json::value(*r.batch_id) : json::value(nullptr)},
        {"userId", r.user_id},
        {"userName", r.user_name},
        {"idempotencyKey", r.idem_key},
    };
}

// The form for the records list. It parses none of the JSON columns and carries no prompt or
// result, which keeps a page of up to 200 rows light.
json::object task_record(App& app, const Row& r) {
    return json::object{
        {"id", r.id},
        {"taskNo", r.task_no},
        {"createdAt", iso_time(r.created_at)},
        {"taskName", task_label(app, r.task_type)},
        {"taskType", r.task_type},
        {"model", r.model},
        {"pointsCost", r.cost_points},
        {"refunded", r.refunded},
        {"status", r.status},
        {"finishedAt", r.finished_at ? json::value(iso_time(*r.finished_at)) : json::value(nullptr)},
        {"startedAt", r.started_at ? json::value(iso_time(*r.started_at)) : json::value(nullptr)},
        {"userId", r.user_id},
        {"userName", r.user_name},
    };
}

// The submitted body without inline data, for the record's `params`.
json::value strip_inline(const json::value& v, int depth = 0) {
    // Bounds the recursion on nested input. The top value has depth 0, so depth 16 is still copied
    // and anything deeper is stored as null.
    if (depth > 16) return nullptr;
    if (v.is_string()) {
        auto s = v.get_string();
        // A data URL longer than 256 bytes is replaced by a note of its length, so a picture of
        // several megabytes does not land in the row; a shorter one is kept. The run does not need
        // the lost data, since the chosen reference is saved separately by write_reference.
        if (starts_with(s, "data:") && s.size() > 256)
            return json::value("[inline data, " + std::to_string(s.size()) + " characters]");
        return v;
    }
    if (v.is_array()) {
        json::array out;
        for (auto& x : v.get_array()) out.push_back(strip_inline(x, depth + 1));
        return out;
    }
    if (v.is_object()) {
        json::object out;
        for (auto& [k, x] : v.get_object()) out[k] = strip_inline(x, depth + 1);
        return out;
    }
    return v;
}

// The first reference picture of a body that we may read: a data URL or our own media address.
std::optional<std::string> first_reference(App& app, const json::object& body) {
    // Collected in order of preference: image_url, reference_images (plain strings or objects with
    // a url), images, image_data_urls, and image_base64 last. Values that are not strings are
    // skipped.
    std::vector<std::string> candidates;
    auto add = [&](const json::value* v) {
        if (v && v->is_string()) candidates.emplace_back(v->get_string());
    };
    add(jfind(body, "image_url"));
    if (auto* refs = jfind(body, "reference_images"); refs && refs->is_array())
        for (auto& r : refs->get_array()) {
            if (r.is_string()) candidates.emplace_back(r.get_string());
            else add(jfind(r, "url"));
        }
    for (const char* key : {"images", "image_data_urls"})
        if (auto* list = jfind(body, key); list && list->is_array())
            for (auto& x : list->get_array()) add(&x);
    add(jfind(body, "image_base64"));
    // The first candidate that can be read wins. One that cannot be read does not refuse the
    // submit; with none readable the task simply has no reference.
    for (auto& c : candidates)
        if (auto bytes = app.read_own_image(c)) return bytes;
    return std::nullopt;
}

// The pixel sizes of one aspect ratio by tier: index 0 for "1k" or "small", 1 as the default, 2
// for "4k" or "large". A nullptr marks a tier the ratio lacks.
struct SizeRow {
    const char* ratio;
    const char* sizes[3];
};
// result_size dereferences the parsed size without checking it, so each text must satisfy
// parse_wxh. Index 1 must be filled in each row because it stands in for a missing tier, as in 1:3
// and 3:1.
const SizeRow kRatioSizes[] = {
    {"1:1", {"1024x1024", "2048x2048", "2880x2880"}},   {"16:9", {"1280x720", "2048x1152", "3840x2160"}},
    {"9:16", {"720x1280", "1152x2048", "2160x3840"}},   {"4:3", {"1152x864", "2304x1728", "3264x2448"}},
    {"3:4", {"864x1152", "1728x2304", "2448x3264"}},    {"3:2", {"1536x1024", "2048x1360", "3504x2336"}},
    {"2:3", {"1024x1536", "1360x2048", "2336x3504"}},   {"5:4", {"1120x896", "2240x1792", "3200x2560"}},
    {"4:5", {"896x1120", "1792x2240", "2560x3200"}},    {"21:9", {"1456x624", "2912x1248", "3840x1648"}},
    {"9:21", {"624x1456", "1248x2912", "1648x3840"}},   {"1:3", {"688x2048", "1280x3840", nullptr}},
    {"3:1", {"2048x688", "3840x1280", nullptr}},        {"2:1", {"1536x768", "3072x1536", "3840x1920"}},
    {"1:2", {"768x1536", "1536x3072", "1920x3840"}},
};

// Accepts forms such as "1024x768", "1024 X 768" and "1024×768". The × is an alternative of its
// own, not part of the bracket, because it takes several bytes in UTF-8 and a bracket matches one
// byte. Five digits at most keep stoi in range. Zero passes here and is refused by the size check
// in prepare.
std::optional<std::pair<int, int>> parse_wxh(const std::string& s) {
    static const std::regex re(R"(^\s*(\d{1,5})\s*(?:[xX*]|×)\s*(\d{1,5})\s*$)");
    std::smatch m;
    if (!std::regex_match(s, m, re)) return std::nullopt;
    return std::pair{std::stoi(m[1]), std::stoi(m[2])};
}

// Picks the size to draw, from the most to the least explicit: width with height, a "WxH" size, an
// aspect ratio with its tier, the reference's shape, then 1024x1024. prepare and run_task both
// call it, the latter with the stored params and reference, so a change that depends on anything
// else could make the drawn size differ from the one checked.
std::pair<int, int> result_size(const json::object& body, const std::optional<std::string>& reference) {
    auto w = jnum(body, "width"), h = jnum(body, "height");
    // Both numbers must be present and positive; a width alone is ignored and the next rule
    // decides.
    if (w && h && *w > 0 && *h > 0) return {static_cast<int>(*w), static_cast<int>(*h)};
    if (auto s = parse_wxh(jstr(body, "size"))) return *s;
    std::string ratio = jstr(body, "aspect_ratio", jstr(body, "aspectRatio"));
    std::string res = lower(jstr(body, "imageSize", jstr(body, "resolution")));
    // Words other than the four named here, and no word at all, mean tier 1. So 16:9 with "4K"
    // gives 3840x2160, and 16:9 alone gives 2048x1152.
    int tier = res == "1k" || res == "small" ? 0 : res == "4k" || res == "large" ? 2 : 1;
    for (auto& row : kRatioSizes)
        if (ratio == row.ratio) {
            // A ratio without the asked tier falls back to its middle size: 1:3 at "4k" is drawn
            // at 1280x3840.
            const char* s = row.sizes[tier] ? row.sizes[tier] : row.sizes[1];
            return *parse_wxh(s);
        }
    if (reference)
        if (auto wh = probe_image(*reference)) {
            // "auto": the reference's own shape, the longer edge at most 2048.
            double scale = std::min(1.0, 2048.0 / std::max(wh->first, wh->second));
            // A 4096x1024 reference has scale 0.5 and becomes 2048x512; an 800x600 one has scale 1
            // and keeps its size. The floor of 64 matters for narrow strips: 4096x64 would become
            // 2048x32, which prepare refuses, and gives 2048x64 instead.
            return {std::max(64, static_cast<int>(wh->first * scale)), std::max(64, static_cast<int>(wh->second * scale))};
        }
    return {1024, 1024};
}

// The size a request is charged by: the width and height it names, else its "WxH" size; a
// request naming neither is charged at the 1K tier (its resolution word, when named, wins).
std::pair<int, int> charged_size(const json::object& body) {
    auto w = jnum(body, "width"), h = jnum(body, "height");
    if (w && h && *w > 0 && *h > 0) return {static_cast<int>(*w), static_cast<int>(*h)};
    if (auto s = parse_wxh(jstr(body, "size"))) return *s;
    // Unlike result_size, neither the aspect ratio nor the reference counts here. A 16:9 request
    // at "4k" is drawn at 3840x2160, yet goes into the charge as 1024x1024 together with its
    // resolution word "4k".
    return {1024, 1024};
}

// Fields a submit must carry in their own shape: refused with 422 naming the field, before
// anything is created or charged.
void check_submit_fields(const json::object& body) {
    // Must run before the other readers of the body in prepare, which assume that these fields
    // have a usable shape.
    if (body.empty()) refuse_field("body", "请求体不能为空");
    for (const char* key : {"width", "height"}) {
        auto* v = jfind(body, key);
        // An explicit null counts as absent, so clients may send unset fields as null.
        if (!v || v->is_null()) continue;
        bool ok = false;
        // JSON numbers arrive as signed, unsigned or double, and each kind needs its own test.
        // 1024 and 1024.0 pass; 0, -5, 1024.5 and the string "1024" are refused with the field's
        // name.
        if (v->is_int64()) ok = v->get_int64() > 0;
        else if (v->is_uint64()) ok = v->get_uint64() > 0;
        else if (v->is_double()) ok = v->get_double() > 0 && v->get_double() == std::floor(v->get_double());
        if (!ok) refuse_field(key, std::string(key) + " 必须是正整数");
    }
    if (auto* v = jfind(body, "prompt"); v && !v->is_null() && !v->is_string()) refuse_field("prompt", "prompt 必须是文本");
}

// The first text found is the task's prompt: prompt, mask_prompt, user_prompt, background_prompt,
// then text, prompt or description inside params. For inpaint a mask_prompt goes before prompt. An
// empty result is not refused here.
std::string body_prompt(const json::object& body, const std::string& type) {
    if (type == "inpaint" && !jstr(body, "mask_prompt").empty()) return jstr(body, "mask_prompt");
    std::string p = jstr(body, "prompt");
    if (p.empty()) p = jstr(body, "mask_prompt");
    if (p.empty()) p = jstr(body, "user_prompt");
    if (p.empty()) p = jstr(body, "background_prompt");
    if (p.empty())
        if (auto* params = jfind(body, "params")) {
            p = jstr(*params, "text");
            if (p.empty()) p = jstr(*params, "prompt");
            if (p.empty()) p = jstr(*params, "description");
        }
    return p;
}

// Task types each endpoint may carry; an empty list accepts every configured type.
std::string endpoint_type(const std::string& endpoint, const json::object& body) {
    // taskType is preferred over task_type, and surrounding spaces do not count.
    std::string given = trim(jstr(body, "taskType", jstr(body, "task_type")));
    // This endpoint serves many types: the body must say which.
    if (endpoint == "/tasks/drawing") return given;
    // Two kinds of endpoint follow. Some fix the type and ignore what the body says, like this
    // one; others, like image-analysis, only supply a default, and type_allowed then limits what
    // the body may name. An empty return makes prepare refuse the request for want of a taskType.
    if (endpoint == "/tasks/submit/inpaint") return "inpaint";
    if (endpoint == "/prompts/image-analysis") return given.empty() ? "image_analysis" : given;
    if (endpoint == "/prompts/text-generation") return "text_generation";
    if (endpoint == "/tasks/submit/image-to-video") return given.empty() ? "image_to_video" : given;
    if (endpoint == "/tasks/submit/video-clone-analysis") return "video_clone_analysis";
    if (endpoint == "/tasks/submit/tts-speech") return given.empty() ? "tts_speech" : given;
    if (endpoint == "/tasks/submit/video-clone-storyboard") return "video_clone_storyboard";
    if (endpoint == "/tasks/submit/video-clone-shot") return "video_clone_shot";
    if (endpoint == "/tasks/submit/remove-background") return "remove_bg";
    if (endpoint == "/tasks/submit/background-replace") return "background_replace";
    if (endpoint == "/tasks/submit/outpaint") return "outpaint";
    return given;
}

// Decides whether the type from endpoint_type may run. The three types in extra are accepted
// before the configuration is asked; all others must be configured, and three endpoints narrow the
// choice further to two types each.
bool type_allowed(App& app, const std::string& endpoint, const std::string& type) {
    static const std::set<std::string> extra = {"text_generation", "remove_bg", "background_replace"};
    if (extra.count(type)) return true;
    if (!task_type_known(app, type)) return false;
    if (endpoint == "/prompts/image-analysis") return type == "image_analysis" || type == "detail_page_analyze";
    if (endpoint == "/tasks/submit/image-to-video") return type == "image_to_video" || type == "music_generation";
    if (endpoint == "/tasks/submit/tts-speech") return type == "tts_speech" || type == "music_generation";
    return true;
}

// The entries a run may be billed as besides its own type: pages price some runs of one engine
// as entries of their own (a drawing that outpaints, the screens of an inspired detail page, a
// detail-page analysis, a music track), and a request may only pick among those. What the run
// does decides the charge, never a free-form name from the caller.
const std::map<std::string, std::set<std::string>> kBillingVariants = {
    {"drawing", {"outpaint", "detail_page_inspiration"}},
    {"image_analysis", {"detail_page_analyze"}},
    {"tts_speech", {"music_generation"}},
};

// Returns the entry the run is priced under. With no billing_task_id, or one equal to the type,
// that is the type itself. A drawing may ask for "outpaint"; a drawing that asks for "tts_speech"
// is refused before anything is charged.
std::string billing_type(const std::string& type, const json::object& body) {
    std::string asked = trim(jstr(body, "billing_task_id"));
    if (asked.empty() || asked == type) return type;
    auto it = kBillingVariants.find(type);
    if (it == kBillingVariants.end() || !it->second.count(asked))
        refuse_field("billing_task_id", "计费类型 " + asked + " 与任务类型 " + type + " 不符");
    return asked;
}

// Does not return. "list" and "object" produce the two structured shapes of detail, so that
// clients can be tried against both; other kinds take the plain refusal at the end.
void simulated_refusal(const std::string& kind) {
    if (kind == "list")
        throw ApiError{422,
                       json::object{{"detail", json::array{json::object{{"loc", json::array{"body", "prompt"}},
                                                                         {"msg", "模拟校验失败：提示词不符合要求"}}}}},
                       {}};
    if (kind == "object")
        throw ApiError{400, json::object{{"detail", json::object{{"code", "SIMULATED_REFUSAL"}, {"message", "模拟拒绝"}}}},
                       {}};
    refuse(400, "模拟拒绝：服务暂不接受该任务");
}

// All that is known about a submit before the store is touched: resolved type and model, checked
// size, computed cost and the params text without large inline data. insert_task writes it, and
// the reference bytes wait here until the task has an id to file them under.
struct Prepared {
    std::string endpoint, type, billing_type, prompt, model, params;
    std::optional<std::int64_t> model_id;
    std::optional<std::string> reference;
    int width = 1024, height = 1024;
    bool direct_download = true;
    std::int64_t cost = 0;
    std::string resolution;
    TaskFaults faults;
};

}  // namespace

// Collects the markers of a text such as "[[fault:hold]] [[fault:delay:1500]]", here the name
// "hold" and a delay of 1500 ms. The text itself is left as it is, so the stored prompt still
// contains them.
TaskFaults parse_faults(const std::string& text) {
    TaskFaults f;
    // Names are lower-case letters, digits and hyphens, and the number has at most seven digits,
    // which keeps stoi within an int. A marker outside this form is plain text.
    static const std::regex re(R"(\[\[fault:([a-z0-9-]+)(?::(\d{1,7}))?\]\])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1];
        // A "delay" without a number falls through to names, where it has no effect on the timing.
        if (name == "delay" && (*it)[2].matched) f.delay_ms = std::stoi((*it)[2]);
        else f.names.insert(name);
    }
    return f;
}

// A task passes through start_timer, start_soon, start_due and start_now, then run_task on a
// worker, then finish_soon and finish_due. Timers run on app_.ioc and drawing on app_.workers, and
// the store holds the status that decides each step. The engine keeps a reference, so the App must
// outlive it.
TaskEngine::TaskEngine(App& app) : app_(app) {}

// Turns a body into a Prepared or throws a refusal. It writes nothing to the store, which is what
// lets submit_batch prepare all its items before it creates the first. The order matters: type
// before prompt and billing, model and size before the charge.
static Prepared prepare(App& app, const std::string& endpoint, const json::object& body) {
    Prepared p;
    p.endpoint = endpoint;
    check_submit_fields(body);
    p.type = endpoint_type(endpoint, body);
    if (p.type.empty()) refuse_field("taskType", "缺少任务类型 taskType");
    if (!type_allowed(app, endpoint, p.type)) refuse(400, "未知的任务类型: " + p.type);
    p.prompt = body_prompt(body, p.type);
    if (p.prompt.size() > 200000) refuse_field("prompt", "提示词过长");
    // Outside test control the markers are not read, so a prompt that happens to contain one runs
    // as an ordinary task.
    if (app.cfg.test_control) p.faults = parse_faults(p.prompt);
    // These endpoints work on a given picture. Only the presence of image_url is checked here;
    // whether it can be read shows in first_reference.
    if (endpoint == "/tasks/submit/remove-background" || endpoint == "/tasks/submit/background-replace" ||
        endpoint == "/tasks/submit/outpaint") {
        if (jstr(body, "image_url").empty()) refuse_field("image_url", "缺少图片地址 image_url");
    }
    p.billing_type = billing_type(p.type, body);
    std::optional<ModelChoice> model;
    // model_id is tried first, then model. A JSON number in model is taken as an id, whereas a
    // string is looked up as a name even when it consists of digits.
    if (auto id = jnum(body, "model_id")) model = choose_model_by_id(app, static_cast<std::int64_t>(*id));
    if (!model)
        if (auto* m = jfind(body, "model")) {
            if (auto n = as_number(*m); n && m->is_number()) model = choose_model_by_id(app, static_cast<std::int64_t>(*n));
            else model = choose_model_by_name(app, trim(as_text(*m)));
        }
    if (model) {
        p.model_id = model->id;
        p.model = model->model_name;
        p.direct_download = model->direct_download;
    } else if (auto* m = jfind(body, "model")) {
        // No configured model was chosen: the text is kept for the record, model_id stays empty
        // and direct_download keeps its default of true.
        p.model = as_text(*m);
    }
    p.reference = first_reference(app, body);
    auto [w, h] = result_size(body, p.reference);
    // The area limit applies on top of the limit per side: 8000x5000 is exactly 40,000,000 pixels
    // and passes, while 8192x8192 keeps to the sides but has about 67 million and is refused.
    if (w < 64 || h < 64 || w > 8192 || h > 8192 || static_cast<std::int64_t>(w) * h > 40'000'000LL)
        refuse_field("width", "尺寸超出范围（每边 64-8192 像素）");
    p.width = w;
    p.height = h;
    p.resolution = jstr(body, "resolution", jstr(body, "imageSize"));
    ChargeInput ci;
    ci.task_type = p.billing_type;
    ci.model_id = p.model_id;
    // Priced by what the request names, not by w and h: a size taken from a ratio or a reference
    // does not raise the charge by itself.
    std::tie(ci.width, ci.height) = charged_size(body);
    ci.resolution = p.resolution;
    ci.count = 1;
    if (auto d = jnum(body, "duration")) ci.duration = *d;
    p.cost = compute_charge(app, ci);
    // A merged storyboard analysis also writes one storyboard per direction, billed as text generation.
    if (auto* inner = jfind(body, "params");
        inner && inner->is_object() && jstr(*inner, "analysisKind") == "image_to_video_merged_analysis") {
        // Starts as a copy, so model, resolution and duration carry over, and then gets its own
        // type and a size of 1x1. Three directionIds give a count of 3; a missing or empty list
        // still counts as 1. The sum of both charges is what the user pays and what a refund
        // returns.
        ChargeInput writing = ci;
        writing.task_type = "text_generation";
        writing.width = writing.height = 1;
        auto* ids = jfind(*inner, "directionIds");
        writing.count = std::max(1, ids && ids->is_array() ? static_cast<int>(ids->as_array().size()) : 1);
        p.cost += compute_charge(app, writing);
    }
    // Stored last, as the text run_task later parses to find the size and inputs again.
    p.params = json::serialize(strip_inline(body));
    return p;
}

// Inserts the task, charges for it and returns its id. It must run inside a transaction of the
// caller, as in submit_then and submit_batch: a refusal for lack of points throws after the row
// was inserted, and the rollback is what removes that row.
static std::int64_t insert_task(App& app, const User& user, const Prepared& p, const std::optional<std::string>& batch_id,
                                int delay, const std::string& key) {
    auto& db = *app.db;
    std::string faults;
    // Builds "fail hold " with a trailing space, which the trim below removes, so the stored list
    // has single spaces between names and none at the ends.
    for (auto& n : p.faults.names) faults += n + " ";
    db.prepare(
          "INSERT INTO tasks (user_id, task_no, task_type, billing_type, endpoint, model, model_id, prompt, params, "
          "status, created_at, direct_download, cost_points, batch_id, delay_ms, faults, idem_key) "
          "VALUES (?,?,?,?,?,?,?,?,?,'queued',?,?,?,?,?,?,?)")
        .args(user.id, std::string(""), p.type, p.billing_type, p.endpoint, p.model, p.model_id, p.prompt, p.params,
              now_ms(), p.direct_download, p.cost, batch_id, delay, trim(faults), key)
        .run();
    // Read before charge_points runs, since a further insert on the same connection would change
    // the last id.
    std::int64_t id = db.last_id();
    std::string upper;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char c : p.type) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The charge's ledger line names the task, so the task exists first; its number and the
    // charge's split are then written in one update.
    Charge charged;
    // A free task skips the charge and keeps a split of zeros, so it can be created with empty
    // pots.
    if (p.cost > 0) {
        auto c = charge_points(db, user.id, p.cost, id, p.type, p.model, p.resolution);
        if (!c) {
            Pots pots = load_pots(db, user.id);
            refuse(400, "积分不足：本次需要 " + std::to_string(p.cost) + " 珀币，当前可用 " +
                            std::to_string(pots.available()) + " 珀币");
        }
        charged = *c;
    }
    // The number is made from the type and the id, for example DRAWING-42, which keeps it unique
    // without a counter of its own.
    db.prepare("UPDATE tasks SET task_no = ?, charged_monthly = ?, charged_pack = ?, charged_balance = ? WHERE id = ?")
        .args(upper + "-" + std::to_string(id), charged.monthly, charged.pack, charged.balance, id)
        .run();
    return id;
}

// Saves the picture under the task's id, replacing an older file of that name. It is called after
// the commit, when the id is final, and before the task is scheduled, so that the run finds the
// file.
static void write_reference(App& app, std::int64_t id, const std::optional<std::string>& ref) {
    if (!ref) return;
    fs::create_directories(app.cfg.data_dir / "inputs");
    std::ofstream out(app.cfg.data_dir / "inputs" / (std::to_string(id) + ".ref"), std::ios::binary | std::ios::trunc);
    out.write(ref->data(), static_cast<std::streamsize>(ref->size()));
}

// A file that cannot be opened means "no reference", the normal case for tasks that were submitted
// without one.
static std::optional<std::string> read_reference(App& app, std::int64_t id) {
    std::ifstream in(app.cfg.data_dir / "inputs" / (std::to_string(id) + ".ref"), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A task's own delay from its marker, else -1: the service's current delay at each scheduling.
static int effective_delay(App&, const Prepared& p) { return p.faults.delay_ms ? *p.faults.delay_ms : -1; }

// Refusal and failure faults set through the control layer apply to the next submits.
static void apply_control_faults(App& app, Prepared& p, bool& drop) {
    std::string refusal;
    {
        // Held just while the shared settings are read and counted down; the refusal itself is
        // thrown after the block.
        std::lock_guard g(app.faults.mutex);
        // The empty check comes first, so the count is not touched while no refusal is set. When
        // the count reaches zero the kind is cleared as well, which ends the fault.
        if (!app.faults.submit_refusal.empty() && app.faults.take(app.faults.submit_refusal_count)) {
            refusal = app.faults.submit_refusal;
            if (app.faults.submit_refusal_count == 0) app.faults.submit_refusal.clear();
        }
        if (app.faults.take(app.faults.fail_count)) p.faults.names.insert("fail");
        if (app.faults.take(app.faults.drop_after_create)) drop = true;
    }
    // Runs after the block above, so a marker in the prompt replaces the kind from the control
    // layer. If a prompt names several, the order text, list, object lets the last one win.
    for (const char* kind : {"text", "list", "object"})
        if (p.faults.has(std::string("refuse-") + kind)) refusal = kind;
    if (!refusal.empty()) simulated_refusal(refusal);
    if (p.faults.has("drop")) drop = true;
}

// The answer to a submit of one task, also what a repeat with the same idempotency key gets.
static json::object submit_answer(std::int64_t id, std::int64_t points) {
    return json::object{{"success", true}, {"task_id", id}, {"points_consumed", points}};
}

// Carries a submit from the request to the store's writer and back. It is shared and owns copies
// of the user and the prepared data, because the request handler has returned by the time these
// are used.
struct SubmitPlan {
    User user;
    Prepared p;
    std::string key;
    int delay = -1;
    bool drop = false;
};

// The synchronous half of a submit: refusals are thrown here, before a write is queued. The faults
// of the control layer are applied after prepare because prepare fills p.faults from the prompt,
// and applying them earlier would lose them.
std::shared_ptr<SubmitPlan> TaskEngine::plan_submit(const User& user, const std::string& endpoint,
                                                    const json::object& body, const std::string& key) {
    auto plan = std::make_shared<SubmitPlan>();
    plan->user = user;
    plan->p = prepare(app_, endpoint, body);
    plan->key = key;
    apply_control_faults(app_, plan->p, plan->drop);
    plan->delay = effective_delay(app_, plan->p);
    return plan;
}

void TaskEngine::submit_then(std::shared_ptr<SubmitPlan> plan,
                             std::function<void(std::exception_ptr, const Submitted&)> done) {
    auto s = std::make_shared<Submitted>();
    s->drop = plan->drop;
    s->points = plan->p.cost;
    // Answered only once committed, so a restart finds every task a client was told of; a keyed
    // submit's answer is committed with its task, so a repeat after a crash finds that task.
    app_.db->write_then(
        [this, plan, s] {
            // Insert, charge and remembered answer form one write. When the key is already taken,
            // KeyAlreadyAnswered undoes the task and its charge together.
            s->id = insert_task(app_, plan->user, plan->p, std::nullopt, plan->delay, plan->key);
            if (!plan->key.empty()) remember_answer(*app_.db, plan->user.id, plan->key, submit_answer(s->id, plan->p.cost));
        },
        // The store's writer thread only hands the outcome on: the rest runs on a request thread.
        [this, plan, s, done = std::move(done)](std::exception_ptr error) {
            asio::post(app_.ioc, [this, plan, s, done, error] {
                if (!error) {
                    // The reference goes to disk before the timer starts; in the other order a
                    // task with no delay could run without its picture.
                    write_reference(app_, s->id, plan->p.reference);
                    schedule_new(s->id, plan->delay, plan->p.faults);
                }
                // Called on success and on failure alike. The callback has to look at the error
                // first, since after a rollback the id in *s belongs to no task.
                done(error, *s);
            });
        });
}

// For tasks that already exist, after a retry or a restart: the faults come from the stored row.
// The lock is released before the timer is made.
void TaskEngine::schedule(std::int64_t id, int delay_ms) {
    {
        auto lock = app_.db->lock();
        auto row = load_row(*app_.db, id);
        if (!row) return;
        if (has_fault(*row, "wait")) return;  // stays queued until the next start
    }
    start_timer(id, delay_ms);
}

// For tasks just created, whose faults are still in hand, which saves reading the row back.
void TaskEngine::schedule_new(std::int64_t id, int delay_ms, const TaskFaults& faults) {
    if (faults.has("wait")) return;
    start_timer(id, delay_ms);
}

// Splits the delay into time queued and time running: 3001 ms gives 1500 queued and 1501 running.
// The second part travels along as rest_ms, and run_task waits out what is left of it.
void TaskEngine::start_timer(std::int64_t id, int delay_ms) {
    // A negative delay means that the task has none of its own; the service's value is read at
    // this moment, so a change affects tasks scheduled later.
    if (delay_ms < 0) delay_ms = app_.task_delay_ms.load();
    int queued = std::max(0, delay_ms / 2);
    // The handler captures the shared timer to keep it alive; a timer destroyed before it fires
    // would cancel its own wait. The other timers of the engine follow the same pattern.
    auto timer = std::make_shared<asio::steady_timer>(app_.ioc, std::chrono::milliseconds(queued));
    timer->async_wait([this, id, timer, rest = delay_ms - queued](boost::system::error_code ec) {
        if (ec) return;
        {
            std::lock_guard g(hold_mutex_);
            // While the hold is on, a task whose queued time is over is parked here with its rest
            // instead of starting. Its status in the store remains 'queued', so it can still be
            // cancelled.
            if (hold_) {
                held_.push_back({id, rest});
                return;
            }
        }
        start_soon(id, rest);
    });
}

// Adds a task to the next joint start. due_mutex_ guards due_ and start_pending_, and the matching
// pair for finishing.
void TaskEngine::start_soon(std::int64_t id, int rest_ms) {
    std::lock_guard g(due_mutex_);
    due_.push_back({id, rest_ms});
    // A tick is already waiting, and its start_due will take this task along; a second timer would
    // find nothing left to do.
    if (start_pending_) return;
    start_pending_ = true;
    // Under a stream of submits a start is due every fraction of a millisecond; one write per
    // tick starts them together instead of each taking the store for itself.
    auto timer = std::make_shared<asio::steady_timer>(app_.ioc, kStartTick);
    timer->async_wait([this, timer](boost::system::error_code ec) {
        if (!ec) start_due();
    });
}

void TaskEngine::start_due() {
    std::vector<DueStart> due;
    {
        std::lock_guard g(due_mutex_);
        // The list is taken and the flag cleared under one lock. A task arriving later then sees
        // no pending tick and sets up its own, so none is left behind in the list.
        due.swap(due_);
        start_pending_ = false;
    }
    persist("start of " + std::to_string(due.size()) + " tasks", [this, due] { start_now(due); });
}

// Marks the due tasks as running in one write, then hands them to the workers. It may be repeated
// by persist after a failed write, which is harmless because only tasks still queued are changed.
void TaskEngine::start_now(const std::vector<DueStart>& due) {
    std::vector<std::pair<DueStart, Row>> taken;
    app_.db->write([&] {
        // Starts from an empty list, so should the closure run again it does not hand out a task
        // twice.
        taken.clear();
        auto now = now_ms();
        for (auto& d : due) {
            // Only a task still queued starts (a cancel may have ended it meanwhile).
            app_.db->prepare("UPDATE tasks SET status = 'running', started_at = ? WHERE id = ? AND status = 'queued'")
                .args(now, d.id)
                .run();
            // No row changed means that the task is no longer queued or no longer exists; it gets
            // neither a message nor a worker.
            if (app_.db->changes() == 0) continue;
            // Read after the update, so the copy given to the worker shows the new status and
            // start time.
            if (auto row = load_row(*app_.db, d.id)) taken.emplace_back(d, std::move(*row));
        }
    });
    for (auto& [d, row] : taken) {
        // Announced after the write, because publish reads the state from the store. A "hold" task
        // is announced as running too, before it is set aside.
        publish(d.id);
        if (has_fault(row, "hold")) continue;  // stays running until the next start
        // Taken before the job is queued, so time spent waiting for a free worker counts towards
        // rest_ms as well.
        auto started = std::chrono::steady_clock::now();
        asio::post(*app_.workers, [this, id = d.id, rest_ms = d.rest_ms, started, row = std::move(row)] {
            // Once the service stops, no result can be delivered (its timers no longer run): the
            // queue of drawings is dropped instead of drawn, and the next start ends these tasks.
            if (app_.ioc.stopped()) return;
            // run_task turns errors of the drawing into a failed outcome itself. What arrives here
            // comes from the steps around it, and the task is still ended and refunded rather than
            // left running.
            try {
                run_task(id, rest_ms, started, row);
            } catch (const std::exception& e) {
                app_.log("task " + std::to_string(id) + " could not finish: " + e.what());
                persist("task " + std::to_string(id), [this, id] { fail_and_refund(id, "生成失败：服务内部错误", "failed"); });
            }
        });
    }
}

// Switching the hold off affects tasks that come due from now on. Those already parked stay in
// held_ until release_held is called.
void TaskEngine::set_hold(bool on) {
    std::lock_guard g(hold_mutex_);
    hold_ = on;
}

void TaskEngine::release_held() {
    std::vector<DueStart> released;
    {
        std::lock_guard g(hold_mutex_);
        // Moved out under the lock and started after it, so hold_mutex_ is not held while
        // start_soon takes due_mutex_.
        released.swap(held_);
    }
    // A task cancelled while held is no longer queued, and start_due passes it over.
    for (auto& d : released) start_soon(d.id, d.rest_ms);
}

std::size_t TaskEngine::held_count() {
    std::lock_guard g(hold_mutex_);
    return held_.size();
}

// Runs on a worker with the row as it was at the start. It draws the result and leaves the store
// alone: the outcome goes by way of a timer to finish_soon, where a cancel made meanwhile is
// respected.
void TaskEngine::run_task(std::int64_t id, int rest_ms, std::chrono::steady_clock::time_point started, const Row& row) {
    {
        TaskInput in;
        in.id = id;
        in.task_type = row.task_type;
        in.endpoint = row.endpoint;
        in.prompt = row.prompt;
        in.model = row.model;
        auto params = parse_or(row.params, json::object());
        if (params.is_object()) in.params = params.get_object();
        in.reference = read_reference(app_, id);
        // The size is worked out again from the stored params and reference, because the row read
        // from the store does not carry it.
        auto [w, h] = result_size(in.params, in.reference);
        in.width = w;
        in.height = h;
        in.direct_download = row.direct_download;
        in.test_markers = app_.cfg.test_control;
        Outcome out;
        // The injected failure skips the drawing but still waits out the rest, so it looks like a
        // real failure from outside. The message is shared with the control layer and is read
        // under its lock.
        if (has_fault(row, "fail")) {
            out.ok = false;
            std::lock_guard g(app_.faults.mutex);
            out.error = app_.faults.fail_message.empty() ? "模拟失败：生成服务返回错误" : app_.faults.fail_message;
        } else {
            // An exception from the drawing becomes an ordinary failed outcome with its text as
            // the error, and so takes the same path to a refund.
            try {
                out = produce_result(app_, in);
            } catch (const std::exception& e) {
                out.ok = false;
                out.error = std::string("生成失败：") + e.what();
            }
        }
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        // With a rest of 1500 ms, a drawing that took 400 ms waits another 1100, and one that took
        // 2000 ms is delivered at once. The delay is therefore a minimum, not an addition to the
        // drawing time.
        auto wait = std::max<std::int64_t>(0, rest_ms - elapsed.count());
        auto timer = std::make_shared<asio::steady_timer>(app_.ioc, std::chrono::milliseconds(wait));
        // Shared, so the lists and closures it passes through copy a pointer and not the result
        // data.
        auto result = std::make_shared<Outcome>(std::move(out));
        timer->async_wait([this, id, timer, result](boost::system::error_code ec) {
            if (!ec) finish_soon(id, result);
        });
    }
}

// The counterpart of start_soon: results that come due within one tick are saved together, with a
// flag and list of their own under the same mutex.
void TaskEngine::finish_soon(std::int64_t id, std::shared_ptr<Outcome> result) {
    std::lock_guard g(due_mutex_);
    finishing_.push_back({id, std::move(result)});
    if (finish_pending_) return;
    finish_pending_ = true;
    auto timer = std::make_shared<asio::steady_timer>(app_.ioc, kStartTick);
    timer->async_wait([this, timer](boost::system::error_code ec) {
        if (!ec) finish_due();
    });
}

void TaskEngine::finish_due() {
    std::vector<DueFinish> due;
    {
        std::lock_guard g(due_mutex_);
        // As in start_due, taking the list and clearing the flag belong under one lock.
        due.swap(finishing_);
        finish_pending_ = false;
    }
    std::vector<DueFinish> failed;
    std::vector<std::pair<std::int64_t, std::pair<std::string, std::string>>> succeeded;
    for (auto& d : due) {
        // Successes can share one write. Failures are kept apart because each involves a refund
        // and gets its own transaction in fail_and_refund.
        if (!d.result->ok) failed.push_back(d);
        else succeeded.push_back({d.id, {json::serialize(d.result->paths), json::serialize(d.result->base64)}});
    }
    if (!succeeded.empty())
        persist("results of " + std::to_string(succeeded.size()) + " tasks", [this, succeeded] {
            std::vector<std::int64_t> finished;
            app_.db->write([&] {
                // Emptied first, so a repeated closure does not publish ids of an earlier attempt.
                finished.clear();
                auto now = now_ms();
                for (auto& [id, texts] : succeeded) {
                    // Only a task still running takes its result (a cancel may have ended it meanwhile).
                    app_.db->prepare(
                               "UPDATE tasks SET status = 'success', finished_at = ?, result_paths = ?, result_base64 = ?, "
                               "error_message = '' WHERE id = ? AND status = 'running'")
                        .args(now, texts.first, texts.second, id)
                        .run();
                    if (app_.db->changes() > 0) finished.push_back(id);
                }
            });
            // After the write, and just for the rows it changed: a task cancelled in the meantime
            // was already announced by the cancel.
            for (auto id : finished) publish(id);
        });
    // Each failure is persisted by itself, so one that cannot be saved is retried without holding
    // up the others.
    for (auto& d : failed)
        persist("task " + std::to_string(d.id),
                [this, id = d.id, result = d.result] { fail_and_refund(id, result->error, "failed"); });
}

// Runs write at once on the calling thread and, if it throws, tries again later until it succeeds.
// The write must therefore be repeatable; those passed here check the task's status first, so a
// second run does not start, finish or refund a task twice.
void TaskEngine::persist(const std::string& what, std::function<void()> write, int attempt) {
    try {
        write();
    } catch (const std::exception& e) {
        // The wait doubles from 100 ms to 3200 ms at the sixth try and is 5000 ms from the seventh
        // on. The shift stops at 6 so that a long series of failures cannot overflow it.
        int wait_ms = std::min(5000, 100 << std::min(attempt, 6));
        app_.log(what + " could not be saved (try " + std::to_string(attempt + 1) + ", again in " +
                 std::to_string(wait_ms) + " ms): " + e.what());
        auto timer = std::make_shared<asio::steady_timer>(app_.ioc, std::chrono::milliseconds(wait_ms));
        timer->async_wait([this, what, timer, write = std::move(write), attempt](boost::system::error_code ec) mutable {
            if (!ec) persist(what, std::move(write), attempt + 1);
        });
    }
}

// Ends a task without a result, whether failed, cancelled or interrupted. Status, refund and
// message change in one transaction, so a crash cannot leave a refunded task running or an ended
// one without its refund.
void TaskEngine::fail_and_refund(std::int64_t id, const std::string& error, const std::string& final_status) {
    {
        Tx tx(*app_.db);
        auto row = load_row(*app_.db, id);
        // Makes the call harmless on a task that has already ended: when a cancel and a failure
        // race, the first one refunds and the second leaves here without a change or a message.
        if (!row || (row->status != "running" && row->status != "queued")) return;
        std::string message = error;
        if (row->cost_points > 0 && !row->refunded) {
            // Returns the stored split to its pots, not just the total. The refunded flag is
            // tested before and set below, which keeps one charge from being returned twice.
            refund_points(*app_.db, row->user_id, row->charge, id, row->task_type,
                          "任务" + std::string(final_status == "cancelled" ? "取消" : "失败") + "退还 " +
                              std::to_string(row->cost_points) + " 珀币");
        }
        app_.db->prepare(
                   "UPDATE tasks SET status = ?, finished_at = ?, error_message = ?, "
                   "refunded = CASE WHEN cost_points > 0 THEN 1 ELSE refunded END WHERE id = ?")
            .args(final_status, now_ms(), message, id)
            .run();
        tx.commit();
    }
    // After the commit, since publish reads the row again to build the message.
    publish(id);
}

// Brings the tasks left by the last run back in order. Queued ones are scheduled again with their
// full delay; running ones are ended and refunded, because their drawing existed only in the
// memory of the old process.
void TaskEngine::recover() {
    std::vector<std::pair<std::int64_t, int>> queued;
    std::vector<std::int64_t> running;
    {
        auto lock = app_.db->lock();
        // Ids are gathered first and acted on after the block, so no task is changed while the
        // query is still stepping over the table.
        auto st = app_.db->prepare("SELECT id, status, delay_ms FROM tasks WHERE status IN ('queued', 'running')");
        while (st.step()) {
            if (st.text(1) == "queued") queued.emplace_back(st.i64(0), static_cast<int>(st.i64(2)));
            else running.push_back(st.i64(0));
        }
        // A "wait" task is held only for one run of the service.
        app_.db->prepare("UPDATE tasks SET faults = TRIM(REPLACE(' ' || faults || ' ', ' wait ', ' ')) WHERE status = 'queued'")
            .run();
    }
    for (auto id : running) {
        std::int64_t cost = 0;
        {
            auto lock = app_.db->lock();
            // The cost is read just for the wording of the message; the refund itself is decided
            // again in fail_and_refund.
            if (auto row = load_row(*app_.db, id)) cost = row->cost_points;
        }
        std::string msg = "服务重启，任务已中断";
        if (cost > 0) msg += "，已退还 " + std::to_string(cost) + " 珀币";
        fail_and_refund(id, msg, "failed");
    }
    // Has to follow the UPDATE above: schedule reads the stored faults, and a remaining "wait"
    // would leave the task queued for another run.
    for (auto [id, delay] : queued) schedule(id, delay);
    if (!running.empty() || !queued.empty())
        app_.log("recovered tasks: " + std::to_string(queued.size()) + " queued resumed, " +
                 std::to_string(running.size()) + " interrupted and refunded");
}

// Throws the same 404 for a missing task and for another user's, so ids cannot be tried out.
// Administrators pass for any owner.
void TaskEngine::check_access(const User& user, std::int64_t id) {
    auto lock = app_.db->lock();
    auto row = load_row(*app_.db, id);
    if (!row || (row->user_id != user.id && !user.is_admin)) refuse(404, kGoneText);
    // The fault lock is taken inside the store's lock here. Code that holds the fault lock must
    // not then ask for the store's lock, or the two could wait for each other.
    std::lock_guard g(app_.faults.mutex);
    if (has_fault(*row, "gone") || app_.faults.gone_tasks.count(id)) refuse(404, kGoneText);
}

void TaskEngine::cancel(const User& user, std::int64_t id) {
    check_access(user, id);
    {
        auto lock = app_.db->lock();
        auto row = load_row(*app_.db, id);
        // Gives the caller a clear refusal for a task that is over. It may also end between this
        // check and the next call; fail_and_refund then tests the status again and changes
        // nothing.
        if (row->status != "queued" && row->status != "running") refuse(400, "任务已结束，无法取消");
    }
    fail_and_refund(id, "任务已取消", "cancelled");
}

// Runs a failed or cancelled task again under its old id. Status check, charge and reset share one
// transaction, so two retries at once cannot both charge.
void TaskEngine::retry(const User& user, std::int64_t id) {
    check_access(user, id);
    int delay;
    {
        Tx tx(*app_.db);
        auto row = load_row(*app_.db, id);
        if (row->status != "failed" && row->status != "cancelled") refuse(400, "只有失败或已取消的任务可以重试");
        Charge c;
        if (row->cost_points > 0) {
            // Charges the stored cost, not a freshly computed one, and charges the task's owner
            // even when an administrator retries. A refusal for lack of points throws before the
            // commit, which leaves the task as it was.
            auto got = charge_points(*app_.db, row->user_id, row->cost_points, id, row->task_type, row->model, "");
            if (!got) {
                Pots pots = load_pots(*app_.db, row->user_id);
                refuse(400, "积分不足：本次需要 " + std::to_string(row->cost_points) + " 珀币，当前可用 " +
                                std::to_string(pots.available()) + " 珀币");
            }
            c = *got;
        }
        // The retried run keeps the id; injected failures do not repeat.
        app_.db->prepare(
                   "UPDATE tasks SET status = 'queued', started_at = NULL, finished_at = NULL, result_paths = '[]', "
                   "result_base64 = '[]', error_message = '', refunded = 0, charged_monthly = ?, charged_pack = ?, "
                   "charged_balance = ?, faults = TRIM(REPLACE(' ' || faults || ' ', ' fail ', ' ')) WHERE id = ?")
            .args(c.monthly, c.pack, c.balance, id)
            .run();
        delay = row->delay_ms;
        tx.commit();
    }
    // Both need the committed row: publish sends the state 'queued', and schedule reads the faults
    // that remain.
    publish(id);
    schedule(id, delay);
}

// An unknown id gives an empty object. Ownership is not tested here, so callers run check_access
// first, as the poll endpoint does.
json::object TaskEngine::poll_json(std::int64_t id) {
    auto lock = app_.db->lock();
    auto row = load_row(*app_.db, id);
    return row ? poll_of(*row) : json::object{};
}

// Like poll_json but with the full form; the same check has to come before it.
json::object TaskEngine::task_json(std::int64_t id) {
    auto lock = app_.db->lock();
    auto row = load_row(*app_.db, id);
    return row ? ai_task(app_, *row) : json::object{};
}

// Built afresh from the store on each call, so the first message of a channel and the later ones
// have the same shape. Empty when the task no longer exists.
std::optional<std::string> TaskEngine::channel_message(std::int64_t id) {
    auto lock = app_.db->lock();
    auto row = load_row(*app_.db, id);
    if (!row) return std::nullopt;
    // Only this task's status and result addresses: the channel carries no credential.
    json::object m{
        {"type", "task_status"},
        {"task_id", row->id},
        {"status", row->status},
        {"errorMessage", row->error_message},
        {"resultLocalPaths", parse_or(row->result_paths, json::array())},
        {"resultBase64", parse_or(row->result_base64, json::array())},
        {"directDownload", row->direct_download},
    };
    return json::serialize(m);
}

void TaskEngine::publish(std::int64_t id) {
    // The order is channel_mutex first, then the store's lock inside channel_message. Callers
    // should not hold the store's lock when they publish.
    std::lock_guard g(app_.channel_mutex);
    // A peer that subscribes later reads the state in its first message (under the same lock).
    if (app_.hub.count(task_channel_key(id)) == 0) return;
    if (auto m = channel_message(id)) app_.hub.publish(task_channel_key(id), *m);
}

// ---- channels ----

std::string task_channel_key(std::int64_t id) { return "task:" + std::to_string(id); }
// The "pay:" and "task:" prefixes keep the two kinds of channel apart in one hub, even when an
// order number equals a task id.
std::string payment_channel_key(const std::string& no) { return "pay:" + no; }

std::optional<std::string> payment_hello(App& app, const std::string& order_no, bool& known);

namespace {

// The session token of a channel request, and whether it came as the "bearer" subprotocol.
std::pair<std::string, bool> channel_token(const ChannelCredentials& who) {
    // The scheme is compared without regard to case. The length test requires at least one
    // character after "bearer ", so a bare scheme falls through to the subprotocols.
    if (who.authorization.size() > 7 && lower(who.authorization.substr(0, 7)) == "bearer ")
        return {trim(who.authorization.substr(7)), false};
    std::vector<std::string> offered;
    std::size_t i = 0;
    // The <= lets the last item, which has no comma behind it, be taken too; afterwards i is one
    // past the length and the loop ends.
    while (i <= who.protocols.size()) {
        auto j = who.protocols.find(',', i);
        if (j == std::string::npos) j = who.protocols.size();
        offered.push_back(trim(who.protocols.substr(i, j - i)));
        i = j + 1;
    }
    // The token is the item after the word: "bearer, abc" gives "abc" and true. Writing k + 1 <
    // size avoids reading past the end when "bearer" is the last item.
    for (std::size_t k = 0; k + 1 < offered.size(); ++k)
        if (offered[k] == "bearer") return {offered[k + 1], true};
    return {"", false};
}

}  // namespace

// Maps the address of a channel request to its hub key and first message. An empty return covers
// all refusals alike: wrong path, bad id, no active session and no right to the task.
std::optional<ChannelTarget> channel_target(App& app, boost::urls::url_view target, const ChannelCredentials& who) {
    std::vector<std::string> segs;
    for (auto s : target.segments()) segs.push_back(s);
    if (segs.size() == 5 && segs[0] == "api" && segs[1] == "v1" && segs[2] == "tasks" && segs[3] == "ws") {
        auto& s = segs[4];
        // Digits only, and at most 18 of them, so stoll cannot throw: a number of 18 digits fits
        // in 64 bits, while one of 19 might not.
        if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        auto id = std::stoll(s);
        // A task's states and results go to its owner (or an administrator) only; a stranger is
        // answered as for a task that does not exist.
        auto [token, as_protocol] = channel_token(who);
        auto user = app.session_user(token);
        if (!user || user->status != "active") return std::nullopt;
        bool close_now = false;
        {
            auto lock = app.db->lock();
            auto row = load_row(*app.db, id);
            if (!row || (row->user_id != user->id && !user->is_admin)) return std::nullopt;
            // Read under the lock but acted on later, through the close_now field of the target.
            close_now = has_fault(*row, "close-channel");
        }
        App* a = &app;
        // The first message is a function and not a text, so it tells the state at the time of
        // subscribing, not of the request. It captures the App by pointer because it outlives this
        // call. "bearer" is named back when the token came that way, since a browser that offers
        // subprotocols expects one to be chosen.
        return ChannelTarget{task_channel_key(id), [a, id] { return a->engine->channel_message(id).value_or(""); }, close_now,
                             as_protocol ? "bearer" : ""};
    }
    if (segs.size() == 5 && segs[0] == "api" && segs[1] == "v1" && segs[2] == "payment" && segs[3] == "ws") {
        bool known = false;
        // This call just finds out whether the order is known; its text is dropped and the
        // greeting is read again when the peer subscribes.
        payment_hello(app, segs[4], known);
        if (!known) return std::nullopt;
        App* a = &app;
        std::string no = segs[4];
        return ChannelTarget{payment_channel_key(no), [a, no] {
                                 bool k = false;
                                 return payment_hello(*a, no, k).value_or("");
                             },
                             false, ""};
    }
    return std::nullopt;
}

// ---- endpoints ----

namespace {

// Uses submit_answer, so the first answer and a remembered one are built alike; the drop flag
// affects the delivery and not the content.
Response submit_response(const Submitted& s) {
    Response r = json_response(submit_answer(s.id, s.points));
    r.drop = s.drop;
    return r;
}

// A repeat of a keyed submit gets the first answer again. The lost-answer fault applies to
// repeats too, so a client can lose several in a row; a prompt that asks to lose its answer
// loses every repeat's as well.
bool asks_to_drop(App& app, Request& q) {
    return app.cfg.test_control && q.json().is_object() && parse_faults(jstr(q.json().get_object(), "prompt")).has("drop");
}

Response repeated_answer(App& app, bool marked, const json::object& prior) {
    Response res = json_response(prior);
    std::lock_guard g(app.faults.mutex);
    // take stands first so that the control layer's count also goes down for a prompt that is
    // marked itself; the other order would skip it.
    res.drop = app.faults.take(app.faults.drop_after_create) || marked;
    return res;
}

// For callers that still have the request. The form above takes the mark as a value, for the
// submit callback, which runs after its handler has returned.
Response repeated_answer(App& app, Request& q, const json::object& prior) {
    return repeated_answer(app, asks_to_drop(app, q), prior);
}

// A submit that carries an idempotency key runs once per key: a repeat answers the first
// answer (its task, charged once). The creating write records the answer with its task; when
// two requests with one key race, the later one's write finds the key taken and is rolled back
// (task and charge), and it answers the first one's task. Refusals are not remembered, so a
// repeat may succeed.
template <class Create>
Response once_per_key(App& app, Request& q, Create create) {
    std::string key = idempotency_key_of(q);
    // Without a key there is nothing to remember, so each such request creates anew.
    if (key.empty()) return create(key);
    // The common case of a repeat, answered without preparing or charging. Two first requests may
    // both pass this point, and the catch below settles that.
    if (auto prior = remembered_answer(*app.db, q.user->id, key)) return repeated_answer(app, q, *prior);
    try {
        return create(key);
    } catch (const KeyAlreadyAnswered&) {
        // The rival's write has been committed by now, so its answer should be there; a missing
        // one is reported as an error, since creating again could charge twice.
        auto prior = remembered_answer(*app.db, q.user->id, key);
        if (!prior) throw std::runtime_error("the answer of idempotency key " + key + " could not be read");
        return repeated_answer(app, q, *prior);
    }
}

// where and tail become part of the SQL text, so they must be built from fixed pieces, with values
// passed through args. The values are bound in order: those of where first, then LIMIT and OFFSET.
std::vector<Row> rows_where(App& app, const std::string& where, const std::vector<DbValue>& args,
                            const std::string& tail) {
    auto lock = app.db->lock();
    auto st = app.db->prepare(std::string("SELECT ") + kRowColumns + " FROM tasks t JOIN users u ON u.id = t.user_id " +
                              where + " " + tail);
    int i = 1;
    for (auto& a : args) st.bind(i++, a);
    std::vector<Row> out;
    while (st.step()) out.push_back(read_row(st));
    return out;
}

// Uses the same join and where as rows_where, so the total fits the pages. It needs the arguments
// without limit and offset.
std::int64_t count_where(App& app, const std::string& where, const std::vector<DbValue>& args) {
    auto lock = app.db->lock();
    auto st = app.db->prepare("SELECT COUNT(*) FROM tasks t JOIN users u ON u.id = t.user_id " + where);
    int i = 1;
    for (auto& a : args) st.bind(i++, a);
    st.step();
    return st.i64(0);
}

// Clamps instead of refusing: with a max of 200, "0" gives 1 and "999" gives 200. Text without a
// leading number, or one too large for an int, throws in stoi and gives the fallback.
int page_arg(const Request& req, const char* name, int fallback, int max) {
    auto q = req.query(name);
    if (!q) return fallback;
    try {
        int v = std::stoi(*q);
        return std::clamp(v, 1, max);
    } catch (...) {
        return fallback;
    }
}

// Maps the words clients use to the stored ones, "completed" to 'success' and "pending" to
// 'queued'. Other words pass in lower case, which lets "cancelled" work and makes an unknown
// filter match no row.
std::string status_word(const std::string& s) {
    auto l = lower(s);
    if (l == "completed" || l == "success") return "success";
    if (l == "error" || l == "failed") return "failed";
    if (l == "processing" || l == "running") return "running";
    if (l == "pending" || l == "queued") return "queued";
    return l;
}

// A task hides either through its own marker or through the control layer's list. Lists skip it,
// as check_access answers 404 for it.
bool gone(App& app, const Row& r) {
    std::lock_guard g(app.faults.mutex);
    return has_fault(r, "gone") || app.faults.gone_tasks.count(r.id) > 0;
}

// Derives the state of a batch from its tasks on each call, so no stored counter can drift from
// them. An unknown batch and another user's give the same 404.
json::object batch_summary(App& app, const std::string& batch_id, std::int64_t user_id, bool admin) {
    auto lock = app.db->lock();
    auto b = app.db->prepare("SELECT id, name, created_at, user_id FROM batches WHERE id = ?");
    b.args(batch_id);
    if (!b.step() || (b.i64(3) != user_id && !admin)) refuse(404, "批次不存在");
    json::object out{{"batch_id", b.text(0)}, {"batch_name", b.text(1)}, {"created_at", iso_time(b.i64(2))}};
    auto st = app.db->prepare("SELECT status, COUNT(*) FROM tasks WHERE batch_id = ? GROUP BY status");
    st.args(batch_id);
    std::int64_t total = 0, done = 0, running = 0, pending = 0, failed = 0, cancelled = 0;
    while (st.step()) {
        auto s = st.text(0);
        auto n = st.i64(1);
        total += n;
        if (s == "success") done += n;
        else if (s == "running") running += n;
        else if (s == "queued") pending += n;
        else if (s == "failed") failed += n;
        else cancelled += n;
    }
    std::int64_t finished = done + failed + cancelled;
    // Of ten tasks with 4 done, 1 failed and 5 queued, 5 are finished: the batch is "running" at
    // 50 percent. Once all have ended it is "failed" if none succeeded and "completed" otherwise.
    // Queued tasks beside cancelled ones alone still count as "pending".
    std::string status = total == 0             ? "completed"
                         : finished < total    ? (running + done + failed > 0 ? "running" : "pending")
                         : done == 0           ? "failed"
                                               : "completed";
    out["status"] = status;
    out["total_count"] = total;
    out["completed_count"] = done;
    out["running_count"] = running;
    out["pending_count"] = pending;
    // Cancelled tasks are reported with the failed ones, so completed, running, pending and failed
    // sum to total_count.
    out["failed_count"] = failed + cancelled;
    // Measures what has ended, not what succeeded. An empty batch is 100, which also avoids a
    // division by zero.
    out["progress_percent"] = total ? static_cast<double>(finished) * 100.0 / static_cast<double>(total) : 100.0;
    return out;
}

}  // namespace

// One batch of tasks; every item is prepared (and checked) before any is created.
Response submit_batch(App& app, Request& q, const std::string& key) {
    auto& body = q.json();
    auto* items = jfind(body, "items");
    if (!items || !items->is_array() || items->get_array().empty()) refuse_field("items", "items 不能为空");
    auto& list = items->get_array();
    if (list.size() > kMaxBatchItems) refuse_field("items", "一次最多提交 100 个任务");
    std::vector<Prepared> prepared;
    bool drop = false;
    for (auto& it : list) {
        if (!it.is_object()) refuse_field("items", "items 的每一项必须是对象");
        // An item without a type is a drawing. The type picks the endpoint whose rules prepare
        // applies, so a batch item is checked like a single submit of its kind.
        std::string type = jstr(it, "taskType", "drawing");
        std::string endpoint = "/tasks/drawing";
        if (type == "image_to_video") endpoint = "/tasks/submit/image-to-video";
        else if (type == "tts_speech" || type == "music_generation") endpoint = "/tasks/submit/tts-speech";
        else if (type == "image_analysis") endpoint = "/prompts/image-analysis";
        json::object item = it.get_object();
        // Written into the copy because "/tasks/drawing" has no default type and prepare would
        // refuse the item.
        if (!jfind(item, "taskType")) item["taskType"] = type;
        prepared.push_back(prepare(app, endpoint, item));
        // Applied per item, so a batch of three draws on the control layer's counts up to three
        // times. drop is shared: one item that asks for it loses the answer of the whole batch. A
        // refusal of any item ends the call before a task exists.
        apply_control_faults(app, prepared.back(), drop);
    }
    std::string name = trim(jstr(body, "batch_name"));
    std::string batch_id;
    json::array ids;
    std::int64_t total = 0;
    std::vector<std::pair<std::int64_t, int>> scheduled;
    json::object answer;
    {
        // Batch, tasks, charges and remembered answer stand or fall together. If the points run
        // out at the fourth item, the first three and their charges are rolled back too.
        Tx tx(*app.db);
        // The first batch inserts 1 and later ones add 1, and the value is read back in the same
        // transaction, so two batches cannot get the same number.
        app.db->prepare("INSERT INTO id_counters (kind, next) VALUES ('batch', 1) ON CONFLICT(kind) DO UPDATE SET next = next + 1")
            .run();
        auto st = app.db->prepare("SELECT next FROM id_counters WHERE kind = 'batch'");
        st.step();
        batch_id = "batch-" + std::to_string(st.i64(0));
        if (name.empty()) name = prepared.front().type + "-" + std::to_string(now_ms());
        app.db->prepare("INSERT INTO batches (id, user_id, name, created_at) VALUES (?,?,?,?)")
            .args(batch_id, q.user->id, name, now_ms())
            .run();
        for (auto& p : prepared) {
            int delay = effective_delay(app, p);
            // Each task stores the batch's key, which lets the task list find all of them by it.
            auto id = insert_task(app, *q.user, p, batch_id, delay, key);
            ids.push_back(id);
            total += p.cost;
            scheduled.emplace_back(id, delay);
        }
        answer = json::object{{"success", true}, {"batch_id", batch_id}, {"task_ids", ids}, {"points_consumed", total}};
        if (!key.empty()) remember_answer(*app.db, q.user->id, key, answer);
        tx.commit();
    }
    // After the commit, as timers must not start for tasks that could still be rolled back.
    // scheduled and prepared are in the same order, so one index serves both.
    for (std::size_t i = 0; i < scheduled.size(); ++i) {
        write_reference(app, scheduled[i].first, prepared[i].reference);
        app.engine->schedule_new(scheduled[i].first, scheduled[i].second, prepared[i].faults);
    }
    Response res = json_response(answer);
    res.drop = drop;
    return res;
}

static void register_tasks(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";
    // Captured by reference in the handlers below, so the engine must exist before the routes are
    // registered and live as long as they do.
    auto& engine = *app.engine;

    for (const char* ep : {"/tasks/drawing", "/tasks/submit/inpaint", "/prompts/image-analysis", "/prompts/text-generation",
                           "/tasks/submit/image-to-video", "/tasks/submit/video-clone-analysis", "/tasks/submit/tts-speech",
                           "/tasks/submit/video-clone-storyboard", "/tasks/submit/video-clone-shot",
                           "/tasks/submit/remove-background", "/tasks/submit/background-replace", "/tasks/submit/outpaint"}) {
        std::string endpoint = ep;
        // All single submits share one handler; the endpoint is captured by value because the loop
        // variable is gone when a request comes.
        r.add(V::post, b + endpoint, Access::User, [&app, &engine, endpoint](Request& q) {
            auto& body = q.json();
            if (!body.is_object()) refuse(400, "请求体必须是 JSON 对象");
            std::string key = idempotency_key_of(q);
            // Answers a plain repeat before anything is prepared. A race with a request that is
            // still being written is settled in the callback below.
            if (!key.empty())
                if (auto prior = remembered_answer(*app.db, q.user->id, key)) return repeated_answer(app, q, *prior);
            // Refusals leave from here as exceptions, before the answer is deferred.
            auto plan = engine.plan_submit(*q.user, endpoint, body.get_object(), key);
            Response res;
            res.later = std::make_shared<Later>();
            // The answer is sent later, after the commit, so the handler can return without
            // waiting for the store. What the callback needs from the request is copied now, the
            // drop mark and the path included, because q is not available then.
            res.later->start = [&app, &engine, plan, key, user_id = q.user->id, marked = asks_to_drop(app, q),
                                path = q.path](Reply reply) {
                engine.submit_then(plan, [&app, key, user_id, marked, path, reply](std::exception_ptr error,
                                                                                 const Submitted& s) {
                    if (!error) return reply(submit_response(s));
                    try {
                        // Rethrown to find out its type. A lost race is turned into a repeat's
                        // answer; other errors keep error unchanged and go to failure_response
                        // below.
                        std::rethrow_exception(error);
                    } catch (const KeyAlreadyAnswered&) {
                        // Another request with this key was committed first: its answer is this one's.
                        auto prior = remembered_answer(*app.db, user_id, key);
                        if (prior) return reply(repeated_answer(app, marked, *prior));
                        error = std::make_exception_ptr(
                            std::runtime_error("the answer of idempotency key " + key + " could not be read"));
                    } catch (...) {
                    }
                    reply(app.failure_response(error, http::verb::post, path));
                });
            };
            return res;
        });
    }

    r.add(V::post, b + "/tasks/submit/batch", Access::User, [&app](Request& q) {
        return once_per_key(app, q, [&](const std::string& key) { return submit_batch(app, q, key); });
    });

    r.add(V::post, b + "/tasks/batch-poll", Access::User, [&app](Request& q) {
        auto* ids = jfind(q.json(), "ids");
        std::vector<std::int64_t> wanted;
        // Whole numbers are accepted in any JSON form, 12.0 included; strings and fractions are
        // skipped without an error.
        if (ids && ids->is_array())
            for (auto& v : ids->get_array())
                if (v.is_int64() || v.is_uint64()) wanted.push_back(v.to_number<std::int64_t>());
                else if (v.is_double() && v.get_double() == std::floor(v.get_double()))
                    wanted.push_back(static_cast<std::int64_t>(v.get_double()));
        if (wanted.size() > kMaxPollIds) refuse_field("ids", "一次最多查询 500 个任务，请分批查询");
        json::array results;
        bool slow = false;
        if (!wanted.empty()) {
            // One placeholder per id, "?,?,?" for three, so the ids travel as bound values and not
            // as SQL text.
            std::string in = "?";
            for (std::size_t i = 1; i < wanted.size(); ++i) in += ",?";
            std::vector<DbValue> args;
            for (auto id : wanted) args.emplace_back(id);
            std::string where = "WHERE t.id IN (" + in + ")";
            // Ids of other users are filtered out without notice and are just absent from the
            // results, as unknown ones are.
            if (!q.user->is_admin) {
                where += " AND t.user_id = ?";
                args.emplace_back(q.user->id);
            }
            for (auto& row : rows_where(app, where, args, "ORDER BY t.id")) {
                // Noted before the gone check, so a task hidden from the results still slows the
                // answer.
                if (has_fault(row, "slow-poll")) slow = true;
                if (gone(app, row)) continue;
                results.push_back(poll_of(row));
            }
        }
        json::object out{{"success", true}, {"results", results}};
        {
            auto lock = app.db->lock();
            // The points figures come along with each poll, even one without ids, so a client can
            // refresh its balance in the same call.
            put_account_figures(out, load_pots(*app.db, q.user->id));
        }
        Response res = json_response(out);
        std::lock_guard g(app.faults.mutex);
        if (slow) res.delay_ms = kSlowPollMs;
        // Set last, so a delay from the control layer replaces the slow-poll one. The count is
        // used up only while a delay is configured.
        if (app.faults.batch_poll_delay_ms > 0 && app.faults.take(app.faults.batch_poll_delay_count))
            res.delay_ms = app.faults.batch_poll_delay_ms;
        return res;
    });

    r.add(V::post, b + "/tasks/{id}/poll", Access::User, [&app](Request& q) {
        auto id = q.param_id("id");
        // Goes first because poll_json does not look at the owner.
        app.engine->check_access(*q.user, id);
        return json_response(app.engine->poll_json(id));
    });

    r.add(V::get, b + "/tasks/{id}", Access::User, [&app](Request& q) {
        auto id = q.param_id("id");
        app.engine->check_access(*q.user, id);
        return json_response(json::object{{"success", true}, {"task", app.engine->task_json(id)}});
    });

    r.add(V::get, b + "/tasks/list", Access::User, [&app](Request& q) {
        int page = page_arg(q, "page", 1, 100000);
        int size = page_arg(q, "page_size", 50, 200);
        std::string where = "WHERE t.user_id = ?";
        std::vector<DbValue> args{q.user->id};
        if (auto s = q.query("status_filter"); s && !s->empty()) {
            where += " AND t.status = ?";
            args.emplace_back(status_word(*s));
        }
        if (auto s = q.query("task_type"); s && !s->empty()) {
            where += " AND t.task_type = ?";
            args.emplace_back(*s);
        }
        // Copied before limit and offset are added, because count_where has no placeholders for
        // those two.
        auto all = args;
        args.emplace_back(static_cast<std::int64_t>(size));
        // Pages count from 1: page 3 of 50 skips 100 rows. With page at most 100000 and size at
        // most 200 the product stays within an int.
        args.emplace_back(static_cast<std::int64_t>((page - 1) * size));
        auto rows = rows_where(app, where, args, "ORDER BY t.id DESC LIMIT ? OFFSET ?");
        // Tasks of the given idempotency keys come along wherever they are in the list, so a
        // client can find a submit whose answer it lost.
        if (auto keys = q.query("idempotency_keys"); keys && !keys->empty()) {
            std::vector<DbValue> kargs{q.user->id};
            std::string in;
            std::size_t start = 0;
            // kargs starts with the user, so the loop stops once 100 keys are in. Empty pieces
            // between commas are skipped and do not count.
            while (start <= keys->size() && kargs.size() <= 100) {
                auto end = keys->find(',', start);
                auto k = trim(keys->substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (!k.empty()) {
                    in += in.empty() ? "?" : ",?";
                    kargs.emplace_back(k);
                }
                if (end == std::string::npos) break;
                start = end + 1;
            }
            if (!in.empty()) {
                // Rows already on the page are not added twice. Those found by key come on top, so
                // the answer may hold more rows than page_size, and the sort puts them back into
                // newest-first order.
                std::set<std::int64_t> have;
                for (auto& r : rows) have.insert(r.id);
                for (auto& r : rows_where(app, "WHERE t.user_id = ? AND t.idem_key IN (" + in + ")", kargs, "ORDER BY t.id DESC"))
                    if (!have.count(r.id)) rows.push_back(r);
                std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id > b.id; });
            }
        }
        json::array tasks;
        for (auto& row : rows)
            if (!gone(app, row)) tasks.push_back(ai_task(app, row));
        auto total = count_where(app, where, all);
        return json_response(json::object{{"success", true}, {"tasks", tasks}, {"data", tasks}, {"total", total},
                                          {"page", page}, {"page_size", size}});
    });

    r.add(V::get, b + "/tasks/admin/recent", Access::Admin, [&app](Request& q) {
        int limit = page_arg(q, "limit", 20, 500);
        json::array tasks;
        for (auto& row : rows_where(app, "", {static_cast<std::int64_t>(limit)}, "ORDER BY t.id DESC LIMIT ?"))
            tasks.push_back(ai_task(app, row));
        return json_response(json::object{{"success", true}, {"tasks", tasks}});
    });

    r.add(V::get, b + "/tasks/records", Access::User, [&app](Request& q) {
        int page = page_arg(q, "page", 1, 100000);
        int size = page_arg(q, "page_size", 50, 200);
        // Always true, so the conditions below can all be appended with AND, also for an
        // administrator without any filter.
        std::string where = "WHERE 1 = 1";
        std::vector<DbValue> args;
        if (!q.user->is_admin) {
            // Ordinary users see their own records, whatever user_id says.
            where += " AND t.user_id = ?";
            args.emplace_back(q.user->id);
        } else if (auto u = q.query("user_id"); u && !u->empty() && u->find_first_not_of("0123456789") == std::string::npos) {
            where += " AND t.user_id = ?";
            args.emplace_back(static_cast<std::int64_t>(std::stoll(*u)));
        }
        if (auto s = q.query("status_filter"); s && !s->empty()) {
            auto w = status_word(*s);
            // Here "running" includes queued tasks, unlike in the task list, where the two are
            // separate filters.
            if (w == "running") where += " AND t.status IN ('running', 'queued')";
            else {
                where += " AND t.status = ?";
                args.emplace_back(w);
            }
        }
        if (auto s = q.query("task_name"); s && !s->empty()) {
            where += " AND (t.task_type = ? OR t.task_type LIKE ?)";
            // An exact type or the beginning of one: "video_clone" finds video_clone_analysis and
            // video_clone_shot alike.
            args.emplace_back(*s);
            args.emplace_back(*s + "%");
        }
        auto all = args;
        args.emplace_back(static_cast<std::int64_t>(size));
        args.emplace_back(static_cast<std::int64_t>((page - 1) * size));
        json::array records;
        for (auto& row : rows_where(app, where, args, "ORDER BY t.id DESC LIMIT ? OFFSET ?"))
            records.push_back(task_record(app, row));
        auto total = count_where(app, where, all);
        return json_response(json::object{{"success", true}, {"records", records}, {"groups", json::array()},
                                          {"total", total}, {"page", page}, {"pageSize", size}, {"page_size", size}});
    });

    r.add(V::get, b + "/tasks/batch/list", Access::User, [&app](Request& q) {
        int page = page_arg(q, "page", 1, 100000);
        int size = page_arg(q, "page_size", 20, 200);
        // The ids are collected first and the lock released, as batch_summary takes it again for
        // each batch. In the query, rowid settles the order of batches created in the same
        // millisecond.
        std::vector<std::string> ids;
        {
            auto lock = app.db->lock();
            auto st = app.db->prepare("SELECT id FROM batches WHERE user_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?");
            st.args(q.user->id, size, (page - 1) * size);
            while (st.step()) ids.push_back(st.text(0));
        }
        json::array batches;
        for (auto& id : ids) batches.push_back(batch_summary(app, id, q.user->id, q.user->is_admin));
        return json_response(json::object{{"success", true}, {"batches", batches}});
    });

    r.add(V::get, b + "/tasks/batch/{batchId}/status", Access::User, [&app](Request& q) {
        auto s = batch_summary(app, q.param("batchId"), q.user->id, q.user->is_admin);
        s["success"] = true;
        return json_response(s);
    });

    r.add(V::get, b + "/tasks/batch/{batchId}/tasks", Access::User, [&app](Request& q) {
        // Called for its check alone: it throws the 404 for a missing or foreign batch, since the
        // query below does not filter by user.
        batch_summary(app, q.param("batchId"), q.user->id, q.user->is_admin);
        json::array tasks;
        for (auto& row : rows_where(app, "WHERE t.batch_id = ?", {q.param("batchId")}, "ORDER BY t.id")) {
            auto t = ai_task(app, row);
            // Copied out before "resultUrl" is added, because inserting a key may move the
            // object's elements and leave a reference into it dangling.
            json::value first = t["result"];
            t["resultUrl"] = std::move(first);
            tasks.push_back(t);
        }
        return json_response(json::object{{"success", true}, {"tasks", tasks}});
    });

    r.add(V::post, b + "/tasks/{id}/cancel", Access::User, [&app](Request& q) {
        app.engine->cancel(*q.user, q.param_id("id"));
        return ok_response("任务已取消");
    });

    r.add(V::post, b + "/tasks/{id}/retry", Access::User, [&app](Request& q) {
        auto id = q.param_id("id");
        app.engine->retry(*q.user, id);
        return json_response(json::object{{"success", true}, {"message", "任务已重新提交"}, {"task_id", id}});
    });

    r.add(V::post, b + "/tasks/cancel-pending", Access::User, [&app](Request& q) {
        // Gathered before the first cancel, so no query is open on the table while the cancels
        // change it. Each goes through cancel and is refunded and published like a single one.
        std::vector<std::int64_t> ids;
        {
            auto lock = app.db->lock();
            auto st = app.db->prepare("SELECT id FROM tasks WHERE user_id = ? AND status IN ('queued', 'running')");
            st.args(q.user->id);
            while (st.step()) ids.push_back(st.i64(0));
        }
        for (auto id : ids) app.engine->cancel(*q.user, id);
        return json_response(json::object{{"success", true}, {"message", "已取消 " + std::to_string(ids.size()) + " 个任务"},
                                          {"cancelled", ids.size()}});
    });

    r.add(V::post, b + "/tasks/admin/cleanup-all", Access::Admin, [&app](Request&) {
        std::int64_t n = 0;
        {
            Tx tx(*app.db);
            // Counted before the deletes, for the answer. Tasks still on a timer or a worker find
            // no row afterwards, so their later writes change nothing. The batch counter is left
            // alone, which keeps old batch ids from being given out again.
            auto st = app.db->prepare("SELECT COUNT(*) FROM tasks");
            st.step();
            n = st.i64(0);
            app.db->prepare("DELETE FROM ledger WHERE task_id IS NOT NULL").run();
            app.db->prepare("DELETE FROM tasks").run();
            app.db->prepare("DELETE FROM batches").run();
            tx.commit();
        }
        // With an error_code remove_all does not throw: the rows are already gone by then, so
        // leftover reference files do not turn the answer into a failure.
        std::error_code ec;
        fs::remove_all(app.cfg.data_dir / "inputs", ec);
        return json_response(json::object{{"success", true}, {"message", "已清理 " + std::to_string(n) + " 个任务"},
                                          {"deleted", n}});
    });
}

// Ties the name "tasks" to register_tasks; nothing else here refers to that function, so without
// this object its endpoints would not be set up.
static const RouteGroup routes("tasks", register_tasks);

}  // namespace cloud
