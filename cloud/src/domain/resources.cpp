// The generic configuration resource layer and the configuration endpoints built on it.
#include "domain/resources.hpp"
#include "domain/model_sizes.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "service/app.hpp"
#include "domain/points.hpp"
#include "service/route_groups.hpp"

namespace cloud {

namespace {

// Text that fails to parse, or that holds something other than an object, reads as an empty
// record, so one bad row in records_of does not stop the whole kind from loading. The object is
// moved out of the local value, which saves a deep copy.
json::object parse_object(const std::string& text) {
    boost::system::error_code ec;
    auto v = json::parse(text, ec);
    if (ec || !v.is_object()) return {};
    return std::move(v.get_object());
}

// Shows the first and last four characters: "abcdefghijkl" becomes "abcd****ijkl". A key of eight
// characters or fewer would be shown whole that way, so it becomes plain "****". Both results
// contain "****", which is what placeholder_secret looks for when a client sends the masked text
// back.
std::string mask_key(const std::string& k) {
    if (k.size() <= 8) return "****";
    return k.substr(0, 4) + "****" + k.substr(k.size() - 4);
}

// Tells a real secret from one that a form merely echoed: empty text, or text with the mask of
// mask_key or a bullet in it. split_secrets drops such values, so a real secret containing "****"
// or a bullet cannot be stored.
bool placeholder_secret(const std::string& v) {
    return v.empty() || v.find("****") != std::string::npos || v.find("•") != std::string::npos;
}

// The value is trimmed before the test, so a field of spaces is refused like a missing one. The
// text itself is stored untrimmed.
void require_text(const json::object& r, const char* field, const char* msg) {
    if (trim(jstr(r, field)).empty()) refuse_field(field, msg);
}

// Fills a key only where the record lacks it, so a value the caller sent is kept and still goes
// through the checks that follow in the normalise functions.
template <typename T>
void default_to(json::object& r, const char* key, T v) {
    if (!jfind(r, key)) r[key] = v;
}

// Takes each camelCase key under its snake_case name; a snake_case key already given wins.
void snake_keys(json::object& r, std::initializer_list<std::pair<const char*, const char*>> names) {
    // With {"baseCost": 3, "base_cost": 7} the record ends as {"base_cost": 7}: the camelCase key
    // is erased in either case, so one setting is not stored under two names.
    for (auto [camel, snake] : names) {
        if (auto* v = jfind(r, camel)) {
            if (!jfind(r, snake)) {
                // The value is copied out first because v points into r, and inserting the new key
                // may move the elements of the object.
                json::value copy = *v;
                r[snake] = std::move(copy);
            }
            r.erase(camel);
        }
    }
}

// An absent key passes, since a patch carries just the fields it changes; the create branches fill
// in their defaults before calling this. The comparison is on the text form and is case-sensitive.
void one_of(const json::object& r, const char* key, std::initializer_list<const char*> values) {
    auto* v = jfind(r, key);
    if (!v) return;
    std::string s = as_text(*v);
    for (auto* x : values)
        if (s == x) return;
    refuse_field(key, std::string("无效的取值: ") + s);
}

// Reads either spelling of the key, so it works on stored records and on the views of
// model_public_view. The older words are folded together here, "image" into "drawing" and "llm"
// into "language", because normalise_model accepts and stores both forms. Comparing the raw
// model_type elsewhere would miss such models.
std::string caller_kind_model_type(const json::object& m) {
    auto t = lower(jstr(m, "model_type", jstr(m, "modelType")));
    if (t == "image") return "drawing";
    if (t == "llm") return "language";
    return t;
}

// Accepts both shapes a capability list may have: plain names, and objects with a "capability"
// key. ["text2img", {"capability": "inpainting"}] gives ["text2img", "inpainting"]. A missing or
// non-list field gives an empty list.
json::array capability_names(const json::object& m) {
    json::array out;
    if (auto* caps = jfind(m, "capabilities"); caps && caps->is_array())
        for (auto& c : caps->get_array()) {
            if (c.is_string()) out.push_back(c);
            else if (auto* n = jfind(c, "capability")) out.push_back(*n);
        }
    return out;
}

// ---- kinds ----

void normalise_model(json::object& r, bool creating) {
    // Flattens the nested "billing" object, which model_public_view hands out, so a client can
    // send a view back. This runs before snake_keys: billing.mode is then already stored as
    // billing_mode and wins over a camelCase billingMode in the same body.
    if (auto* b = jfind(r, "billing"); b && b->is_object()) {
        // A copy, because the loop below inserts into r while b still points into it.
        auto bo = b->get_object();
        if (auto* v = jfind(bo, "mode")) r["billing_mode"] = *v;
        for (const char* k : {"base_cost", "per_k_cost", "premium_multiplier"})
            if (auto* v = jfind(bo, k)) r[k] = *v;
        r.erase("billing");
    }
    snake_keys(r, {{"modelName", "model_name"}, {"displayName", "display_name"}, {"brandAlias", "brand_alias"},
                   {"modelType", "model_type"}, {"isDefault", "is_default"}, {"isActive", "is_active"},
                   {"sortOrder", "sort_order"}, {"billingMode", "billing_mode"}, {"baseCost", "base_cost"},
                   {"perKCost", "per_k_cost"}, {"iconType", "icon_type"}, {"paramDefinitions", "param_definitions"}});
    // Defaults belong to a create alone. In a patch they would overwrite stored settings the
    // caller did not mention, since update_record merges whatever is left in the object.
    if (creating) {
        require_text(r, "model_name", "模型名称 model_name 不能为空");
        default_to(r, "display_name", jstr(r, "model_name"));
        default_to(r, "model_type", "drawing");
        default_to(r, "capabilities", json::array());
        default_to(r, "is_default", false);
        default_to(r, "is_active", true);
        default_to(r, "is_verified", false);
        default_to(r, "sort_order", 99);
        default_to(r, "visibility_mode", "public");
        // These billing defaults (param, 10, 5, 1) are repeated as fallbacks in model_public_view,
        // and the first three also in estimated_points. Change them together, or the displayed
        // price and the charge drift apart.
        default_to(r, "billing_mode", "param");
        default_to(r, "base_cost", 10);
        default_to(r, "per_k_cost", 5);
        default_to(r, "premium_multiplier", 1);
        default_to(r, "direct_download", true);
        default_to(r, "param_definitions", json::array());
        default_to(r, "request_mapping", json::object());
        default_to(r, "response_mapping", json::object());
    }
    // Runs after the defaults and for patches too, so whatever value is about to be stored has
    // been checked. "image" and "llm" are stored as given and folded when read, by
    // caller_kind_model_type.
    one_of(r, "model_type", {"drawing", "image", "video", "language", "audio", "llm"});
    one_of(r, "billing_mode", {"param", "per_call", "per_task"});
    one_of(r, "visibility_mode", {"public", "verified", "private", "internal", "hidden", ""});
    for (const char* k : {"base_cost", "per_k_cost", "premium_multiplier"})
        if (auto* v = jfind(r, k)) {
            auto n = as_number(*v);
            if (!n || *n < 0) refuse_field(k, "必须是不小于 0 的数字");
            // Stores the parsed number in place of what was sent, so the pricing code reads a
            // number from the record.
            r[k] = *n;
        }
}

// The administrator's view: the public one plus the request details listed here. The key and
// headers cannot slip in, because split_secrets has taken them out of the record before it was
// stored.
json::object present_model(App&, const json::object& r, std::int64_t id, bool) {
    json::object v = model_public_view(r, id);
    for (const char* k : {"api_method", "group_key", "description", "example_payload", "example_response"})
        if (auto* x = jfind(r, k)) v[k] = *x;
    return v;
}

void normalise_task_type(json::object& r, bool creating) {
    snake_keys(r, {{"taskId", "task_id"}, {"taskName", "task_name"}, {"primaryModelType", "primary_model_type"},
                   {"levelMultiplier", "level_multiplier"}, {"llmModelId", "llm_model_id"}, {"lockModel", "lock_model"},
                   {"billingRuleId", "billing_rule_id"}, {"isActive", "is_active"}});
    if (creating) {
        require_text(r, "task_id", "任务类型 task_id 不能为空");
        default_to(r, "task_name", jstr(r, "task_id"));
        default_to(r, "description", "");
        default_to(r, "primary_model_type", "drawing");
        default_to(r, "is_active", true);
        default_to(r, "lock_model", false);
        // Unlike default_to, this also replaces a blank multiplier, which a cleared form field
        // would send and which the number check below would refuse.
        if (!jfind(r, "level_multiplier") || trim(as_text(r["level_multiplier"])).empty()) r["level_multiplier"] = 1;
    }
    one_of(r, "primary_model_type", {"drawing", "video", "language", "audio", "llm", "image"});
    if (auto* v = jfind(r, "level_multiplier")) {
        auto n = as_number(*v);
        // Zero is accepted here, but multiplier() treats it as no multiplier and estimated_points
        // then answers 0. Setting 0 is therefore the way to make a task type cost nothing.
        if (!n || *n < 0 || *n > 100) refuse_field("level_multiplier", "倍率必须在 0 到 100 之间");
        // Keeps three decimals: 1.23456 becomes 1234.56, rounds to 1235 and is stored as 1.235.
        r["level_multiplier"] = std::round(*n * 1000) / 1000;
    }
    if (auto* v = jfind(r, "llm_model_id")) {
        auto n = as_number(*v);
        // Anything that is not a number clears the link to the model instead of refusing the
        // request; compute_charge then sees no llm_model_id.
        if (!n) r["llm_model_id"] = nullptr;
        else r["llm_model_id"] = static_cast<std::int64_t>(*n);
    }
}

// Keeps the stored snake_case fields and adds camelCase twins, so clients of either spelling can
// read the answer. A missing field appears as null under its camelCase name, except the two flags,
// which get a plain true or false.
json::object present_task_type(App&, const json::object& r, std::int64_t id, bool) {
    json::object v = r;
    v["id"] = id;
    // Copies first: inserting into the object may move its elements.
    auto copy = [&](const char* key) {
        auto* x = jfind(v, key);
        return x ? json::value(*x) : json::value(nullptr);
    };
    json::value task_id = copy("task_id"), name = copy("task_name"), kind = copy("primary_model_type"),
                mult = copy("level_multiplier"), llm = copy("llm_model_id");
    v["taskId"] = task_id;
    v["taskName"] = name;
    v["primaryModelType"] = kind;
    v["levelMultiplier"] = mult;
    v["llmModelId"] = llm;
    v["lockModel"] = jbool(v, "lock_model");
    v["isActive"] = jbool(v, "is_active", true);
    return v;
}

void normalise_api_key(json::object& r, bool creating) {
    // A patch has no checks of its own here: a blank or masked keyValue in it is dropped later by
    // split_secrets, which leaves the stored key as it was.
    if (creating) {
        require_text(r, "name", "名称不能为空");
        require_text(r, "keyValue", "密钥不能为空");
        default_to(r, "groupId", "default");
        default_to(r, "isActive", true);
    }
}

// The key is not part of the record, so it is read and unsealed separately for each view, lists
// included. Just the single-record route passes full as true; lists and the answers to create and
// update carry the masked form.
json::object present_api_key(App& app, const json::object& r, std::int64_t id, bool full) {
    json::object v{{"id", id},
                   {"name", jstr(r, "name")},
                   {"groupId", jstr(r, "groupId", "default")},
                   {"isActive", jbool(r, "isActive", true)},
                   {"createdAt", jstr(r, "createdAt")}};
    std::string key;
    // If there is no sealed value, or it cannot be opened, key stays empty. The masked view then
    // shows "****", the same as for a very short key.
    if (auto s = record_secrets(app, "api_keys", id)) key = jstr(*s, "keyValue");
    v["keyValue"] = full ? key : mask_key(key);
    v["masked"] = !full;
    return v;
}

void normalise_entry(json::object& r, bool creating) {
    // The entry key doubles as the name when none is given. An update passes through unchanged, so
    // the uniqueness of entry_key is left to check_unique.
    if (creating) {
        require_text(r, "entry_key", "入口标识 entry_key 不能为空");
        default_to(r, "entry_name", jstr(r, "entry_key"));
        default_to(r, "entry_location", "sidebar");
        default_to(r, "is_open_to_users", true);
        default_to(r, "allow_user_select", false);
        default_to(r, "model_type", "drawing");
        default_to(r, "capability", "");
        default_to(r, "is_active", true);
    }
}

void normalise_announcement(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "title", "标题不能为空");
        default_to(r, "content", "");
        default_to(r, "type", "public");
        default_to(r, "level", "info");
        default_to(r, "active", true);
    }
    if (auto* t = jfind(r, "title")) {
        std::string s = as_text(*t);
        std::size_t n = 0;
        // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are
        // skipped. "标题" is six bytes and counts as 2, so a title of 100 Chinese characters fits.
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        if (n > 100) refuse_field("title", "标题不能超过100个字符");
    }
    one_of(r, "type", {"public", "admin_alert"});
    one_of(r, "level", {"info", "warning", "error"});
}

// Builds a plan code from the letters and digits of the name: "Pro  Plan_2" gives "pro-plan-2".
// Separators at the start are dropped and a run of them yields one hyphen.
std::string code_from_name(const std::string& name) {
    std::string code;
    for (unsigned char c : name) {
        if (std::isalnum(c)) code += static_cast<char>(std::tolower(c));
        else if (c == ' ' || c == '_' || c == '-') code += code.empty() || code.back() == '-' ? "" : "-";
    }
    // A name without ASCII letters or digits, such as one wholly in Chinese, leaves nothing to
    // use, so a random code is made. An empty code would fail the pattern check in normalise_plan.
    if (code.empty()) code = "plan-" + random_hex(3);
    return code;
}

void normalise_plan(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "name", "套餐名称不能为空");
        // Must come before the pattern check below, which then covers generated codes as well: a
        // name that yields more than 64 characters is refused under "code".
        if (trim(jstr(r, "code")).empty()) r["code"] = code_from_name(jstr(r, "name"));
        default_to(r, "planType", "monthly");
        default_to(r, "payType", "both");
        default_to(r, "monthlyPrice", "0");
        default_to(r, "includedPoints", 0);
        default_to(r, "description", "");
        default_to(r, "sortOrder", 99);
        default_to(r, "isActive", true);
    }
    if (auto* c = jfind(r, "code")) {
        // Static, so the pattern is compiled on first use and not for each plan that is saved.
        static const std::regex re("^[a-z0-9_-]{1,64}$");
        if (!std::regex_match(as_text(*c), re)) refuse_field("code", "套餐编码只能包含小写字母、数字、下划线和连字符");
    }
    one_of(r, "planType", {"monthly", "yearly", "topup", "resource_pack", "enterprise"});
    one_of(r, "payType", {"wechat", "alipay", "both"});
    if (auto* b = jfind(r, "badge"); b && as_text(*b).size() > 80) refuse_field("badge", "角标不能超过20个字符");
}

// The presenter for kinds that need no reshaping: the stored record plus its id, which lives in
// its own column and not in the JSON.
json::object present_plain(App&, const json::object& r, std::int64_t id, bool) {
    json::object v = r;
    v["id"] = id;
    return v;
}

void normalise_prompt_function(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "functionKey", "功能标识不能为空");
        // The key doubles as the display name when none is given. The key itself is among the
        // fixed fields of this kind, so update_record refuses to change it later.
        default_to(r, "functionName", jstr(r, "functionKey"));
        default_to(r, "description", "");
        default_to(r, "scope", "user");
        default_to(r, "entryLocation", "");
        default_to(r, "allowUserSelect", true);
        default_to(r, "allowUserCustom", false);
        default_to(r, "isActive", true);
        default_to(r, "sortOrder", 99);
    }
}

void normalise_prompt_template(json::object& r, bool creating) {
    if (creating) {
        // A template is tied to its function by this number; user_templates, set-default and the
        // template count all match on it. The list filter for templates also relies on its being
        // there.
        if (!jnum(r, "functionId")) refuse_field("functionId", "缺少所属功能 functionId");
        require_text(r, "name", "模板名称不能为空");
        // Gives a template without a key a random one, so that render-by-key has something to find
        // it by.
        if (trim(jstr(r, "templateKey")).empty()) r["templateKey"] = "tpl-" + random_hex(4);
        default_to(r, "description", "");
        default_to(r, "systemPrompt", "");
        default_to(r, "userPromptTemplate", "");
        default_to(r, "negativePrompt", "");
        default_to(r, "sortOrder", 99);
        default_to(r, "isDefault", false);
        default_to(r, "isActive", true);
        default_to(r, "version", 1);
    }
}

void normalise_billing_rules(json::object& r, bool creating) {
    // Accepts the rules bare or wrapped as {"rules": {...}}, the shape the GET route answers with.
    // In the wrapped case, anything beside "rules" is dropped.
    if (auto* inner = jfind(r, "rules"); inner && inner->is_object()) {
        // Copied before the assignment, because inner lives inside the object that is about to be
        // replaced.
        json::object flat = inner->get_object();
        r = std::move(flat);
    }
    if (creating) {
        // The same 5 is the fallback in llm_points_per_call, used when there is no record or no
        // such number in it.
        default_to(r, "llm_points_per_call", 5);
        default_to(r, "resolution_tiers", json::array());
        default_to(r, "formulas", json::object());
    }
    if (auto* v = jfind(r, "llm_points_per_call")) {
        auto n = as_number(*v);
        if (!n || *n < 0) refuse_field("llm_points_per_call", "必须是不小于 0 的数字");
        r["llm_points_per_call"] = *n;
    }
}

void normalise_preset(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "name", "预设名称不能为空");
        for (const char* k : {"copyStructure", "layout", "colorScheme", "lighting", "forbiddenElements", "specs",
                              "promptTemplate", "negativePrompt"})
            default_to(r, k, "");
        default_to(r, "width", 1024);
        default_to(r, "height", 1024);
        default_to(r, "enabled", true);
    }
    // Ownership is not the caller's to set, so both keys are removed on create and on update
    // alike. The kind's on_create hook, or seed_system_records, stamps them after this function
    // has run; running it again after the stamp would wipe them.
    r.erase("isSystem");
    r.erase("ownerId");
    for (const char* k : {"width", "height"})
        if (auto* v = jfind(r, k)) {
            auto n = as_number(*v);
            // Both sides are limited to 256 to 4096 inclusive; a fraction is then cut off, so
            // 800.9 is stored as 800.
            if (!n || *n < 256 || *n > 4096) refuse(400, "宽高必须在 256 到 4096 之间");
            r[k] = static_cast<std::int64_t>(*n);
        }
}

void normalise_run(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "name", "运行名称不能为空");
        default_to(r, "trigger_source", "manual");
        default_to(r, "project_id", nullptr);
        default_to(r, "context", json::object());
        json::array steps;
        // A run begins with the same three steps in this order, each pending. Steps, status and
        // tasks are assigned outright, so whatever a caller sent for them at creation is replaced.
        for (auto [key, name] : {std::pair{"plan", "规划"}, {"generate", "生成"}, {"review", "检查"}})
            steps.push_back(json::object{{"stepKey", key}, {"stepName", name}, {"status", "PENDING"}});
        r["steps"] = steps;
        r["status"] = "PENDING";
        r["tasks"] = json::array();
    }
    // Drops ownership fields sent by the caller; the stamp hook of the kind sets them afterwards.
    r.erase("isSystem");
    r.erase("ownerId");
    one_of(r, "status", {"PENDING", "RUNNING", "SUCCESS", "FAILED", "CANCELLED"});
}

void normalise_workflow(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "name", "工作流名称不能为空");
        // The status here is a default, not a fixed start as in normalise_run: a caller may create
        // a workflow in another of the states listed below.
        default_to(r, "status", "DRAFT");
        default_to(r, "nodes", json::array());
        default_to(r, "progress", 0);
        default_to(r, "currentNodeId", nullptr);
        default_to(r, "errorMessage", "");
    }
    r.erase("isSystem");
    r.erase("ownerId");
    one_of(r, "status", {"DRAFT", "RUNNING", "PAUSED", "COMPLETED", "FAILED", "CANCELLED"});
}

void normalise_workflow_template(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "name", "模板名称不能为空");
        default_to(r, "description", "");
        default_to(r, "category", "custom");
        default_to(r, "tags", json::array());
        default_to(r, "nodes", json::array());
        default_to(r, "edges", json::array());
        default_to(r, "usageCount", 0);
    }
    r.erase("isSystem");  // only seeds are system templates
    r.erase("ownerId");
    // A patch is checked too, but an absent key passes. Clients can thus rely on these three being
    // lists whenever they are present.
    for (const char* k : {"nodes", "edges", "tags"})
        if (auto* v = jfind(r, k); v && !v->is_array()) refuse_field(k, std::string(k) + " 必须是列表");
}

// The table that the routes, the record functions and the seeds are driven by. It is built once,
// on first use, and not changed afterwards. That matters because resource_kind hands out
// references into it and the route handlers keep them.
const std::vector<ResourceKind>& kinds() {
    static const std::vector<ResourceKind> all = [] {
        // The initialisers are positional: name, base path, list key, item key, unique field,
        // secret fields, fixed fields, update verb, first id, normalise, present. An empty unique
        // field switches check_unique off for that kind.
        std::vector<ResourceKind> v;
        // The first id of 2000 keeps models made by administrators clear of the built-in ones,
        // which carry ids from 1001 to 1029.
        v.push_back({"models", "/api/v1/admin/models", "items", "model", "model_name", {"api_key", "api_headers"}, {},
                     http::verb::patch, 2000, normalise_model, present_model});
        // The built-in task types have ids up to 3012, so those created later start at 5000.
        v.push_back({"task_types", "/api/v1/admin/task-types", "items", "task_type", "task_id", {}, {}, http::verb::patch,
                     5000, normalise_task_type, present_task_type});
        // The key value is listed as secret, so split_secrets moves it to the sealed column and
        // the cached records do not contain it.
        v.push_back({"api_keys", "/api/v1/admin/api-keys", "keys", "key", "name", {"keyValue"}, {}, http::verb::patch, 1,
                     normalise_api_key, present_api_key});
        v.push_back({"function_entries", "/api/v1/admin/function-entries", "items", "entry", "entry_key", {}, {},
                     http::verb::put, 1, normalise_entry, present_plain});
        v.push_back({"announcements", "/api/v1/admin/announcements", "items", "announcement", "", {}, {}, http::verb::put,
                     1, normalise_announcement, present_plain});
        // The code identifies a plan when the defaults are seeded again, so it is both unique and
        // fixed once created.
        v.push_back({"plans", "/api/v1/admin/subscription-plans", "items", "plan", "code", {}, {"code"},
                     http::verb::patch, 1, normalise_plan, present_plain});
        v.push_back({"prompt_functions", "/api/v1/admin/prompt-templates/functions", "items", "data", "functionKey", {},
                     {"functionKey"}, http::verb::patch, 1, normalise_prompt_function, present_plain});
        v.push_back({"prompt_templates", "/api/v1/admin/prompt-templates/templates", "items", "data", "", {},
                     {"templateKey"}, http::verb::patch, 1, normalise_prompt_template, present_plain});
        // A single record (id 1): the rules the estimate reads besides models and task types.
        v.push_back({"billing_rules", "/api/v1/admin/billing-rules", "rules", "rules", "", {}, {}, http::verb::patch, 1,
                     normalise_billing_rules, present_plain});
        ResourceKind wt{"workflow_templates", "/api/v1/templates", "items", "template", "", {}, {}, http::verb::put, 1,
                        normalise_workflow_template, present_plain};
        // Open to signed-in users rather than administrators, so the hooks below carry the
        // ownership rules that the access level alone does not express.
        wt.access = Access::User;
        // The list route then answers a plain JSON array instead of an object with "success",
        // "total" and the items.
        wt.bare_list = true;
        // Called after normalisation, which erases these two fields. The owner comes from the
        // session and not from the body.
        wt.on_create = [](const Request& q, json::object& r) {
            r["isSystem"] = false;
            r["ownerId"] = q.user->id;
        };
        wt.write_guard = [](const Request& q, const json::object& r) {
            // Tested before the administrator exception, so system templates are read-only for
            // administrators as well.
            if (jbool(r, "isSystem")) refuse(403, "系统模板不可修改");
            if (!q.user->is_admin && jint(r, "ownerId") != q.user->id) refuse(403, "只能修改自己创建的模板");
        };
        // A seller's own templates are not shown to other sellers: they read the system ones only.
        wt.read_guard = [](const Request& q, const json::object& r) {
            if (!own_or_system(q, r)) refuse(404, "模板不存在");
        };
        v.push_back(std::move(wt));

        // For the other owned kinds a foreign record is reported as missing (404), whereas
        // workflow templates answer 403. System records are refused for administrators too.
        auto owner_guard = [](const Request& q, const json::object& r) {
            if (jbool(r, "isSystem")) refuse(403, "系统记录不可修改");
            if (!q.user->is_admin && jint(r, "ownerId") != q.user->id) refuse(404, "记录不存在");
        };
        // System records can be read by any signed-in user; another user's record answers 404, the
        // same as an id that does not exist.
        auto owner_read = [](const Request& q, const json::object& r) {
            if (!jbool(r, "isSystem") && !q.user->is_admin && jint(r, "ownerId") != q.user->id) refuse(404, "记录不存在");
        };
        auto stamp = [](const Request& q, json::object& r) {
            r["isSystem"] = false;
            r["ownerId"] = q.user->id;
        };
        // Records a user owns: system records are readable by all, the rest only by their owner or an admin.
        auto add_owned = [&](ResourceKind k) {
            k.access = Access::User;
            k.write_guard = owner_guard;
            k.read_guard = owner_read;
            k.on_create = stamp;
            v.push_back(std::move(k));
        };
        add_owned({"presets", "/api/v1/presets", "presets", "preset", "", {}, {}, http::verb::put, 1, normalise_preset,
                   present_plain});
        add_owned({"automation_runs", "/api/v1/automation/runs", "runs", "run", "", {}, {}, http::verb::put, 1,
                   normalise_run, present_plain});
        ResourceKind flows{"workflows", "/api/v1/workflows", "items", "workflow", "", {}, {}, http::verb::put, 1,
                           normalise_workflow, present_plain};
        flows.bare_list = true;
        add_owned(std::move(flows));
        return v;
    }();
    return all;
}

}  // namespace

// The reference stays valid for the life of the program, since it points into the static table. An
// unknown name is a mistake in the calling code and not bad input, hence the logic_error instead
// of a refusal; call it with names from kinds().
const ResourceKind& resource_kind(const std::string& name) {
    for (auto& k : kinds())
        if (k.name == name) return k;
    throw std::logic_error("unknown resource kind " + name);
}

using Records = std::vector<std::pair<std::int64_t, json::object>>;

// The prefix keeps these entries apart from others in the same cache, such as "charge-tables". The
// stored pointer is cast back without a type check, so one key must hold one type.
static std::string cache_key(const std::string& kind) { return "resources:" + kind; }

// Every submit reads models, task types and billing rules; they are parsed once per change, not
// per request. The caller holds the store lock.
static std::shared_ptr<const Records> records_of(Db& db, const std::string& kind) {
    auto key = cache_key(kind);
    // Looked up again even though shared_records has just missed: another request may have loaded
    // the kind while this one waited for the lock.
    if (auto hit = db.cached(key)) return std::static_pointer_cast<const Records>(hit);
    // The order by id is relied on elsewhere: lookups by name return the lowest matching id, and
    // sorted_models keeps it among models of equal rank.
    auto st = db.prepare("SELECT id, data FROM resources WHERE kind = ? ORDER BY id");
    st.args(kind);
    auto out = std::make_shared<Records>();
    while (st.step()) out->emplace_back(st.i64(0), parse_object(st.text(1)));
    // From here on the vector is shared between requests, which is why callers get it as const.
    // Whoever wants to change a record has to copy it first.
    db.keep(key, out);
    return out;
}

// A cached copy is taken without the store lock, which a commit holds; only a miss reads the
// rows under it. Any copy is made outside it, so concurrent requests do not queue behind one
// another's copies.
static std::shared_ptr<const Records> shared_records(Db& db, const std::string& kind) {
    if (auto hit = db.cached(cache_key(kind))) return std::static_pointer_cast<const Records>(hit);
    auto lock = db.lock();
    return records_of(db, kind);
}

// Returns a full copy, so a caller can update or delete records while looping over the result. For
// a pure look-up, shared_records avoids copying the kind.
std::vector<std::pair<std::int64_t, json::object>> list_records(Db& db, const std::string& kind) {
    return *shared_records(db, kind);
}

// Finds the record by walking the kind's cached list and returns a copy without the id, since the
// id is not part of the stored JSON. Callers that answer with the record add it themselves.
std::optional<json::object> get_record(Db& db, const std::string& kind, std::int64_t id) {
    auto records = shared_records(db, kind);
    for (auto& [rid, r] : *records)
        if (rid == id) return r;
    return std::nullopt;
}

// Secrets are read straight from their column and do not pass through the record cache. No row, no
// sealed value and a value that cannot be opened all give nullopt, so callers cannot tell these
// cases apart.
std::optional<json::object> record_secrets(App& app, const std::string& kind, std::int64_t id) {
    std::string sealed;
    {
        // The inner scope ends the lock before unsealing, so other requests do not wait for the
        // decryption.
        auto lock = app.db->lock();
        auto st = app.db->prepare("SELECT secret FROM resources WHERE kind = ? AND id = ?");
        st.args(kind, id);
        if (!st.step() || st.is_null(0)) return std::nullopt;
        sealed = st.text(0);
    }
    auto plain = app.unseal(sealed);
    if (!plain) return std::nullopt;
    return parse_object(*plain);
}

// Moves secret fields out of the record into the sealed column's object.
static void split_secrets(const ResourceKind& kind, json::object& record, json::object& secrets) {
    // Must run before the record is serialised: a field left in it would be written to the data
    // column in the clear and shown by present_plain.
    for (auto& f : kind.secret_fields) {
        auto it = record.find(f);
        if (it == record.end()) continue;
        // Copied before the erase, which destroys the element the iterator points to. The field
        // leaves the record in every case, even when its value is then dropped.
        json::value v = it->value();
        record.erase(it);
        if (v.is_string() && placeholder_secret(std::string(v.get_string()))) continue;  // masked echo: keep the stored one
        // Null is dropped like a masked value, so a patch cannot clear a stored secret by sending
        // null or an empty string.
        if (v.is_null()) continue;
        secrets[f] = v;
    }
}

static void check_unique(Db& db, const ResourceKind& kind, const json::object& record, std::int64_t self) {
    // Kinds without a unique field, and patches of records that lack it, skip the scan.
    if (kind.unique_field.empty()) return;
    auto* v = jfind(record, kind.unique_field);
    if (!v) return;
    std::string want = as_text(*v);
    // The comparison is on exact text, so "Basic" and "basic" count as different. An update passes
    // its own id as self and does not collide with itself; a create passes 0.
    for (auto& [id, r] : list_records(db, kind.name))
        if (id != self && jstr(r, kind.unique_field) == want) refuse(400, kind.unique_field + " 已存在: " + want);
}

// Validates a record as a create would, so stamps added afterwards survive normalisation.
static void kind_check_create(const ResourceKind& kind, json::object& record) {
    // The id is kept in its column and passed as an argument. Leaving it in the JSON would let a
    // caller plant a second, differing id in the record.
    record.erase("id");
    kind.normalise(record, true);
}

std::int64_t create_record(App& app, const ResourceKind& kind, json::object record, std::optional<std::int64_t> id,
                           bool normalised) {
    // A caller that has already run kind_check_create and then stamped ownership passes normalised
    // as true. Normalising again would erase isSystem and ownerId for the owned kinds.
    if (!normalised) kind_check_create(kind, record);
    json::object secrets;
    split_secrets(kind, record, secrets);
    auto now = now_ms();
    // A createdAt already in the record is kept, so a caller that copies a record must remove it
    // first, as the clone route does.
    if (!jfind(record, "createdAt")) record["createdAt"] = iso_time(now);
    Tx tx(*app.db);
    // Done inside the transaction, so the check for a duplicate and the insert belong to one unit
    // of work.
    check_unique(*app.db, kind, record, 0);
    std::int64_t new_id = 0;
    if (id) {
        new_id = *id;
    } else {
        // Ids are counted per kind. With the built-in models, MAX(id) + 1 is 1030, but the first
        // id of 2000 wins in the max below; the next model gets 2001. In an empty kind COALESCE
        // yields the first id directly.
        auto st = app.db->prepare("SELECT COALESCE(MAX(id) + 1, ?) FROM resources WHERE kind = ?");
        st.args(kind.first_id, kind.name);
        st.step();
        new_id = std::max(kind.first_id, st.i64(0));
    }
    // Stays empty when the record has no secret, and record_secrets then finds a null column and
    // answers nullopt.
    std::optional<std::string> sealed;
    if (!secrets.empty()) sealed = app.seal(json::serialize(secrets));
    app.db->prepare("INSERT INTO resources (kind, id, data, secret, created_at, updated_at) VALUES (?,?,?,?,?,?)")
        .args(kind.name, new_id, json::serialize(record), sealed, now, now)
        .run();
    // Without this, reads would go on answering from the cached list and miss the new record. It
    // clears the derived charge tables as well, since they are built from these records.
    app.db->forget_all();
    tx.commit();
    return new_id;
}

json::object update_record(App& app, const ResourceKind& kind, std::int64_t id, json::object patch) {
    patch.erase("id");
    // Normalised as a patch: values that are present are checked and no defaults are added.
    // Ownership fields sent by a caller are removed here for the owned kinds, so an update cannot
    // move a record to another owner.
    kind.normalise(patch, false);
    json::object new_secrets;
    split_secrets(kind, patch, new_secrets);
    Tx tx(*app.db);
    // Read after the transaction has begun, so the patch is laid over the state that this
    // transaction will replace.
    auto current = get_record(*app.db, kind.name, id);
    // refuse does not return, here or elsewhere in the code: the lines after such a check use the
    // value without testing it again.
    if (!current) refuse(404, "记录不存在");
    // Sending a fixed field with its stored value is allowed, so a client may return the whole
    // record it was given. A different value is refused.
    for (auto& f : kind.fixed_fields)
        if (auto* v = jfind(patch, f); v && as_text(*v) != jstr(*current, f)) refuse_field(f, f + " 创建后不可修改");
    // A shallow merge. Keys missing from the patch keep their stored value, and a nested object or
    // list is replaced whole, not merged. There is thus no way to remove a key through a patch.
    for (auto& [k, v] : patch) (*current)[k] = v;
    // Checks the merged record rather than the patch, with its own id left out of the comparison.
    check_unique(*app.db, kind, *current, id);
    current->erase("updatedAt");
    (*current)["updatedAt"] = iso_time(now_ms());
    if (!new_secrets.empty()) {
        // The secrets share one sealed object, so the stored ones are opened and overlaid. Sealing
        // just the new ones would lose the headers of a model when only its key is changed.
        json::object merged = record_secrets(app, kind.name, id).value_or(json::object());
        for (auto& [k, v] : new_secrets) merged[k] = v;
        app.db->prepare("UPDATE resources SET secret = ? WHERE kind = ? AND id = ?")
            .args(app.seal(json::serialize(merged)), kind.name, id)
            .run();
    }
    app.db->prepare("UPDATE resources SET data = ?, updated_at = ? WHERE kind = ? AND id = ?")
        .args(json::serialize(*current), now_ms(), kind.name, id)
        .run();
    // Drops the cached lists and the charge tables, so the next read and the next price use the
    // changed record.
    app.db->forget_all();
    tx.commit();
    return *current;
}

bool delete_record(Db& db, const std::string& kind, std::int64_t id) {
    // Held until changes() has been read, so the count is that of this delete and not of another
    // request's write.
    auto lock = db.lock();
    db.prepare("DELETE FROM resources WHERE kind = ? AND id = ?").args(kind, id).run();
    db.forget_all();
    // False means there was no such row, which the routes turn into a 404. Records of other kinds
    // that refer to this one are left for the caller to deal with.
    return db.changes() > 0;
}

// Has the shape of a list filter as well as a helper for read_guard, so a list shows the same
// templates that can be opened singly: the system's, one's own, and all of them for an
// administrator.
bool own_or_system(const Request& req, const json::object& record) {
    return jbool(record, "isSystem") || req.user->is_admin || jint(record, "ownerId") == req.user->id;
}

// Applies a change made in code under the same rules as an update by the client. The kind must
// have a write_guard, since it is called without a test; the kinds open to administrators alone
// have none.
Response change_record(App& app, const ResourceKind& kind, Request& req, const std::function<void(json::object&)>& change) {
    auto id = req.param_id("id");
    auto rec = get_record(*app.db, kind.name, id);
    if (!rec) refuse(404, "记录不存在");
    kind.write_guard(req, *rec);
    // Works on a copy of the whole record. update_record merges it back, so change can set or
    // replace keys, but a key it erases keeps its stored value.
    json::object patch = *rec;
    change(patch);
    update_record(app, kind, id, patch);
    // Read again after the update, so the answer shows what was stored, including the new
    // updatedAt.
    json::object view = *get_record(*app.db, kind.name, id);
    view["id"] = id;
    return json_response(json::object{{"success", true}, {kind.item_key, view}});
}

// Copies named fields instead of the whole record, so a field added to the stored models stays out
// of the users' answers until it is listed here.
json::object model_public_view(const json::object& m, std::int64_t id) {
    auto get = [&](const char* k, json::value fallback) {
        auto* v = jfind(m, k);
        return v ? *v : fallback;
    };
    json::object v;
    v["id"] = id;
    for (auto [snake, camel] : std::initializer_list<std::pair<const char*, const char*>>{
             {"model_name", "modelName"}, {"display_name", "displayName"}, {"brand_alias", "brandAlias"},
             {"model_type", "modelType"}, {"icon_type", "iconType"}, {"is_default", "isDefault"},
             {"is_active", "isActive"}, {"sort_order", "sortOrder"}, {"billing_mode", "billingMode"},
             {"base_cost", "baseCost"}, {"per_k_cost", "perKCost"}, {"param_definitions", "paramDefinitions"},
             {"request_mapping", "requestMapping"}, {"response_mapping", "responseMapping"},
             {"result_query_config", "resultQueryConfig"}, {"direct_download", "directDownload"},
             {"is_verified", "isVerified"}, {"visibility_mode", "visibilityMode"}}) {
        // A field the record lacks appears as null under both spellings, so clients can count on
        // the key being there.
        json::value x = get(snake, nullptr);
        v[snake] = x;
        v[camel] = x;
    }
    for (const char* k : {"alias", "provider", "extra_params", "api_endpoint", "base_url", "premium_multiplier"})
        v[k] = get(k, nullptr);
    v["capabilities"] = get("capabilities", json::array());
    // The same prices again in nested form, with the create defaults filled in where the record
    // has none. normalise_model accepts this object back.
    v["billing"] = json::object{{"mode", get("billing_mode", "param")},
                                {"base_cost", get("base_cost", 10)},
                                {"per_k_cost", get("per_k_cost", 5)},
                                {"premium_multiplier", get("premium_multiplier", 1)}};
    return v;
}

// An active model is shown to users if its visibility is empty or "public"; "verified", "private",
// "internal" and "hidden" keep it out. A missing is_active counts as active.
static bool visible_to_users(const json::object& m) {
    auto vis = jstr(m, "visibility_mode");
    return jbool(m, "is_active", true) && (vis.empty() || vis == "public");
}

static std::vector<std::pair<std::int64_t, json::object>> sorted_models(App& app) {
    auto all = list_records(*app.db, "models");
    // Stable, so models of equal rank stay in id order: the seeds 1007 and 1016 both have
    // sort_order 3, and 1007 comes first. This also settles which model is the default when
    // several are marked.
    std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) {
        return jint(a.second, "sort_order", 99) < jint(b.second, "sort_order", 99);
    });
    return all;
}

// The filter works on the stored record and the view is built after it, in display order. Used
// where the answer is the same for users and administrators.
std::vector<json::object> active_models(App& app) {
    std::vector<json::object> out;
    for (auto& [id, m] : sorted_models(app))
        if (visible_to_users(m)) out.push_back(model_public_view(m, id));
    return out;
}

std::vector<json::object> all_task_types(App& app) {
    std::vector<json::object> out;
    for (auto& [id, r] : list_records(*app.db, "task_types")) out.push_back(present_task_type(app, r, id, false));
    return out;
}

std::optional<json::object> find_task_type(App& app, const std::string& task_id) {
    // Kept in a variable for the length of the loop: another request's change may drop the cache
    // entry meanwhile, and this pointer then keeps the records alive.
    auto records = shared_records(*app.db, "task_types");
    for (auto& [id, r] : *records)
        if (jstr(r, "task_id") == task_id) return present_task_type(app, r, id, false);
    return std::nullopt;
}

// Answers without building a view, which makes it the cheaper test when the caller needs no more
// than yes or no.
bool task_type_known(App& app, const std::string& task_id) {
    auto records = shared_records(*app.db, "task_types");
    for (auto& [id, r] : *records)
        if (jstr(r, "task_id") == task_id) return true;
    return false;
}

// Picks out just the few fields a caller needs to choose a model, instead of copying the whole
// record. A model without direct_download counts as having it.
static ModelChoice model_choice(const json::object& m, std::int64_t id) {
    return ModelChoice{id, jstr(m, "model_name"), jbool(m, "direct_download", true)};
}

std::optional<ModelChoice> choose_model_by_id(App& app, std::int64_t id) {
    auto records = shared_records(*app.db, "models");
    for (auto& [rid, m] : *records)
        if (rid == id) return model_choice(m, id);
    return std::nullopt;
}

// The same match as find_model_by_name.
std::optional<ModelChoice> choose_model_by_name(App& app, const std::string& name) {
    // An empty name must not get as far as the loop, where it would match the first model that
    // lacks one of the four fields.
    if (name.empty()) return std::nullopt;
    auto records = shared_records(*app.db, "models");
    // The first record in id order that matches in any of the fields wins, not the best field. The
    // seeds 1004 and 1006 share a brand_alias, so that alias finds 1004. Stored names are trimmed
    // before comparing; the name asked for is not.
    for (auto& [id, m] : *records) {
        for (const char* k : {"model_name", "display_name", "alias", "brand_alias"})
            if (trim(jstr(m, k)) == name) return model_choice(m, id);
        // Lets callers pass an id as text: "1001" finds model 1001, unless a model with a lower id
        // bears that text as a name.
        if (std::to_string(id) == name) return model_choice(m, id);
    }
    return std::nullopt;
}

// Differs from choose_model_by_id in returning the whole record, as a copy with its id added.
std::optional<json::object> find_model_by_id(App& app, std::int64_t id) {
    auto r = get_record(*app.db, "models", id);
    if (!r) return std::nullopt;
    json::object v = *r;
    v["id"] = id;
    return v;
}

std::optional<json::object> find_model_by_name(App& app, const std::string& name) {
    if (name.empty()) return std::nullopt;
    auto records = shared_records(*app.db, "models");
    // The order of the tests has to stay as in choose_model_by_name; otherwise the two could
    // settle on different models for one name.
    for (auto& [id, m] : *records) {
        for (const char* k : {"model_name", "display_name", "alias", "brand_alias"})
            if (trim(jstr(m, k)) == name) {
                json::object v = m;
                v["id"] = id;
                return v;
            }
        if (std::to_string(id) == name) {
            json::object v = m;
            v["id"] = id;
            return v;
        }
    }
    return std::nullopt;
}

// Reads record 1, which seed_config creates. The 5 covers a missing record or a value that is not
// a number.
double llm_points_per_call(App& app) {
    auto records = shared_records(*app.db, "billing_rules");
    for (auto& [id, r] : *records)
        if (id == 1)
            if (auto n = jnum(r, "llm_points_per_call")) return *n;
    return 5;
}

// ---- the charge: the same steps as the client's estimate ----

namespace {

// Look-ups answer the tables' own records (nullptr when there is none): pricing copies nothing.
struct Models {
    std::vector<json::object> all;  // with "id"
    // The returned pointers lead into the vector all, so they hold as long as the ChargeTables
    // object does and the vector is not changed.
    const json::object* by_id(std::int64_t id) const {
        for (auto& m : all)
            if (jint(m, "id") == id) return &m;
        return nullptr;
    }
    // With several defaults of one kind, the first in display order is taken. Compares folded
    // kinds, so a model stored as "image" answers for "drawing".
    const json::object* default_of(const std::string& kind) const {
        for (auto& m : all)
            if (caller_kind_model_type(m) == kind && jbool(m, "is_default")) return &m;
        return nullptr;
    }
    const json::object* first_of(const std::string& kind) const {
        for (auto& m : all)
            if (caller_kind_model_type(m) == kind) return &m;
        return nullptr;
    }
    // Lets a kind be priced even when no model in it is marked as default: the first in display
    // order then stands in.
    const json::object* default_or_first(const std::string& kind) const {
        auto* m = default_of(kind);
        return m ? m : first_of(kind);
    }
};

// The task type's counterpart of caller_kind_model_type. Both must fold the words in the same way,
// since their results are compared with each other.
std::string kind_of(const json::object& cfg) {
    auto k = lower(jstr(cfg, "primary_model_type"));
    if (k == "llm") return "language";
    if (k == "image") return "drawing";
    return k;
}

// These three are priced by the rule of the "drawing" task type. The alias just selects that rule:
// compute_charge still passes the original name on, so the multiplier comes from the task type's
// own record.
std::string billing_alias(const std::string& t) {
    if (t == "text2img" || t == "img2img" || t == "upscaler") return "drawing";
    return t;
}

// A missing, infinite, zero or negative multiplier gives nullopt, and the part of the charge that
// depends on it then counts as 0.
std::optional<double> multiplier(const json::object& cfg) {
    auto n = jnum(cfg, "level_multiplier");
    if (!n) n = jnum(cfg, "levelMultiplier");
    if (!n || !std::isfinite(*n) || *n <= 0) return std::nullopt;
    return n;
}

double cost_value(const json::object& m, const char* key, double fallback) {
    auto n = jnum(m, key);
    return n ? *n : fallback;
}

// Each step above 1K adds per_k, and the product is rounded down once, at the end. With base 40,
// per_k 5, 4K, multiplier 1 and two images: (40 + 5 * 3) * 1 * 2 = 110. Units below 1 count as 1.
std::int64_t formula(double base, double per_k, int nk, double m, double units) {
    return static_cast<std::int64_t>(std::floor((base + per_k * (std::max(1, nk) - 1)) * m * std::max(1.0, units)));
}

// Prices the model's share of one task: it finds the task's multiplier, then the model, then the
// resolution step and the billing mode, and puts them through formula. An unknown task type or an
// unusable multiplier gives 0.
std::int64_t estimated_points(const std::vector<json::object>& cfgs, const Models& models, double llm_per_call,
                              const std::string& t, std::optional<std::int64_t> model_id, const ChargeInput& in) {
    if (cfgs.empty()) return 0;
    const json::object* cfg = nullptr;
    for (auto& c : cfgs)
        if (jstr(c, "task_id") == t) cfg = &c;
    if (!cfg) return 0;
    // The fallbacks serve a missing or unknown id: the default video model for the task "video",
    // then the default drawing model. compute_charge passes the id of a model it has already
    // found, so by_id succeeds for it.
    const json::object* model = model_id ? models.by_id(*model_id) : nullptr;
    if (!model && t == "video") model = models.default_of("video");
    if (!model) model = models.default_of("drawing");
    auto m = multiplier(*cfg);
    if (!m) return 0;
    double units = std::max(1, in.count);
    int nk = 0;
    // The named resolution wins over width and height; "4K", " 4k " and "4" all mean step 4.
    auto res = lower(trim(in.resolution));
    if (res == "1k" || res == "1") nk = 1;
    else if (res == "2k" || res == "2") nk = 2;
    else if (res == "4k" || res == "4") nk = 4;
    else {
        int l = std::max(in.width > 0 ? in.width : 1024, in.height > 0 ? in.height : 1024);
        // Without a known name the longer side decides, and a side that is not positive counts as
        // 1024. 800 x 1920 is step 2, 3840 x 2160 is step 4, and no size at all is step 1.
        nk = l < 1920 ? 1 : l < 3840 ? 2 : 4;
    }
    // Gives mo something to refer to when there is no model; the fallback prices (param, 10, 5)
    // then apply.
    static const json::object empty;
    const json::object& mo = model ? *model : empty;
    std::string mode = jstr(mo, "billing_mode", "param");
    if (mode.empty()) mode = "param";
    bool flat = mode == "per_call" || mode == "per_task";
    // Flat modes charge the same at each resolution: the step is set to 1 and per_k to 0. Count
    // and duration still multiply the price below.
    if (flat) nk = 1;
    double base = cost_value(mo, "base_cost", 10);
    double per_k = flat ? 0 : cost_value(mo, "per_k_cost", 5);
    std::string kind = kind_of(*cfg);
    // Video is priced by seconds times count. Two clips of 5 seconds on the seed model 1010 (base
    // 10) with multiplier 1 make 10 units and 100 points. A missing duration gives 0 units, which
    // formula raises to 1.
    double time_units = kind == "video" ? std::max(0.0, in.duration) * units : units;
    std::int64_t primary = formula(base, per_k, nk, *m, time_units);
    std::int64_t surcharge = 0;
    // Applies when a task that is not a language task runs on a language model: its base cost is
    // added once more. A drawing task on the seed model 1006 (base 5, per_call), count 2 and
    // multiplier 1, costs 10 + 10 = 20.
    if (kind != "language" && model && caller_kind_model_type(*model) == "language")
        surcharge = formula(cost_value(mo, "base_cost", llm_per_call), 0, 1, *m, units);
    auto total = primary + surcharge;
    return total > 0 ? total : 0;
}

}  // namespace

// Task types and models as the charge reads them (with their ids, models in display order): built
// once per configuration change, since every submit prices itself.
struct ChargeTables {
    std::vector<json::object> cfgs;
    Models models;
};

static std::shared_ptr<const ChargeTables> charge_tables(App& app) {
    // The usual path: a price needs no store lock and no copying as long as the configuration has
    // not changed.
    if (auto hit = app.db->cached("charge-tables")) return std::static_pointer_cast<const ChargeTables>(hit);
    std::uint64_t generation;
    {
        auto lock = app.db->lock();
        // Checked again under the lock, since another request may have built the tables while this
        // one waited.
        if (auto hit = app.db->cached("charge-tables")) return std::static_pointer_cast<const ChargeTables>(hit);
        // Remembers which state of the configuration the tables are about to be built from. It has
        // to be read before any record is, or a change made during the build would go unnoticed.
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
    // Display order matters here: default_of and first_of take the first match.
    for (auto& [id, m] : sorted_models(app)) {
        json::object v = m;
        v["id"] = id;
        t->models.all.push_back(std::move(v));
    }
    auto lock = app.db->lock();
    // Kept only if nothing changed during the build. Otherwise tables made from old records could
    // stay in the cache after the change had cleared it. This request still uses what it built;
    // the next one builds anew.
    if (app.db->generation() == generation) app.db->keep("charge-tables", t);
    return t;
}

// Finds the price rule, chooses the main model and a possible extra language model, then adds up
// both costs. With the seeds, two text2img images at 2K use the "drawing" rule and model 1001: (40
// + 5) * 1 * 2 = 90 points.
std::int64_t compute_charge(App& app, const ChargeInput& in) {
    // Keep this pointer until the end: cfg_b, primary and llm all point into the tables it owns.
    auto tables = charge_tables(app);
    const std::vector<json::object>& cfgs = tables->cfgs;
    const Models& models = tables->models;
    double per_call = llm_points_per_call(app);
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
        // A language model linked to the task type is charged on top of the main one. A linked
        // model of another kind adds nothing: the seeds link "drawing" to 1001, itself a drawing
        // model, so that task has one cost and not two.
        if (llm_id) {
            auto* lm = models.by_id(static_cast<std::int64_t>(*llm_id));
            if (!lm) return 0;
            if (caller_kind_model_type(*lm) == "language") llm = lm;
        }
        // The model named in the request decides the price; without one, the default of the task's
        // kind is used, or the first of that kind.
        if (in.model_id) {
            primary = models.by_id(*in.model_id);
            if (!primary && !models.all.empty()) return 0;
        } else if (!kind.empty()) {
            primary = models.default_or_first(kind);
        }
        if (!primary && !llm) return 0;
    }
    // Reached without a main model when there is just the linked language model, or no models to
    // look the id up in; the drawing default then serves as the main one.
    if (!primary) primary = models.default_or_first("drawing");
    std::int64_t primary_cost = 0;
    // Passes the original task name t, not the alias b, so that the task type's own multiplier is
    // used.
    if (primary) primary_cost = estimated_points(cfgs, models, per_call, t, jint(*primary, "id"), in);
    std::int64_t llm_cost = 0;
    if (llm) {
        const json::object* own = nullptr;
        for (auto& c : cfgs)
            if (jstr(c, "task_id") == t) own = &c;
        // The extra model is scaled by the multiplier of the task type itself and by the count,
        // then rounded down by itself: base 5, multiplier 1.5 and count 3 give 22.5, so 22 points.
        if (own)
            if (auto m = multiplier(*own))
                llm_cost = static_cast<std::int64_t>(
                    std::floor(cost_value(*llm, "base_cost", per_call) * *m * std::max(1, in.count)));
    }
    auto total = primary_cost + llm_cost;
    return total > 0 ? total : 0;
}

// ---- seeds ----

namespace {

// Parsed by seed_model_list, which stores each entry under the id given here. The ids must stay
// below the first id of the "models" kind, and each model_name must be distinct, since an entry
// whose name is already found is skipped.
const char* kSeedModels = R"JSON([
 {"id":1001,"model_name":"nano-banana-2","display_name":"Nano Banana 2","brand_alias":"琥珀湾灵感工匠G","provider":"gsrai","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/v1/api/generate","direct_download":true,"is_default":true,"sort_order":1,"billing_mode":"param","base_cost":40,"per_k_cost":5,"premium_multiplier":1,"description":"GSRAI Nano Banana 2 文生图/图生图模型"},
 {"id":1002,"model_name":"gpt-image-2","display_name":"GPT Image 2","brand_alias":"琥珀湾20号泊位","provider":"gsrai","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/v1/api/generate","direct_download":true,"is_default":false,"sort_order":2,"billing_mode":"param","base_cost":40,"per_k_cost":10,"premium_multiplier":1.5,"description":"GPT-Image-2 文生图/图生图模型，通过 Grsai 统一端点"},
 {"id":1016,"model_name":"memefast-gpt-image-2-edit","display_name":"GPT Image 2 局部重绘","brand_alias":"魔因局部重绘","provider":"memefast","model_type":"drawing","capabilities":["img2img","inpainting","outpainting","image_edit"],"api_endpoint":"/v1/images/edits","direct_download":false,"is_default":false,"sort_order":3,"billing_mode":"param","base_cost":40,"per_k_cost":10,"premium_multiplier":1.5,"description":"魔因 GPT Image 2 图片编辑/局部重绘模型，OpenAI 兼容 /v1/images/edits multipart 接口"},
 {"id":1007,"model_name":"nano-banana-2-pro","display_name":"Nano Banana 2 Pro","brand_alias":"琥珀湾灵感主理G","provider":"gsrai","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/v1/api/generate","direct_download":true,"is_default":false,"sort_order":3,"billing_mode":"param","base_cost":60,"per_k_cost":10,"premium_multiplier":1.2,"description":"GSRAI Nano Banana 2 专业版本，支持风格控制"},
 {"id":1008,"model_name":"nano-banana-2-pro-vip","display_name":"Nano Banana 2 Pro VIP","brand_alias":"琥珀湾灵感工匠G-臻享","provider":"gsrai","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/v1/api/generate","direct_download":true,"is_default":false,"sort_order":4,"billing_mode":"param","base_cost":50,"per_k_cost":5,"premium_multiplier":1.5,"description":"GSRAI Nano Banana 2 VIP专业版，支持4K超高清"},
 {"id":1004,"model_name":"doubao-seedream-4-5-251128","display_name":"即梦 4.5","brand_alias":"琥珀湾30号泊位","provider":"volcengine","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/images/generations","direct_download":true,"is_default":false,"sort_order":20,"billing_mode":"param","base_cost":15,"per_k_cost":8,"premium_multiplier":1,"description":"火山引擎即梦4.5文生图模型"},
 {"id":1005,"model_name":"doubao-seedream-5-0-260128","display_name":"即梦 5.0","brand_alias":"琥珀湾35号泊位","provider":"volcengine","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/images/generations","direct_download":true,"is_default":false,"sort_order":21,"billing_mode":"param","base_cost":20,"per_k_cost":12,"premium_multiplier":1,"description":"火山引擎即梦5.0文生图模型"},
 {"id":1006,"model_name":"qwen-vl-plus","display_name":"Qwen VL Plus","brand_alias":"琥珀湾30号泊位","provider":"aliyun","model_type":"language","capabilities":["vision","chat","image_understanding","ocr"],"api_endpoint":"/api/v1/services/aigc/multimodal-generation/generation","direct_download":false,"is_default":true,"sort_order":30,"billing_mode":"per_call","base_cost":5,"per_k_cost":2,"premium_multiplier":1,"description":"阿里云 Qwen-VL-Plus 视觉语言模型"},
 {"id":1010,"model_name":"seedance-1-0-pro","display_name":"Seedance 1.0 Pro","brand_alias":"琥珀湾影像工坊","provider":"volcengine","model_type":"video","capabilities":["img2video","text2video"],"api_endpoint":"/contents/generations/tasks","direct_download":true,"is_default":true,"sort_order":40,"billing_mode":"per_task","base_cost":10,"per_k_cost":0,"premium_multiplier":1,"description":"图生视频模型"},
 {"id":1011,"model_name":"speech-02-hd","display_name":"Speech 02 HD","brand_alias":"琥珀湾配音师","provider":"minimax","model_type":"audio","capabilities":["tts"],"api_endpoint":"/v1/t2a_v2","direct_download":true,"is_default":true,"sort_order":50,"billing_mode":"per_call","base_cost":5,"per_k_cost":0,"premium_multiplier":1,"description":"语音合成模型"},
 {"id":1012,"model_name":"music-1.5","display_name":"Music 1.5","brand_alias":"琥珀湾作曲家","provider":"minimax","model_type":"audio","capabilities":["music"],"api_endpoint":"/v1/music_generation","direct_download":true,"is_default":false,"sort_order":51,"billing_mode":"per_call","base_cost":20,"per_k_cost":0,"premium_multiplier":1,"description":"背景音乐生成模型"}
])JSON";

// The product-video studio's models: six clip models named as the studio's capability table,
// a language model that reads videos, and the two music models (one per music mode).
const char* kStudioSeedModels = R"JSON([
 {"id":1021,"model_name":"runninghub-h3-ref2v","display_name":"H3 多图生视频","brand_alias":"琥珀湾影像参考师","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":41,"billing_mode":"per_task","base_cost":3,"per_k_cost":0,"premium_multiplier":1,"description":"多参考图生视频，首图为关键帧"},
 {"id":1022,"model_name":"runninghub-sora2-image-to-video","display_name":"Sora2 图生视频","brand_alias":"琥珀湾影像叙事师","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":42,"billing_mode":"per_task","base_cost":4,"per_k_cost":0,"premium_multiplier":1,"description":"单首图生视频"},
 {"id":1023,"model_name":"runninghub-voe3.1-pro-image-to-video","display_name":"VOE3.1 Pro 图生视频","brand_alias":"琥珀湾影像导演","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":43,"billing_mode":"per_task","base_cost":5,"per_k_cost":0,"premium_multiplier":1,"description":"最多 3 张参考图生视频"},
 {"id":1024,"model_name":"runninghub-grok1.5-reference-image-video","display_name":"Grok1.5 参考图生视频","brand_alias":"琥珀湾影像速写师","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":44,"billing_mode":"per_task","base_cost":3,"per_k_cost":0,"premium_multiplier":1,"description":"首图为关键帧的多图视频"},
 {"id":1025,"model_name":"runninghub-seedance-2.0-multimodal-video","display_name":"Seedance 2.0 多模态视频","brand_alias":"琥珀湾影像工坊 2","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":45,"billing_mode":"per_task","base_cost":4,"per_k_cost":0,"premium_multiplier":1,"description":"图片/视频/音频多模态参考"},
 {"id":1026,"model_name":"runninghub-seedance-2.0-mini-multimodal-video","display_name":"Seedance 2.0 Mini 视频","brand_alias":"琥珀湾影像工坊 Mini","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":46,"billing_mode":"per_task","base_cost":2,"per_k_cost":0,"premium_multiplier":1,"description":"多模态视频轻量版"},
 {"id":1027,"model_name":"qwen-vl-max-video","display_name":"Qwen VL Max 视频理解","brand_alias":"琥珀湾拆片师","provider":"aliyun","model_type":"language","capabilities":["vision","chat","video_analysis"],"api_endpoint":"/api/v1/services/aigc/multimodal-generation/generation","direct_download":false,"is_default":false,"sort_order":31,"billing_mode":"per_call","base_cost":8,"per_k_cost":0,"premium_multiplier":1,"description":"读取参考视频的镜头、节奏与运镜"},
 {"id":1028,"model_name":"suno-v5.5-single","display_name":"Suno v5.5 灵感","brand_alias":"琥珀湾配乐师","provider":"suno","model_type":"audio","icon_type":"suno","capabilities":["music"],"api_endpoint":"/api/generate","direct_download":true,"is_default":false,"sort_order":52,"billing_mode":"per_call","base_cost":15,"per_k_cost":0,"premium_multiplier":1,"description":"描述生成纯音乐或带人声音乐"},
 {"id":1029,"model_name":"suno-v5.5-custom","display_name":"Suno v5.5 歌词","brand_alias":"琥珀湾词曲师","provider":"suno","model_type":"audio","icon_type":"suno","capabilities":["music"],"api_endpoint":"/api/custom_generate","direct_download":true,"is_default":false,"sort_order":53,"billing_mode":"per_call","base_cost":15,"per_k_cost":0,"premium_multiplier":1,"description":"标题+歌词+风格标签生成歌曲"}
])JSON";

// The model each of these task types is set to run on (the pages' default picks read it).
const std::pair<const char*, std::int64_t> kSeedTaskModels[] = {
    {"image_analysis", 1006}, {"video_clone_analysis", 1027}, {"drawing", 1001}};

// Each row is read by position: id, task_id, task_name, primary_model_type. Both seed_config and
// the detect route depend on that order. The part of the name before "|" is the group that the
// detect route reports.
const char* kSeedTaskTypes = R"JSON([
 [2001,"image_to_video","商品视频|图生视频","video"],[2003,"video_clone_storyboard","商品视频|视频复刻分镜图","drawing"],
 [2005,"video_clone_shot","商品视频|视频复刻镜头生成","video"],[2006,"tts_speech","商品视频|TTS口播合成","audio"],
 [2008,"music_generation","商品视频|生成背景音乐","audio"],[2007,"video_clone_analysis","商品视频|视频复刻分析","language"],
 [1001,"main_image","超能主图|生成主图","drawing"],[1005,"inpaint","局部修复|重绘","drawing"],
 [1018,"main_poster","主图海报|生成主图海报","drawing"],[1019,"product_fusion","智能融图|生成智能融图","drawing"],
 [1009,"image_analysis","图片分析","language"],[1017,"creative","绘图引擎|创意拓展","language"],
 [1010,"drawing","全能绘图|绘图生成","drawing"],[1014,"model_tryon","模特与展示|生成展示图","drawing"],
 [1027,"detail_page_analyze","超能详情|AI自动分析","language"],[1028,"detail_page_generate","超能详情|生成详情页套图","drawing"],
 [1021,"detail_page_inspiration","详情页-灵感|生成详情页","drawing"],[1022,"detail_replica","详情页-复刻|生成复刻详情页","drawing"],
 [1023,"detail_replace","详情页-替换|生成替换详情页","drawing"],[1024,"feature_image","买家秀|生成买家秀","drawing"],
 [1025,"model_library","模特系统|生成模特","drawing"],[1026,"white_background","白底图生成|生成白底图","drawing"],
 [3001,"text2img","文生图(自动识别·走 drawing)","drawing"],[3002,"img2img","图生图(自动识别·走 drawing)","drawing"],
 [3004,"outpaint","智能拓图|智能拓图","drawing"],[3005,"all_power_drawing","全能绘图|提交绘图","drawing"],
 [3010,"text_generation","文本生成","language"],[3011,"remove_bg","背景移除","drawing"],
 [3012,"background_replace","背景替换","drawing"]
])JSON";

// Pairs of entry key and display name. No ids are given, so in an empty store they are numbered
// from 1 in this order.
const char* kSeedEntries[][2] = {
    {"model_tryon", "模特与展示"}, {"main_image", "超能主图"},      {"main_poster", "主图海报"},
    {"product_fusion", "智能融图"}, {"model_library", "模特系统"},  {"detail_page", "超能详情"},
    {"detail_inspiration", "详情页-灵感"}, {"detail_replica", "详情页-复刻"}, {"detail_replace", "详情页-替换"},
    {"feature_image", "买家秀"},    {"image_analysis", "图片分析"}, {"video", "商品视频"},
    {"outpaint", "智能拓图"},       {"inpaint", "局部修复"},        {"white_background", "白底图生成"},
};

// Matched to stored plans by code, so changing a code here makes plan_seed_counts create a new
// plan beside the old one.
const char* kSeedPlans = R"JSON([
 {"name":"月度基础版","code":"monthly-basic","planType":"monthly","payType":"both","monthlyPrice":"99","yearPrice":"0","includedPoints":3000,"description":"每月 3000 珀币额度，适合个人店铺","badge":"热门","badgeColor":"#1677ff","sortOrder":1,"isActive":true},
 {"name":"年度专业版","code":"yearly-pro","planType":"yearly","payType":"both","monthlyPrice":"199","yearPrice":"1999","includedPoints":8000,"description":"每月 8000 珀币额度，按年付费更优惠","badge":"超值","badgeColor":"#722ed1","sortOrder":2,"isActive":true},
 {"name":"珀币资源包","code":"topup-pack","planType":"topup","payType":"both","monthlyPrice":"0","yearPrice":"0","includedPoints":0,"description":"自由充值，资源包长期有效","sortOrder":3,"isActive":true,"rechargeOptions":[50,100,200,500],"defaultRecharge":100,"minRecharge":50,"discountRate":0.1,"pointsPerYuan":25},
 {"name":"大额资源包","code":"resource-pack","planType":"resource_pack","payType":"both","monthlyPrice":"0","yearPrice":"0","includedPoints":0,"description":"大额充值更优惠，资源包长期有效","sortOrder":4,"isActive":true,"rechargeOptions":[500,1000,2000,5000],"defaultRecharge":1000,"minRecharge":500,"discountRate":0.15,"pointsPerYuan":25}
])JSON";

// Each entry yields two records: a prompt function, and a default template linked to it whose key
// is the function key plus "-default", for example "image_analysis-default".
struct SeedTemplate {
    const char* function_key;
    const char* function_name;
    const char* template_name;
    const char* prompt;
};
const SeedTemplate kSeedTemplates[] = {
    {"generate_white_bg", "白底图生成", "标准白底图",
     "将商品主体完整保留，去除原背景，生成纯白色(#FFFFFF)背景的电商白底图，商品居中，边缘干净，保留真实阴影。"},
    {"image_analysis", "图片分析", "标准商品分析",
     "请分析这张电商商品图片，输出商品品类、材质、主色、目标人群、卖点和适合的视觉风格。"},
    {"detail_page_analysis", "详情页分析", "标准详情页分析",
     "请分析这组详情页图片的结构、卖点表达、版式和配色，给出可复用的详情页策划建议。"},
};

}  // namespace

// The presence of the row is what counts, not its value. Each group of seeds has its own mark, so
// built-in records that an administrator has deleted do not come back at the next start.
static bool seeded(Db& db, const std::string& what) {
    auto lock = db.lock();
    auto st = db.prepare("SELECT 1 FROM meta WHERE key = ?");
    st.args("seeded:" + what);
    return st.step();
}

// Call it after the group has been stored: a start that fails halfway then leaves the group
// unmarked and tries again next time.
static void mark_seeded(Db& db, const std::string& what) {
    auto lock = db.lock();
    db.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, '1')").args("seeded:" + what).run();
}

static std::pair<int, int> seed_model_list(App& app, const char* list, bool force) {
    int created = 0, skipped = 0;
    auto& kind = resource_kind("models");
    auto seeds = json::parse(list);
    for (auto& v : seeds.get_array()) {
        auto m = v.get_object();
        auto id = jint(m, "id");
        // Present under its id or under its name, which find_model_by_name also compares with
        // aliases. Either one is enough to leave the stored model alone.
        if (get_record(*app.db, "models", id) || find_model_by_name(app, jstr(m, "model_name"))) {
            if (force) update_record(app, kind, id, m);
            ++skipped;
            continue;
        }
        m.erase("id");
        // The built-in lists leave out these three, and normalise_model would default is_verified
        // to false. They are set for new models alone.
        m["is_active"] = true;
        m["is_verified"] = true;
        m["visibility_mode"] = "public";
        // Known models get their size choices together with the mapping that sends them on, so a
        // choice shown to the user has a place in the request.
        if (auto sizes = built_in_size_params(jstr(m, "model_name"))) {
            m["param_definitions"] = sizes->param_definitions;
            m["request_mapping"] = sizes->request_mapping;
        }
        create_record(app, kind, m, id);
        ++created;
    }
    return {created, skipped};
}

static std::pair<int, int> seed_models(App& app, bool force) {
    auto [created, skipped] = seed_model_list(app, kSeedModels, force);
    auto [c2, s2] = seed_model_list(app, kStudioSeedModels, force);
    return {created + c2, skipped + s2};
}

// Stores made before the studio models existed get them (and the task models) once.
static void seed_studio_models(App& app) {
    seed_model_list(app, kStudioSeedModels, false);
    auto& kind = resource_kind("task_types");
    // Each update_record below clears the cache; this pointer keeps the list being walked alive.
    // The list is the state from before the loop.
    auto records = shared_records(*app.db, "task_types");
    // Links a task type to its built-in model only where none is set, so an administrator's choice
    // stays.
    for (auto& [task, model] : kSeedTaskModels)
        for (auto& [id, r] : *records)
            if (jstr(r, "task_id") == task && !jnum(r, "llm_model_id"))
                update_record(app, kind, id, json::object{{"llm_model_id", model}});
}

static json::object plan_seed_counts(App& app, bool force) {
    int created = 0, skipped = 0, updated = 0;
    auto& kind = resource_kind("plans");
    auto plans = json::parse(kSeedPlans).get_array();
    for (auto& v : plans) {
        auto p = v.get_object();
        std::optional<std::int64_t> existing;
        // Plans are recognised by code, since the built-in list carries no ids. Codes are unique,
        // so there is at most one match.
        for (auto& [id, r] : list_records(*app.db, "plans"))
            if (jstr(r, "code") == jstr(p, "code")) existing = id;
        if (existing) {
            // With force, the built-in values overwrite the stored ones for the fields listed in
            // kSeedPlans; other fields of the plan stay. Without it an existing plan is just
            // counted as skipped.
            if (force) {
                p.erase("code");
                update_record(app, kind, *existing, p);
                ++updated;
            } else {
                ++skipped;
            }
        } else {
            create_record(app, kind, p);
            ++created;
        }
    }
    // The total is the length of the built-in list, so created, skipped and updated add up to it.
    return json::object{{"success", true}, {"created", created}, {"skipped", skipped}, {"updated", updated},
                        {"total", plans.size()}};
}

// Built-in records of a user-owned kind: checked like a user's own, marked as the system's.
static void seed_system_records(App& app, const ResourceKind& kind, const char* seeds_json) {
    auto list = json::parse(seeds_json);
    for (auto& v : list.get_array()) {
        json::object r = v.get_object();
        // The order matters: normalisation erases isSystem, so the mark is set afterwards, and
        // create_record is told not to normalise again. No ownerId is set, since these belong to
        // no user.
        kind_check_create(kind, r);
        r["isSystem"] = true;
        create_record(app, kind, std::move(r), std::nullopt, true);
    }
}

// Data folders seeded before the built-in models carried size parameters get them once; a model
// whose parameters an administrator has set keeps them.
static void add_missing_size_params(App& app) {
    auto& kind = resource_kind("models");
    // Walks a copy, so updating records inside the loop is harmless.
    for (auto& [id, m] : list_records(*app.db, "models")) {
        auto* defs = jfind(m, "param_definitions");
        // A non-empty list means someone has already set parameters, and the model is left as it
        // is.
        if (defs && defs->is_array() && !defs->get_array().empty()) continue;
        if (auto sizes = built_in_size_params(jstr(m, "model_name"))) {
            json::object patch{{"param_definitions", sizes->param_definitions}};
            // The mapping is judged separately: one that has been filled in is kept even when the
            // parameter list is being added.
            auto* mapping = jfind(m, "request_mapping");
            if (!mapping || !mapping->is_object() || mapping->get_object().empty())
                patch["request_mapping"] = sizes->request_mapping;
            update_record(app, kind, id, patch);
        }
    }
}

// Meant to run at each start: each group is stored once and then marked. The order counts, since
// the studio step links task types to models and so needs both groups in place before it.
void seed_config(App& app) {
    if (!seeded(*app.db, "models")) {
        seed_models(app, false);
        mark_seeded(*app.db, "models");
        // The models just created already got their size parameters in seed_model_list, so the
        // catch-up step below is marked as done for a new store.
        mark_seeded(*app.db, "model_size_params");
    }
    if (!seeded(*app.db, "model_size_params")) {
        add_missing_size_params(app);
        mark_seeded(*app.db, "model_size_params");
    }
    if (!seeded(*app.db, "task_types")) {
        auto& kind = resource_kind("task_types");
        auto seeds = json::parse(kSeedTaskTypes);
        for (auto& v : seeds.get_array()) {
            auto& a = v.get_array();
            json::object r{{"task_id", a[1]}, {"task_name", a[2]}, {"primary_model_type", a[3]},
                           {"level_multiplier", 1}, {"lock_model", false}, {"is_active", true},
                           {"description", ""}, {"billing_rule_id", nullptr}};
            // Skips a task type that already exists under that name, whatever its id;
            // create_record would refuse the duplicate and stop the seeding.
            if (!find_task_type(app, as_text(a[1]))) create_record(app, kind, r, a[0].to_number<std::int64_t>());
        }
        mark_seeded(*app.db, "task_types");
    }
    if (!seeded(*app.db, "studio_models")) {
        seed_studio_models(app);
        mark_seeded(*app.db, "studio_models");
    }
    if (!seeded(*app.db, "function_entries")) {
        auto& kind = resource_kind("function_entries");
        for (auto& e : kSeedEntries)
            create_record(app, kind, json::object{{"entry_key", e[0]}, {"entry_name", e[1]}, {"entry_location", "sidebar"},
                                                  {"is_open_to_users", true}, {"allow_user_select", true},
                                                  {"model_type", "drawing"}, {"capability", ""}, {"is_active", true}});
        mark_seeded(*app.db, "function_entries");
    }
    if (!seeded(*app.db, "plans")) {
        plan_seed_counts(app, false);
        mark_seeded(*app.db, "plans");
    }
    if (!seeded(*app.db, "prompt_templates")) {
        for (auto& t : kSeedTemplates) {
            // The new function's id is needed as functionId of its template, so the function has
            // to be created first.
            auto fid = create_record(app, resource_kind("prompt_functions"),
                                     json::object{{"functionKey", t.function_key}, {"functionName", t.function_name},
                                                  {"scope", "user"}, {"isActive", true}});
            create_record(app, resource_kind("prompt_templates"),
                          json::object{{"functionId", fid}, {"name", t.template_name},
                                       {"templateKey", std::string(t.function_key) + "-default"},
                                       {"userPromptTemplate", t.prompt}, {"isDefault", true}, {"isActive", true}});
        }
        mark_seeded(*app.db, "prompt_templates");
    }
    if (!seeded(*app.db, "workflow_templates")) {
        auto& kind = resource_kind("workflow_templates");
        const char* seeds = R"JSON([
 {"name":"主图套图流程","description":"分析商品、生成主图、保存到店铺","category":"main_image","tags":["主图","套图"],
  "nodes":[{"id":"n1","label":"商品分析","type":"analysis"},{"id":"n2","label":"生成主图","type":"drawing"},{"id":"n3","label":"保存结果","type":"save"}],
  "edges":[{"id":"e1","source":"n1","target":"n2","label":""},{"id":"e2","source":"n2","target":"n3","label":""}]},
 {"name":"详情页流程","description":"分析详情页结构并生成整套详情图","category":"detail_page","tags":["详情页"],
  "nodes":[{"id":"n1","label":"详情分析","type":"analysis"},{"id":"n2","label":"生成详情图","type":"drawing"}],
  "edges":[{"id":"e1","source":"n1","target":"n2","label":""}]}
])JSON";
        seed_system_records(app, kind, seeds);
        mark_seeded(*app.db, "workflow_templates");
    }
    if (!seeded(*app.db, "presets")) {
        auto& kind = resource_kind("presets");
        const char* seeds = R"JSON([
 {"name":"简约白底主图","copyStructure":"主标题 + 两个卖点","layout":"商品居中","colorScheme":"白色背景","lighting":"柔光棚拍","forbiddenElements":"杂乱背景","specs":"800x800","promptTemplate":"{product}，纯白背景，居中构图，柔和阴影","negativePrompt":"模糊, 变形","width":800,"height":800,"enabled":true},
 {"name":"场景氛围海报","copyStructure":"标题 + 副标题 + 行动按钮","layout":"左文右图","colorScheme":"暖色调","lighting":"自然光","forbiddenElements":"过度滤镜","specs":"1080x1440","promptTemplate":"{product}，生活场景，温暖光线，留出文案区","negativePrompt":"低清晰度","width":1080,"height":1440,"enabled":true}
])JSON";
        seed_system_records(app, kind, seeds);
        mark_seeded(*app.db, "presets");
    }
    // Has no mark of its own: the record is the test. An empty object is enough, because
    // normalise_billing_rules fills in the defaults, and the id must be 1, which is where the
    // routes and llm_points_per_call look.
    if (!get_record(*app.db, "billing_rules", 1)) create_record(app, resource_kind("billing_rules"), json::object{}, 1);
}

// ---- routes ----

static json::object present(App& app, const ResourceKind& k, const json::object& r, std::int64_t id, bool full) {
    return k.present(app, r, id, full);
}

// Reads the record back after a write, so the answer shows defaults, stamps and merged fields. It
// asks for the short view, so a key that has just been created comes back masked.
static json::object item_answer(App& app, const ResourceKind& k, std::int64_t id) {
    auto r = get_record(*app.db, k.name, id);
    if (!r) refuse(404, "记录不存在");
    auto view = present(app, k, *r, id, false);
    json::object out{{"success", true}, {"id", id}};
    // The record goes out under the kind's own key and under "item", so clients can read either
    // one.
    out[k.item_key.empty() ? "item" : k.item_key] = view;
    if (k.item_key != "item") out["item"] = view;
    return out;
}

using Filter = RecordFilter;

// Adds list, read, create, update and delete for one kind. The handlers keep references to app and
// k, so k must come from kinds() and not be a local copy. Pass list_route as false for a kind that
// has a list route of its own.
void add_resource_routes(App& app, const ResourceKind& k, Filter filter, bool list_route) {
    using V = http::verb;
    auto& r = app.router;
    if (list_route)
        r.add(V::get, k.base, k.access, [&app, &k, filter](Request& q) {
            json::array items;
            // The list applies the filter alone and does not call read_guard. A kind with private
            // records therefore needs a filter such as own_or_system, or its list would show what
            // the single route hides. The total counts what passed the filter.
            for (auto& [id, rec] : list_records(*app.db, k.name))
                if (!filter || filter(q, rec)) items.push_back(present(app, k, rec, id, false));
            if (k.bare_list) return json_response(items);
            json::object out{{"success", true}, {"total", items.size()}};
            out[k.list_key] = items;
            return json_response(out);
        });
    r.add(V::get, k.base + "/{id}", k.access, [&app, &k](Request& q) {
        auto id = q.param_id("id");
        auto rec = get_record(*app.db, k.name, id);
        if (!rec) refuse(404, "记录不存在");
        if (k.read_guard) k.read_guard(q, *rec);
        // The full view: for provider keys, this is where the unmasked value is shown.
        auto view = present(app, k, *rec, id, true);
        // The fields are given at the top level and again under "data", for clients that read
        // either form.
        json::object out = view;
        out["success"] = true;
        out["data"] = view;
        return json_response(out);
    });
    r.add(V::post, k.base, k.access, [&app, &k](Request& q) {
        auto& body = q.json();
        if (!body.is_object()) refuse(400, "请求体必须是 JSON 对象");
        json::object record = body.get_object();
        std::int64_t id;
        // Kinds with an owner are normalised first and stamped second, and the stored record is
        // not normalised again. Stamping first would lose the owner.
        if (k.on_create) {
            kind_check_create(k, record);
            k.on_create(q, record);
            id = create_record(app, k, std::move(record), std::nullopt, true);
        } else {
            id = create_record(app, k, std::move(record));
        }
        return json_response(item_answer(app, k, id));
    });
    auto update = [&app, &k](Request& q) {
        auto id = q.param_id("id");
        auto& body = q.json();
        if (!body.is_object()) refuse(400, "请求体必须是 JSON 对象");
        if (k.write_guard) {
            // The guard looks at the stored record, not at the body, so a caller cannot claim
            // ownership through the fields sent.
            auto rec = get_record(*app.db, k.name, id);
            if (!rec) refuse(404, "记录不存在");
            k.write_guard(q, *rec);
        }
        update_record(app, k, id, body.get_object());
        return json_response(item_answer(app, k, id));
    };
    // The verb differs between kinds, but the handler is the same: a PUT merges the fields sent,
    // just like a PATCH, and does not replace the record.
    r.add(k.update_verb, k.base + "/{id}", k.access, update);
    r.add(V::delete_, k.base + "/{id}", k.access, [&app, &k](Request& q) {
        auto id = q.param_id("id");
        if (k.write_guard) {
            auto rec = get_record(*app.db, k.name, id);
            if (!rec) refuse(404, "记录不存在");
            k.write_guard(q, *rec);
        }
        // Also covers a record that was removed by another request after the guard had read it.
        if (!delete_record(*app.db, k.name, id)) refuse(404, "记录不存在");
        return ok_response("已删除");
    });
}

// The fallback applies when the parameter is absent. Once it is present, "true" in any case and
// "1" switch it on, and all other text switches it off.
static bool query_flag(const Request& q, const char* name, bool fallback) {
    auto v = q.query(name);
    if (!v) return fallback;
    auto l = lower(*v);
    return l == "true" || l == "1";
}

static void register_config(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    // System initialisation: one answer for every signed-in user, without provider secrets.
    r.add(V::get, b + "/admin/models/system/init", Access::User, [&app](Request& q) {
        json::array models;
        json::object matrix;
        std::string default_model;
        for (auto& m : active_models(app)) {
            // Keyed by model_name, so clients can look up what the chosen model can do without
            // searching the model list.
            matrix[jstr(m, "model_name")] = capability_names(m);
            // The first default drawing model in display order, since active_models is sorted.
            // Defaults of other kinds are passed over.
            if (default_model.empty() && jbool(m, "is_default") && caller_kind_model_type(m) == "drawing")
                default_model = jstr(m, "model_name");
            models.push_back(m);
        }
        Pots p;
        {
            // The lock covers just the reading of the balance; the answer is put together after it
            // has been released.
            auto lock = app.db->lock();
            p = load_pots(*app.db, q.user->id);
        }
        return json_response(json::object{
            {"success", true},
            {"models", models},
            {"capability_matrix", matrix},
            {"system_config", json::object{{"default_model", default_model.empty() ? "nano-banana-2" : default_model},
                                           {"min_balance", 0},
                                           {"max_batch_size", 10},
                                           {"supported_modes", json::array{"text2img", "img2img"}}}},
            {"user", json::object{{"points_balance", p.balance}, {"available", p.available()}}},
            {"timestamp", iso_time(now_ms())},
        });
    });

    r.add(V::get, b + "/admin/models/system/capabilities", Access::Admin, [&app](Request&) {
        json::object matrix;
        for (auto& m : active_models(app)) matrix[jstr(m, "model_name")] = capability_names(m);
        return json_response(json::object{{"success", true}, {"capability_matrix", matrix}});
    });

    auto& models = resource_kind("models");
    // Users get only active public models; administrators everything (keys never included).
    r.add(V::get, b + "/admin/models", Access::User, [&app, &models](Request& q) {
        bool admin = q.user->is_admin;
        auto only_active = q.query("is_active");
        std::string type = lower(q.query_or("model_type", ""));
        json::array items;
        for (auto& [id, m] : sorted_models(app)) {
            if (!admin && !visible_to_users(m)) continue;
            // For administrators the filter only narrows the list to active models:
            // is_active=false does not ask for the inactive ones, it has the same effect as
            // leaving the parameter out.
            if (admin && only_active && query_flag(q, "is_active", false) && !jbool(m, "is_active", true)) continue;
            if (!type.empty()) {
                auto t = caller_kind_model_type(m);
                // Compares with the folded type, so model_type=image lists the same models as
                // model_type=drawing, however they were stored.
                if (t != (type == "image" ? "drawing" : type)) continue;
            }
            items.push_back(admin ? present_model(app, m, id, false) : model_public_view(m, id));
        }
        return json_response(json::object{{"success", true}, {"items", items}, {"total", items.size()}});
    });
    r.add(V::get, b + "/admin/models/{id}/api-key", Access::Admin, [&app](Request& q) {
        auto id = q.param_id("id");
        if (!get_record(*app.db, "models", id)) refuse(404, "模型不存在");
        auto s = record_secrets(app, "models", id);
        // A model without a stored key answers with empty text; a model that does not exist has
        // already been refused above.
        return json_response(json::object{{"success", true}, {"api_key", s ? jstr(*s, "api_key") : ""}});
    });
    r.add(V::post, b + "/admin/models/seed", Access::Admin, [&app](Request&) {
        auto [created, skipped] = seed_models(app, false);
        return json_response(json::object{{"success", true}, {"created", created}, {"skipped", skipped}});
    });
    // Connection tests answer synthetically: no outbound call with a caller-chosen address or key.
    r.add(V::post, b + "/admin/models/{id}/test", Access::Admin, [&app](Request& q) {
        auto id = q.param_id("id");
        auto m = get_record(*app.db, "models", id);
        if (!m) refuse(404, "模型不存在");
        // The body may name a prompt; otherwise a sample text is used. Nothing is sent with it, it
        // just appears in the request shown to the administrator.
        std::string prompt = jstr(q.json(), "prompt", "一间修车铺");
        std::string url = jstr(*m, "base_url") + jstr(*m, "api_endpoint");
        return json_response(json::object{
            {"success", true}, {"elapsed_seconds", 0.01}, {"error", nullptr}, {"status_code", 200}, {"url", url},
            {"request_payload", json::object{{"model", jstr(*m, "model_name")}, {"prompt", prompt}}},
            {"response_body", json::object{{"message", "本地模拟服务：未向外部发送请求"}}}});
    });
    r.add(V::post, b + "/admin/models/{id}/query-capabilities", Access::Admin, [&app](Request& q) {
        auto id = q.param_id("id");
        auto m = get_record(*app.db, "models", id);
        if (!m) refuse(404, "模型不存在");
        // The current and the recommended list are the same, read from the stored record, so
        // accepting the recommendation changes nothing.
        auto caps = capability_names(*m);
        return json_response(json::object{{"success", true}, {"message", "能力查询完成（本地模拟）"},
                                          {"current_capabilities", caps}, {"recommended_capabilities", caps}});
    });
    r.add(V::post, b + "/admin/models/auto-configure", Access::Admin, [](Request& q) {
        auto& body = q.json();
        std::string name = jstr(body, "model_name");
        std::string hint = jstr(body, "model_type_hint", "drawing");
        // The default of jstr covers a missing hint; this line covers one sent as empty text.
        if (hint.empty()) hint = "drawing";
        json::array caps = hint == "language" ? json::array{"chat"} : json::array{"text2img", "img2img"};
        return json_response(json::object{
            {"success", true},
            {"detected", json::object{{"test_success", true}, {"test_error", nullptr},
                                      {"api_response_sample", json::object{{"message", "本地模拟服务：未向外部发送请求"}}},
                                      {"provider", "custom"}, {"model_type", hint}}},
            {"suggested", json::object{{"model_name", name}, {"display_name", name}, {"model_type", hint},
                                       {"direct_download", true}, {"url_accessible", true},
                                       {"param_definitions", json::array()}, {"request_mapping", json::object()},
                                       {"response_mapping", json::object()}, {"example_payload", json::object()},
                                       {"example_response", json::object()}, {"billing_mode", "param"},
                                       {"base_cost", 10}, {"per_k_cost", 5}, {"api_headers", json::object()},
                                       {"capabilities", caps}, {"api_endpoint", jstr(body, "api_endpoint")}}}});
    });
    r.add(V::get, b + "/admin/models/presets/examples", Access::Admin, [](Request&) {
        json::array items{json::object{{"name", "OpenAI 兼容绘图"}, {"kind", "drawing"}, {"description", "images/generations 接口"},
                                       {"provider", "openai"}, {"endpoint", "/v1/images/generations"},
                                       {"example_request", json::object{{"model", "gpt-image-2"}, {"prompt", "一只猫"}}}},
                          json::object{{"name", "OpenAI 兼容对话"}, {"kind", "language"}, {"description", "chat/completions 接口"},
                                       {"provider", "openai"}, {"endpoint", "/v1/chat/completions"},
                                       {"example_request", json::object{{"model", "qwen-vl-plus"}}}}};
        return json_response(json::object{{"success", true}, {"items", items}});
    });
    r.add(V::get, b + "/admin/models/meta/param-types", Access::Admin, [](Request&) {
        json::array t;
        for (auto [v, l] : {std::pair{"string", "文本"}, {"number", "数字"}, {"boolean", "开关"}, {"select", "选项"}, {"image", "图片"}})
            t.push_back(json::object{{"value", v}, {"label", l}});
        return json_response(json::object{{"success", true}, {"types", t}});
    });
    r.add(V::get, b + "/admin/models/meta/model-types", Access::Admin, [](Request&) {
        json::array t;
        for (auto [v, l] : {std::pair{"drawing", "绘图"}, {"video", "视频"}, {"language", "语言"}, {"audio", "音频"}})
            t.push_back(json::object{{"value", v}, {"label", l}});
        return json_response(json::object{{"success", true}, {"types", t}});
    });
    r.add(V::get, b + "/admin/models/meta/providers", Access::Admin, [&app](Request&) {
        // The set removes repeats and sorts the names, so the choices appear in a steady order.
        // Models without a provider add nothing.
        std::set<std::string> names;
        for (auto& [id, m] : list_records(*app.db, "models"))
            if (!jstr(m, "provider").empty()) names.insert(jstr(m, "provider"));
        json::array p;
        for (auto& n : names) p.push_back(json::object{{"label", n}, {"value", n}});
        return json_response(json::object{{"success", true}, {"providers", p}});
    });
    // The model list has its own route above, with rules for users and administrators, so the
    // generic one is left out.
    add_resource_routes(app, models, {}, false);

    // Task types.
    auto& task_types = resource_kind("task_types");
    r.add(V::get, b + "/task-types", Access::User, [&app](Request&) {
        json::array items;
        for (auto& t : all_task_types(app))
            if (jbool(t, "is_active", true)) items.push_back(t);
        return json_response(json::object{{"success", true}, {"items", items}});
    });
    r.add(V::get, b + "/task-types/available", Access::User, [&app](Request&) {
        json::object avail;
        // Unlike the list above, this includes inactive task types with the value false, so a page
        // can tell "switched off" from "unknown".
        for (auto& t : all_task_types(app)) avail[jstr(t, "task_id")] = jbool(t, "is_active", true);
        return json_response(json::object{{"success", true}, {"available", avail}});
    });
    r.add(V::get, b + "/admin/task-types/detect", Access::Admin, [&app](Request&) {
        json::array detected;
        auto seeds = json::parse(kSeedTaskTypes);
        for (auto& v : seeds.get_array()) {
            auto& a = v.get_array();
            std::string id = as_text(a[1]);
            // Reports just those built-in task types that are missing from the store, for example
            // after one was deleted.
            if (find_task_type(app, id)) continue;
            std::string label = as_text(a[2]);
            // "商品视频|图生视频" gives the group "商品视频". Without a bar find returns npos, and substr then
            // takes the whole label as its own group.
            auto bar = label.find('|');
            detected.push_back(json::object{{"commandId", id}, {"label", label}, {"group", label.substr(0, bar)},
                                            {"groupLabel", label.substr(0, bar)}, {"location", "sidebar"},
                                            {"description", label},
                                            {"defaultParams", json::object{{"primary_model_type", a[3]}, {"level_multiplier", 1}}}});
        }
        return json_response(json::object{{"success", true}, {"detected", detected}});
    });
    r.add(V::post, b + "/admin/task-types/batch-create", Access::Admin, [&app, &task_types](Request& q) {
        int created = 0;
        if (auto* ids = jfind(q.json(), "task_ids"); ids && ids->is_array())
            for (auto& v : ids->get_array()) {
                std::string id = as_text(v);
                // The test sees the records created earlier in this loop, so a name listed twice
                // is created once and counted once.
                if (id.empty() || find_task_type(app, id)) continue;
                // The name alone is enough: normalise_task_type fills in the rest, with the id as
                // display name, kind "drawing" and multiplier 1.
                create_record(app, task_types, json::object{{"task_id", id}});
                ++created;
            }
        return json_response(json::object{{"success", true}, {"created", created}, {"count", created}});
    });
    add_resource_routes(app, task_types);

    // Provider keys: masked in lists, revealed one at a time.
    auto& keys = resource_kind("api_keys");
    r.add(V::get, b + "/admin/api-keys/groups", Access::Admin, [&app](Request&) {
        std::map<std::string, int> groups;
        // Groups exist only through the keys that name them, so a group disappears with its last
        // key. Keys without a group are counted under "default".
        for (auto& [id, k] : list_records(*app.db, "api_keys")) ++groups[jstr(k, "groupId", "default")];
        json::array out;
        for (auto& [n, c] : groups) out.push_back(json::object{{"name", n}, {"key_count", c}});
        return json_response(json::object{{"success", true}, {"groups", out}});
    });
    add_resource_routes(app, keys, [](const Request& q, const json::object& rec) {
        auto g = q.query("groupId");
        // A missing or empty groupId lists all groups. The same "default" stands in for keys
        // without a group as in the count above.
        return !g || g->empty() || jstr(rec, "groupId", "default") == *g;
    });

    r.add(V::get, b + "/admin/billing-rules", Access::Admin, [&app](Request&) {
        auto rules = get_record(*app.db, "billing_rules", 1).value_or(json::object());
        return json_response(json::object{{"success", true}, {"rules", rules}, {"data", rules}});
    });
    r.add(V::patch, b + "/admin/billing-rules", Access::Admin, [&app](Request& q) {
        auto& body = q.json();
        if (!body.is_object()) refuse(400, "请求体必须是 JSON 对象");
        // Takes the rules bare or wrapped in "rules", since normalise_billing_rules unwraps them.
        // Record 1 must exist already; seed_config sees to that.
        auto rules = update_record(app, resource_kind("billing_rules"), 1, body.get_object());
        rules.erase("updatedAt");
        return json_response(json::object{{"success", true}, {"rules", rules}});
    });

    // Function entries (menu switches).
    auto& entries = resource_kind("function_entries");
    r.add(V::get, b + "/function-entries/sidebar/status", Access::User, [&app](Request&) {
        json::object items;
        for (auto& [id, e] : list_records(*app.db, "function_entries"))
            items[jstr(e, "entry_key")] = json::object{{"is_open_to_users", jbool(e, "is_open_to_users", true)},
                                                       {"is_active", jbool(e, "is_active", true)},
                                                       {"entry_name", jstr(e, "entry_name")}};
        return json_response(json::object{{"success", true}, {"items", items}});
    });
    r.add(V::post, b + "/admin/function-entries/batch", Access::Admin, [&app, &entries](Request& q) {
        auto& body = q.json();
        // Takes either a plain list or an object with "items". The pointer leads into the request
        // body, which outlives the loop.
        const json::value* list = body.is_array() ? &body : jfind(body, "items");
        if (!list || !list->is_array()) refuse_field("items", "需要条目列表");
        int created = 0, updated = 0;
        for (auto& v : list->get_array()) {
            if (!v.is_object()) continue;
            std::optional<std::int64_t> existing;
            // Entries are matched by entry_key, not by id, so a client can send the same list
            // again and get updates instead of duplicates. Each one is stored by itself: a refusal
            // partway leaves those before it saved.
            for (auto& [id, e] : list_records(*app.db, "function_entries"))
                if (jstr(e, "entry_key") == jstr(v, "entry_key")) existing = id;
            if (existing) {
                update_record(app, entries, *existing, v.get_object());
                ++updated;
            } else {
                create_record(app, entries, v.get_object());
                ++created;
            }
        }
        return json_response(json::object{{"success", true}, {"created", created}, {"updated", updated}});
    });
    add_resource_routes(app, entries);

    // Announcements: every user reads the active public ones, administrators the alerts.
    auto& ann = resource_kind("announcements");
    auto announcement_list = [&app](bool admin_alerts) {
        std::vector<std::pair<std::int64_t, json::object>> rows = list_records(*app.db, "announcements");
        json::array items;
        // Records are kept in id order, so walking backwards puts the newest announcement first.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            auto& [id, a] = *it;
            if (!jbool(a, "active", true)) continue;
            // A record without a type counts as public, and each of the two routes gets exactly
            // the kind it asked for.
            if ((jstr(a, "type", "public") == "admin_alert") != admin_alerts) continue;
            json::object v = a;
            v["id"] = id;
            items.push_back(v);
        }
        return json_response(json::object{{"success", true}, {"items", items}});
    };
    r.add(V::get, b + "/admin/announcements/active", Access::User, [announcement_list](Request&) { return announcement_list(false); });
    r.add(V::get, b + "/admin/announcements/admin-alerts", Access::Admin, [announcement_list](Request&) { return announcement_list(true); });
    add_resource_routes(app, ann, [](const Request& q, const json::object& a) {
        // Without active_only the list includes switched-off announcements, which an administrator
        // needs in order to switch them on again.
        return !query_flag(q, "active_only", false) || jbool(a, "active", true);
    });

    // Plans.
    auto& plans = resource_kind("plans");
    r.add(V::post, b + "/admin/subscription-plans/seed-defaults", Access::Admin, [&app](Request& q) {
        // With force=true the built-in plans get their original values back; without it, only
        // missing ones are added.
        return json_response(plan_seed_counts(app, query_flag(q, "force", false)));
    });
    // A hard delete is refused while orders refer to the plan; a soft one unlists it.
    r.add(V::delete_, b + "/admin/subscription-plans/{id}", Access::Admin, [&app, &plans](Request& q) {
        auto id = q.param_id("id");
        if (!get_record(*app.db, "plans", id)) refuse(404, "套餐不存在");
        // The soft form is the default. It keeps the record, so orders that refer to the plan can
        // still find it, and it can be undone with an ordinary update.
        if (!query_flag(q, "hard", false)) {
            update_record(app, plans, id, json::object{{"isActive", false}});
            return ok_response("套餐已下架");
        }
        {
            auto lock = app.db->lock();
            auto st = app.db->prepare("SELECT COUNT(*) FROM orders WHERE plan_id = ?");
            st.args(id);
            st.step();
            if (st.i64(0) > 0) refuse(400, "已被订单引用的套餐无法删除");
        }
        delete_record(*app.db, "plans", id);
        return ok_response("套餐已删除");
    });
    add_resource_routes(app, plans, [](const Request& q, const json::object& p) {
        return !query_flag(q, "is_active", false) || jbool(p, "isActive", true);
    });

    // Standard prompt templates.
    auto& funcs = resource_kind("prompt_functions");
    auto& tpls = resource_kind("prompt_templates");
    r.add(V::get, b + "/admin/prompt-templates/functions", Access::Admin, [&app, &funcs](Request& q) {
        auto scope = q.query_or("scope", ""), loc = q.query_or("entryLocation", ""), search = q.query_or("search", "");
        // Loaded once before the loop and counted for each function, instead of reading the list
        // again each time.
        auto templates = list_records(*app.db, "prompt_templates");
        json::array items;
        for (auto& [id, f] : list_records(*app.db, "prompt_functions")) {
            if (!scope.empty() && jstr(f, "scope") != scope) continue;
            if (!loc.empty() && jstr(f, "entryLocation") != loc) continue;
            // The search text may occur in the key or in the name. All filters given have to match
            // together.
            if (!search.empty() && !contains(jstr(f, "functionKey"), search) && !contains(jstr(f, "functionName"), search))
                continue;
            auto v = present(app, funcs, f, id, false);
            v["templateCount"] = std::count_if(templates.begin(), templates.end(),
                                               [&](auto& t) { return jint(t.second, "functionId") == id; });
            items.push_back(v);
        }
        return json_response(json::object{{"success", true}, {"items", items}});
    });
    r.add(V::delete_, b + "/admin/prompt-templates/functions/{id}", Access::Admin, [&app](Request& q) {
        auto id = q.param_id("id");
        if (!delete_record(*app.db, "prompt_functions", id)) refuse(404, "记录不存在");
        // The templates go with their function, since their functionId would otherwise point
        // nowhere. list_records returns a copy, so deleting inside the loop does not disturb it.
        for (auto& [tid, t] : list_records(*app.db, "prompt_templates"))
            if (jint(t, "functionId") == id) delete_record(*app.db, "prompt_templates", tid);
        return ok_response("已删除");
    });
    // The list route above adds filters and the template count, so the generic list is not wanted
    // here.
    add_resource_routes(app, funcs, {}, false);
    r.add(V::post, b + "/admin/prompt-templates/templates/{id}/set-default", Access::Admin, [&app, &tpls](Request& q) {
        auto id = q.param_id("id");
        auto t = get_record(*app.db, "prompt_templates", id);
        if (!t) refuse(404, "记录不存在");
        // Writes the flag on each template of the function, true for the chosen one and false for
        // the rest, so that one default remains. Templates of other functions are not touched.
        for (auto& [tid, other] : list_records(*app.db, "prompt_templates"))
            if (jint(other, "functionId") == jint(*t, "functionId"))
                update_record(app, tpls, tid, json::object{{"isDefault", tid == id}});
        return ok_response("已设为默认");
    });
    r.add(V::post, b + "/admin/prompt-templates/templates/{id}/clone", Access::Admin, [&app, &tpls](Request& q) {
        auto t = get_record(*app.db, "prompt_templates", q.param_id("id"));
        if (!t) refuse(404, "记录不存在");
        json::object copy = *t;
        copy["name"] = jstr(*t, "name") + " (副本)";
        // The copy needs its own key, because render-by-key answers with the first template that
        // has the key asked for. It is also not a default, so the function keeps the one it has.
        copy["templateKey"] = jstr(*t, "templateKey") + "-copy-" + random_hex(2);
        copy["isDefault"] = false;
        // Removed so that create_record stamps the copy with its own time; it keeps a createdAt
        // that is already there.
        copy.erase("createdAt");
        copy.erase("updatedAt");
        auto id = create_record(app, tpls, copy);
        auto view = present(app, tpls, *get_record(*app.db, "prompt_templates", id), id, false);
        return json_response(json::object{{"success", true}, {"data", view}});
    });
    add_resource_routes(app, tpls, [](const Request& q, const json::object& t) {
        auto f = q.query("functionId");
        // at() expects the field to exist, which normalise_prompt_template ensures by refusing a
        // template without functionId.
        return !f || f->empty() || as_text(t.at("functionId")) == *f;
    });

    // Workflow templates: every signed-in user sees the system ones and its own; system templates are read-only.
    add_resource_routes(app, resource_kind("workflow_templates"), own_or_system);

    // The user side of prompt templates.
    auto user_templates = [&app](std::optional<std::int64_t> function_id, const std::string& key) {
        json::array out;
        for (auto& [id, t] : list_records(*app.db, "prompt_templates")) {
            // No function_id means templates of all functions. Inactive ones are left out for
            // users in either case.
            if (function_id && jint(t, "functionId") != *function_id) continue;
            if (!jbool(t, "isActive", true)) continue;
            json::object v = t;
            v["id"] = id;
            // Adds the names that the user pages read beside the stored ones; the stored fields
            // stay in the answer as well.
            v["templateName"] = jstr(t, "name");
            v["prompt"] = jstr(t, "userPromptTemplate");
            v["functionKey"] = key;
            out.push_back(v);
        }
        return out;
    };
    r.add(V::get, b + "/prompt-templates/functions/{functionKey}", Access::User, [&app, user_templates](Request& q) {
        for (auto& [id, f] : list_records(*app.db, "prompt_functions"))
            if (jstr(f, "functionKey") == q.param("functionKey")) {
                json::object fn = f;
                fn["id"] = id;
                return json_response(json::object{
                    {"success", true},
                    {"data", json::object{{"function", fn}, {"templates", user_templates(id, jstr(f, "functionKey"))}}}});
            }
        // An unknown key is not an error here: the answer is a success with a null function and an
        // empty list, so a page can open without a template.
        return json_response(json::object{{"success", true}, {"data", json::object{{"function", nullptr}, {"templates", json::array()}}}});
    });
    r.add(V::get, b + "/prompt-templates/functions", Access::User, [&app](Request&) {
        json::array items;
        for (auto& [id, f] : list_records(*app.db, "prompt_functions")) {
            json::object v = f;
            v["id"] = id;
            items.push_back(v);
        }
        return json_response(json::object{{"success", true}, {"data", items}, {"items", items}});
    });
    r.add(V::get, b + "/prompt-templates/templates", Access::User, [user_templates](Request& q) {
        std::optional<std::int64_t> f;
        // A functionId that is empty or holds anything but digits is ignored, and the list is then
        // not narrowed.
        if (auto v = q.query("functionId"); v && !v->empty() && v->find_first_not_of("0123456789") == std::string::npos)
            f = std::stoll(*v);
        auto items = user_templates(f, "");
        return json_response(json::object{{"success", true}, {"data", items}, {"items", items}});
    });
    r.add(V::get, b + "/prompt-templates/templates/{id}", Access::User, [&app](Request& q) {
        auto id = q.param_id("id");
        auto t = get_record(*app.db, "prompt_templates", id);
        if (!t) refuse(404, "模板不存在");
        json::object v = *t;
        v["id"] = id;
        return json_response(json::object{{"success", true}, {"data", v}});
    });
    // Replaces {name} in the text with the value of "name" from the "variables" object of the
    // body: "{product}, white" with product "cup" becomes "cup, white". Placeholders without a
    // value stay in the text as they are, and a body without variables leaves it unchanged.
    auto render_template = [](const std::string& text, const json::value& vars) {
        std::string out = text;
        if (auto* v = jfind(vars, "variables"); v && v->is_object())
            for (auto& [k, x] : v->get_object()) {
                std::string token = "{" + std::string(k) + "}";
                for (auto pos = out.find(token); pos != std::string::npos; pos = out.find(token, pos))
                    out.replace(pos, token.size(), as_text(x));
            }
        return out;
    };
    r.add(V::post, b + "/prompt-templates/templates/{id}/render", Access::User, [&app, render_template](Request& q) {
        auto t = get_record(*app.db, "prompt_templates", q.param_id("id"));
        if (!t) refuse(404, "模板不存在");
        auto text = render_template(jstr(*t, "userPromptTemplate"), q.json());
        return json_response(json::object{{"success", true}, {"data", json::object{{"prompt", text}, {"systemPrompt", jstr(*t, "systemPrompt")}}}});
    });
    r.add(V::post, b + "/prompt-templates/render-by-key/{key}", Access::User, [&app, render_template](Request& q) {
        // Takes the first template with that key, in id order. Keys generated on create or clone
        // are random, but a caller may also supply one.
        for (auto& [id, t] : list_records(*app.db, "prompt_templates"))
            if (jstr(t, "templateKey") == q.param("key")) {
                auto text = render_template(jstr(t, "userPromptTemplate"), q.json());
                return json_response(json::object{{"success", true}, {"data", json::object{{"prompt", text}, {"systemPrompt", jstr(t, "systemPrompt")}}}});
            }
        // Ends the handler by itself, which is why no return follows it.
        refuse(404, "模板不存在");
    });
    r.add(V::get, b + "/prompt-templates/sync-check", Access::User, [&app](Request&) {
        // The version is simply the number of templates, so editing one does not change it, and
        // needSync is fixed at false.
        return json_response(json::object{{"success", true}, {"data", json::object{{"version", list_records(*app.db, "prompt_templates").size()}, {"needSync", false}}}});
    });
    r.add(V::post, b + "/prompt-templates/sync", Access::User, [&app](Request&) {
        // Changes nothing in the store; it reports how many templates there are.
        return json_response(json::object{{"success", true}, {"data", json::object{{"synced", list_records(*app.db, "prompt_templates").size()}}}});
    });
}

// register_config has no direct caller here. This object hands it over during static
// initialisation, so removing it would take all the routes above away without a compile error.
static const RouteGroup routes("resources", register_config);

}  // namespace cloud
