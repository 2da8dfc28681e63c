// The charge of a task: the same steps as the client's estimate.
#include "domain/charge.hpp"
#include "domain/resources.hpp"
#include "domain/resources_internal.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "service/app.hpp"
#include "domain/model_sizes.hpp"
#include "domain/points.hpp"
#include "service/route_groups.hpp"

namespace cloud {

namespace {

// Turns the configured names into the ones models are matched by: "LLM" becomes "language" and
// "image" becomes "drawing". Other names pass in lower case, and a missing one stays empty.
std::string kind_of(const json::object& cfg) {
    auto k = lower(jstr(cfg, "primary_model_type"));
    if (k == "llm") return "language";
    if (k == "image") return "drawing";
    return k;
}

// The picture task types share the price rule of "drawing"; other types are billed under their own
// name.
std::string billing_alias(const std::string& t) {
    if (t == "text2img" || t == "img2img" || t == "upscaler") return "drawing";
    return t;
}

// Accepts either spelling of the field, the snake_case one first. Zero, negative and non-finite
// values count as no multiplier, which leads the callers to a cost of 0.
std::optional<double> multiplier(const json::object& cfg) {
    auto n = jnum(cfg, "level_multiplier");
    if (!n) n = jnum(cfg, "levelMultiplier");
    if (!n || !std::isfinite(*n) || *n <= 0) return std::nullopt;
    return n;
}

// A stored 0 is kept as a real price; the fallback stands in when no number can be read.
double cost_value(const json::object& m, const char* key, double fallback) {
    auto n = jnum(m, key);
    return n ? *n : fallback;
}

std::int64_t formula(double base, double per_k, int nk, double m, double units) {
    return static_cast<std::int64_t>(std::floor((base + per_k * (std::max(1, nk) - 1)) * m * std::max(1.0, units)));
}

}  // namespace

std::int64_t estimated_points(const std::vector<json::object>& cfgs, const ChargeModels& models, double llm_per_call,
                              const std::string& t, std::optional<std::int64_t> model_id, const ChargeInput& in) {
    if (cfgs.empty()) return 0;
    const json::object* cfg = nullptr;
    // The loop runs to the end, so the last record wins if two share a task_id.
    for (auto& c : cfgs)
        if (jstr(c, "task_id") == t) cfg = &c;
    if (!cfg) return 0;
    const json::object* model = model_id ? models.by_id(*model_id) : nullptr;
    // A missing or unknown model falls back to the video default for video tasks, then to the
    // drawing default. If there is none, the built-in costs below apply.
    if (!model && t == "video") model = models.default_of("video");
    if (!model) model = models.default_of("drawing");
    auto m = multiplier(*cfg);
    if (!m) return 0;
    double units = std::max(1, in.count);
    int nk = 0;
    auto res = lower(trim(in.resolution));
    if (res == "1k" || res == "1") nk = 1;
    else if (res == "2k" || res == "2") nk = 2;
    else if (res == "4k" || res == "4") nk = 4;
    else {
        // Without a named resolution the longer side decides, an absent side counting as 1024:
        // 1024x1536 is 1K, 1080x1920 is 2K and 3840x2160 is 4K.
        int l = std::max(in.width > 0 ? in.width : 1024, in.height > 0 ? in.height : 1024);
        nk = l < 1920 ? 1 : l < 3840 ? 2 : 4;
    }
    static const json::object empty;
    const json::object& mo = model ? *model : empty;
    std::string mode = jstr(mo, "billing_mode", "param");
    if (mode.empty()) mode = "param";
    // Flat modes ignore resolution, so the per-K part is dropped; count and, for video, duration
    // still multiply the price.
    bool flat = mode == "per_call" || mode == "per_task";
    if (flat) nk = 1;
    double base = cost_value(mo, "base_cost", 10);
    double per_k = flat ? 0 : cost_value(mo, "per_k_cost", 5);
    std::string kind = kind_of(*cfg);
    // Video is charged by seconds times count: two clips of 5 seconds make 10 units. A negative
    // duration becomes 0, which formula then raises to one unit.
    double time_units = kind == "video" ? std::max(0.0, in.duration) * units : units;
    std::int64_t primary = formula(base, per_k, nk, *m, time_units);
    std::int64_t surcharge = 0;
    // A task of another kind running on a language model pays this on top of the primary part, by
    // count alone, without resolution or duration.
    if (kind != "language" && model && caller_kind_model_type(*model) == "language")
        surcharge = formula(cost_value(mo, "base_cost", llm_per_call), 0, 1, *m, units);
    auto total = primary + surcharge;
    return total > 0 ? total : 0;
}

// Task types and models as the charge reads them (with their ids, models in display order): built
// once per configuration change, since every submit prices itself.
struct ChargeTables {
    std::vector<json::object> cfgs;
    ChargeModels models;
};

// Looks in the cache without the lock, then again under it, since another thread may have stored
// the tables meanwhile. The build itself runs outside this lock.
static std::shared_ptr<const ChargeTables> charge_tables(App& app) {
    if (auto hit = app.db->cached("charge-tables")) return std::static_pointer_cast<const ChargeTables>(hit);
    std::uint64_t generation;
    {
        auto lock = app.db->lock();
        if (auto hit = app.db->cached("charge-tables")) return std::static_pointer_cast<const ChargeTables>(hit);
        // Read under the same lock as the second look, before any record is loaded, so a later
        // change can be noticed.
        generation = app.db->generation();
    }
    auto t = std::make_shared<ChargeTables>();
    // Held for the whole loop: a configuration change may drop the cached records meanwhile, and a
    // range over `*shared_records(...)` would not keep them alive.
    auto task_types = shared_records(*app.db, "task_types");
    for (auto& [id, r] : *task_types) {
        json::object c = r;
        c["id"] = id;
        t->cfgs.push_back(std::move(c));
    }
    for (auto& [id, m] : sorted_models(app)) {
        json::object v = m;
        v["id"] = id;
        t->models.all.push_back(std::move(v));
    }
    auto lock = app.db->lock();
    // If the configuration changed during the build, the tables serve this call but are not
    // cached, so old prices do not outlive the change.
    if (app.db->generation() == generation) app.db->keep("charge-tables", t);
    return t;
}

std::int64_t compute_charge(App& app, const ChargeInput& in) {
    auto tables = charge_tables(app);
    return compute_charge(tables->cfgs, tables->models, llm_points_per_call(app), in);
}

// Two records can take part: the aliased type sets the kind and the language model, while the
// task's own type sets the multiplier. So img2img takes its models from "drawing" but its level
// from its own record.
std::int64_t compute_charge(const std::vector<json::object>& cfgs, const ChargeModels& models, double per_call,
                            const ChargeInput& in) {
    const std::string& t = in.task_type;
    std::string b = billing_alias(t);
    const json::object* cfg_b = nullptr;
    for (auto& c : cfgs)
        if (jstr(c, "task_id") == b) cfg_b = &c;
    // Without a price rule the service cannot say what a task costs, and it does not run it for free.
    if (!cfg_b) refuse(400, "任务类型 " + b + " 未配置计费规则，暂不能提交");
    std::string kind = kind_of(*cfg_b);
    const json::object *primary = nullptr, *llm = nullptr;
    auto llm_id = jnum(*cfg_b, "llm_model_id");
    if (kind == "language") {
        // A language task is charged on the model it runs on: the one the request names first.
        if (in.model_id) primary = models.by_id(*in.model_id);
        else if (llm_id) primary = models.by_id(static_cast<std::int64_t>(*llm_id));
        else primary = models.default_or_first("language");
        if (!primary) return 0;
    } else {
        // A configured language model that is not in the table makes the charge 0; one of another
        // kind is ignored and adds no surcharge.
        if (llm_id) {
            auto* lm = models.by_id(static_cast<std::int64_t>(*llm_id));
            if (!lm) return 0;
            if (caller_kind_model_type(*lm) == "language") llm = lm;
        }
        if (in.model_id) {
            primary = models.by_id(*in.model_id);
            if (!primary && !models.all.empty()) return 0;
        } else if (!kind.empty()) {
            primary = models.default_or_first(kind);
        }
        if (!primary && !llm) return 0;
    }
    // Reached without a primary only when a language model was found above, so the drawing default
    // supplies the other part.
    if (!primary) primary = models.default_or_first("drawing");
    std::int64_t primary_cost = 0;
    if (primary) primary_cost = estimated_points(cfgs, models, per_call, t, jint(*primary, "id"), in);
    std::int64_t llm_cost = 0;
    // The language part depends on count but not on resolution or duration, and is rounded down
    // apart from the primary part: base 3, multiplier 1.5 and count 3 give 13.
    if (llm) {
        const json::object* own = nullptr;
        for (auto& c : cfgs)
            if (jstr(c, "task_id") == t) own = &c;
        if (own)
            if (auto m = multiplier(*own))
                llm_cost = static_cast<std::int64_t>(
                    std::floor(cost_value(*llm, "base_cost", per_call) * *m * std::max(1, in.count)));
    }
    auto total = primary_cost + llm_cost;
    return total > 0 ? total : 0;
}
}  // namespace cloud
