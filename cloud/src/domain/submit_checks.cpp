// The checks, price and record of a submit, before the engine takes the task.
#include "domain/tasks.hpp"
#include "domain/tasks_internal.hpp"

#include <fstream>
#include <regex>

#include "domain/idempotency.hpp"
#include "domain/resources.hpp"
#include "http/channels.hpp"
#include "results/render.hpp"
#include "results/results.hpp"
#include "service/app.hpp"
#include "service/route_groups.hpp"

namespace cloud {

// Turns the JSON body of a submit into a checked, priced Prepared and stores that as a queued
// task. prepare leads: it refuses bad fields, settles type, prompt, model, reference picture and
// size, then works out the charge. insert_task writes the row and takes the points, which belong
// in one database write. The reference bytes travel apart from the row, in a file named by the
// task id, since strip_inline cuts long data URLs out of the stored body. When the task runs,
// result_size is applied again to that stored body and file.
json::value strip_inline(const json::value& v, int depth) {
    // Values at a depth above 16 become null in the copy, which bounds the recursion however far
    // the body nests.
    if (depth > 16) return nullptr;
    if (v.is_string()) {
        auto s = v.get_string();
        // A data URL of 5000 characters becomes "[inline data, 5000 characters]"; one of 256 or
        // fewer stays whole, as does an ordinary address of any length.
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
    // Candidates are gathered first, then tried in the same order. One that read_own_image gives
    // nothing for is passed over, so a later entry may still serve.
    std::vector<std::string> candidates;
    auto add = [&](const json::value* v) {
        if (v && v->is_string()) candidates.emplace_back(v->get_string());
    };
    add(jfind(body, "image_url"));
    if (auto* refs = jfind(body, "reference_images"); refs && refs->is_array())
        for (auto& r : refs->get_array()) {
            // An entry is either the address itself or an object holding it under url; add ignores
            // a url that is missing or not text.
            if (r.is_string()) candidates.emplace_back(r.get_string());
            else add(jfind(r, "url"));
        }
    for (const char* key : {"images", "image_data_urls"})
        if (auto* list = jfind(body, key); list && list->is_array())
            for (auto& x : list->get_array()) add(&x);
    add(jfind(body, "image_base64"));
    for (auto& c : candidates)
        if (auto bytes = app.read_own_image(c)) return bytes;
    return std::nullopt;
}

// One aspect ratio with its sizes, indexed by the tier result_size derives: 0 small, 1 middle, 2
// large. A null means the ratio has no size of that tier; the middle one must be present, as it is
// the fallback.
struct SizeRow {
    const char* ratio;
    const char* sizes[3];
};
// Each size text has to parse with parse_wxh, because result_size dereferences the answer without
// a test.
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

// Reads "1024x768", "1024 * 768" or "1024×768". Five digits a side at most keep std::stoi within
// int; a zero passes here and meets the range check in prepare. The × stands outside the brackets
// because it takes two bytes in UTF-8, which a character class would match one at a time.
std::optional<std::pair<int, int>> parse_wxh(const std::string& s) {
    static const std::regex re(R"(^\s*(\d{1,5})\s*(?:[xX*]|×)\s*(\d{1,5})\s*$)");
    std::smatch m;
    if (!std::regex_match(s, m, re)) return std::nullopt;
    return std::pair{std::stoi(m[1]), std::stoi(m[2])};
}

// Goes from the most exact statement to the vaguest: positive width and height, a "WxH" size, a
// listed ratio with its tier, the reference's shape, a plain square. run_task repeats the choice,
// so a change here also alters tasks already queued.
std::pair<int, int> result_size(const json::object& body, const std::optional<std::string>& reference) {
    auto w = jnum(body, "width"), h = jnum(body, "height");
    if (w && h && *w > 0 && *h > 0) return {static_cast<int>(*w), static_cast<int>(*h)};
    if (auto s = parse_wxh(jstr(body, "size"))) return *s;
    std::string ratio = jstr(body, "aspect_ratio", jstr(body, "aspectRatio"));
    std::string res = lower(jstr(body, "imageSize", jstr(body, "resolution")));
    // A missing or unknown word takes the middle tier. "16:9" with "4K" is lowered to "4k", tier
    // 2, and gives 3840x2160; without a word it gives 2048x1152.
    int tier = res == "1k" || res == "small" ? 0 : res == "4k" || res == "large" ? 2 : 1;
    for (auto& row : kRatioSizes)
        if (ratio == row.ratio) {
            // "1:3" at "4k" finds a null in the third place and falls back to 1280x3840.
            const char* s = row.sizes[tier] ? row.sizes[tier] : row.sizes[1];
            return *parse_wxh(s);
        }
    if (reference)
        if (auto wh = probe_image(*reference)) {
            // "auto": the reference's own shape, the longer edge at most 2048.
            double scale = std::min(1.0, 2048.0 / std::max(wh->first, wh->second));
            // A 4096x3072 reference has scale 0.5 and gives 2048x1536; a small one keeps its size,
            // as the scale stops at 1. The floor matters for thin pictures: 4096x100 would come to
            // 50 high and gets 64, the least prepare accepts.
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
    return {1024, 1024};
}

// Fields a submit must carry in their own shape: refused with 422 naming the field, before
// anything is created or charged.
void check_submit_fields(const json::object& body) {
    if (body.empty()) refuse_field("body", "请求体不能为空");
    for (const char* key : {"width", "height"}) {
        auto* v = jfind(body, key);
        // An explicit null counts as absent.
        if (!v || v->is_null()) continue;
        // 512 and 512.0 pass; 0, -1 and 512.5 do not. Text such as "512" matches no branch, leaves
        // ok false and is refused as well.
        bool ok = false;
        if (v->is_int64()) ok = v->get_int64() > 0;
        else if (v->is_uint64()) ok = v->get_uint64() > 0;
        else if (v->is_double()) ok = v->get_double() > 0 && v->get_double() == std::floor(v->get_double());
        if (!ok) refuse_field(key, std::string(key) + " 必须是正整数");
    }
    if (auto* v = jfind(body, "prompt"); v && !v->is_null() && !v->is_string()) refuse_field("prompt", "prompt 必须是文本");
}

// The first non-empty text wins, ending with the nested params object. For an inpaint task
// mask_prompt outranks prompt; for other types it is the second choice. An empty result is passed
// on, not refused.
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
    std::string given = trim(jstr(body, "taskType", jstr(body, "task_type")));
    // This endpoint serves many types: the body must say which.
    if (endpoint == "/tasks/drawing") return given;
    // From here on some endpoints fix the type and ignore the one in the body, while others use it
    // and have a default for when it is empty.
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
    // Other endpoints take the body's word; prepare refuses an empty one.
    return given;
}

bool type_allowed(App& app, const std::string& endpoint, const std::string& type) {
    static const std::set<std::string> extra = {"text_generation", "remove_bg", "background_replace"};
    // These types pass before the lookup of known types and the endpoint limits, so neither
    // applies to them.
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

// A blank or identical billing_task_id yields the task's own type. A drawing may ask for
// "outpaint" and is then priced as that; a drawing asking for "music_generation" is refused, and
// so is any other name for a type without an entry in the map.
std::string billing_type(const std::string& type, const json::object& body) {
    std::string asked = trim(jstr(body, "billing_task_id"));
    if (asked.empty() || asked == type) return type;
    auto it = kBillingVariants.find(type);
    if (it == kBillingVariants.end() || !it->second.count(asked))
        refuse_field("billing_task_id", "计费类型 " + asked + " 与任务类型 " + type + " 不符");
    return asked;
}

// The order counts: prompt and billing type depend on the settled type, and the size may depend on
// the reference. Each step relies on the refusals above it having left the function.
Prepared prepare(App& app, const std::string& endpoint, const json::object& body) {
    Prepared p;
    p.endpoint = endpoint;
    check_submit_fields(body);
    p.type = endpoint_type(endpoint, body);
    if (p.type.empty()) refuse_field("taskType", "缺少任务类型 taskType");
    if (!type_allowed(app, endpoint, p.type)) refuse(400, "未知的任务类型: " + p.type);
    p.prompt = body_prompt(body, p.type);
    if (p.prompt.size() > 200000) refuse_field("prompt", "提示词过长");
    // Fault markers in a prompt take effect only under test_control; otherwise the prompt is plain
    // text.
    if (app.cfg.test_control) p.faults = parse_faults(p.prompt);
    if (endpoint == "/tasks/submit/remove-background" || endpoint == "/tasks/submit/background-replace" ||
        endpoint == "/tasks/submit/outpaint") {
        if (jstr(body, "image_url").empty()) refuse_field("image_url", "缺少图片地址 image_url");
    }
    p.billing_type = billing_type(p.type, body);
    std::optional<ModelChoice> model;
    // A model_id that resolves wins; the model field is tried when the id is missing or finds
    // nothing.
    if (auto id = jnum(body, "model_id")) model = choose_model_by_id(app, static_cast<std::int64_t>(*id));
    if (!model)
        if (auto* m = jfind(body, "model")) {
            // A JSON number is looked up as an id and anything else as a name, so 3 is an id and
            // "3" a name.
            if (auto n = as_number(*m); n && m->is_number()) model = choose_model_by_id(app, static_cast<std::int64_t>(*n));
            else model = choose_model_by_name(app, trim(as_text(*m)));
        }
    if (model) {
        p.model_id = model->id;
        p.model = model->model_name;
        p.direct_download = model->direct_download;
    } else if (auto* m = jfind(body, "model")) {
        // No model was found: the caller's text is still recorded, without a model id from a
        // lookup.
        p.model = as_text(*m);
    }
    p.reference = first_reference(app, body);
    auto [w, h] = result_size(body, p.reference);
    // The sides are tested before the area. 8192x4882 is 39,993,344 pixels and passes; 8192x8192
    // has valid sides but 67,108,864 pixels and is refused.
    if (w < 64 || h < 64 || w > 8192 || h > 8192 || static_cast<std::int64_t>(w) * h > 40'000'000LL)
        refuse_field("width", "尺寸超出范围（每边 64-8192 像素）");
    p.width = w;
    p.height = h;
    p.resolution = jstr(body, "resolution", jstr(body, "imageSize"));
    ChargeInput ci;
    ci.task_type = p.billing_type;
    ci.model_id = p.model_id;
    // Pricing gets the size the request names, not the w and h above, so a size derived from a
    // ratio or a reference does not enter here.
    std::tie(ci.width, ci.height) = charged_size(body);
    ci.resolution = p.resolution;
    ci.count = 1;
    if (auto d = jnum(body, "duration")) ci.duration = *d;
    p.cost = compute_charge(app, ci);
    // A merged storyboard analysis also writes one storyboard per direction, billed as text generation.
    if (auto* inner = jfind(body, "params");
        inner && inner->is_object() && jstr(*inner, "analysisKind") == "image_to_video_merged_analysis") {
        // The copy keeps model, resolution and duration; type, size and count are replaced. Three
        // directionIds give a count of 3, a missing or empty list gives 1, and the result is added
        // to the analysis charge.
        ChargeInput writing = ci;
        writing.task_type = "text_generation";
        writing.width = writing.height = 1;
        auto* ids = jfind(*inner, "directionIds");
        writing.count = std::max(1, ids && ids->is_array() ? static_cast<int>(ids->as_array().size()) : 1);
        p.cost += compute_charge(app, writing);
    }
    // Stripped so that the row does not carry pictures; the reference itself is kept in
    // p.reference.
    p.params = json::serialize(strip_inline(body));
    return p;
}

// Must run inside a database write of the caller, because the row, the charge and the second
// update belong together.
std::int64_t insert_task(App& app, const User& user, const Prepared& p, const std::optional<std::string>& batch_id,
                                int delay, const std::string& key) {
    auto& db = *app.db;
    // Names are joined by blanks, as in "fail hold". The engine later removes one by matching it
    // between blanks.
    std::string faults;
    for (auto& n : p.faults.names) faults += n + " ";
    db.prepare(
          "INSERT INTO tasks (user_id, task_no, task_type, billing_type, endpoint, model, model_id, prompt, params, "
          "status, created_at, direct_download, cost_points, batch_id, delay_ms, faults, idem_key) "
          "VALUES (?,?,?,?,?,?,?,?,?,'queued',?,?,?,?,?,?,?)")
        .args(user.id, std::string(""), p.type, p.billing_type, p.endpoint, p.model, p.model_id, p.prompt, p.params,
              now_ms(), p.direct_download, p.cost, batch_id, delay, trim(faults), key)
        .run();
    // Read before charge_points runs, since a further insert could change the last id.
    std::int64_t id = db.last_id();
    std::string upper;
    // A "drawing" with id 7 becomes "DRAWING-7". std::toupper is undefined for negative values,
    // hence the unsigned char.
    for (char c : p.type) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The charge's ledger line names the task, so the task exists first; its number and the
    // charge's split are then written in one update.
    Charge charged;
    if (p.cost > 0) {
        auto c = charge_points(db, user.id, p.cost, id, p.type, p.model, p.resolution);
        // The row is already inserted at this point, so the refusal has to abort the surrounding
        // write; otherwise an unpaid task would stay queued.
        if (!c) {
            Pots pots = load_pots(db, user.id);
            refuse(400, "积分不足：本次需要 " + std::to_string(p.cost) + " 珀币，当前可用 " +
                            std::to_string(pots.available()) + " 珀币");
        }
        charged = *c;
    }
    db.prepare("UPDATE tasks SET task_no = ?, charged_monthly = ?, charged_pack = ?, charged_balance = ? WHERE id = ?")
        .args(upper + "-" + std::to_string(id), charged.monthly, charged.pack, charged.balance, id)
        .run();
    return id;
}

void write_reference(App& app, std::int64_t id, const std::optional<std::string>& ref) {
    if (!ref) return;
    fs::create_directories(app.cfg.data_dir / "inputs");
    // Truncation replaces whatever an earlier file of the same id held.
    std::ofstream out(app.cfg.data_dir / "inputs" / (std::to_string(id) + ".ref"), std::ios::binary | std::ios::trunc);
    out.write(ref->data(), static_cast<std::streamsize>(ref->size()));
}

// A missing file reads as no reference, which is also the normal case for a task submitted without
// one.
std::optional<std::string> read_reference(App& app, std::int64_t id) {
    std::ifstream in(app.cfg.data_dir / "inputs" / (std::to_string(id) + ".ref"), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A task's own delay from its marker, else -1: the service's current delay at each scheduling.
int effective_delay(App&, const Prepared& p) { return p.faults.delay_ms ? *p.faults.delay_ms : -1; }


// The answer to a submit of one task, also what a repeat with the same idempotency key gets.
json::object submit_answer(std::int64_t id, std::int64_t points) {
    return json::object{{"success", true}, {"task_id", id}, {"points_consumed", points}};
}
}  // namespace cloud
