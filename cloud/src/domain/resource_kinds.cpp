// The rules of each kind of configuration record: validation, defaults and the answer form.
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

// Defines how each kind of configuration record is checked, completed and shown. A normalise
// function edits the record in place: when creating it demands the required fields and fills
// defaults, and for a patch it checks just the fields that are present. A present function builds
// the answer form from the stored record. The table in kinds ties these functions to the kind's
// path, answer keys, secret and fixed fields and access guards, and other code reaches an entry
// through resource_kind.
json::object parse_object(const std::string& text) {
    boost::system::error_code ec;
    auto v = json::parse(text, ec);
    // Malformed text and JSON that is not an object both give an empty object, so a damaged row
    // reads as a record without fields instead of raising an error.
    if (ec || !v.is_object()) return {};
    return std::move(v.get_object());
}

// Shows the first and last four characters, so abcdefghijkl becomes abcd****ijkl. A key of up to 8
// characters would be shown whole that way and is replaced entirely.
std::string mask_key(const std::string& k) {
    if (k.size() <= 8) return "****";
    return k.substr(0, 4) + "****" + k.substr(k.size() - 4);
}

// Recognises the output of mask_key and bullet-masked form fields, so a form that sends a masked
// key back does not overwrite the real one. A genuine secret containing four asterisks in a row
// would be taken for a mask too.
bool placeholder_secret(const std::string& v) {
    return v.empty() || v.find("****") != std::string::npos || v.find("•") != std::string::npos;
}

// Text made only of blanks counts as missing.
void require_text(const json::object& r, const char* field, const char* msg) {
    if (trim(jstr(r, field)).empty()) refuse_field(field, msg);
}

// Renames camelCase keys to the stored snake_case. If both spellings are sent, the snake_case
// value wins and the other is discarded.
void snake_keys(json::object& r, std::initializer_list<std::pair<const char*, const char*>> names) {
    for (auto [camel, snake] : names) {
        if (auto* v = jfind(r, camel)) {
            if (!jfind(r, snake)) {
                // The copy is needed because adding a key can move the object's elements, and v
                // points at one of them.
                json::value copy = *v;
                r[snake] = std::move(copy);
            }
            r.erase(camel);
        }
    }
}

// An absent field passes, which lets the same check serve patches. Empty text passes only where
// the list contains it.
void one_of(const json::object& r, const char* key, std::initializer_list<const char*> values) {
    auto* v = jfind(r, key);
    if (!v) return;
    std::string s = as_text(*v);
    for (auto* x : values)
        if (s == x) return;
    refuse_field(key, std::string("无效的取值: ") + s);
}

// Folds the two alternative names into the main ones: image becomes drawing and llm becomes
// language. Other types come back in lower case but otherwise unchanged.
std::string caller_kind_model_type(const json::object& m) {
    auto t = lower(jstr(m, "model_type", jstr(m, "modelType")));
    if (t == "image") return "drawing";
    if (t == "llm") return "language";
    return t;
}

// Entries may be plain names or objects with a capability key, and both forms may be mixed: "a"
// followed by {"capability": "b"} gives a and b. Objects without that key are skipped.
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
    if (auto* b = jfind(r, "billing"); b && b->is_object()) {
        // A copy, because the assignments to r below can move the element b points to.
        auto bo = b->get_object();
        // Values in the nested billing object replace flat ones of the same meaning. They are in
        // place before the renaming, so a camelCase billingMode cannot override them either.
        if (auto* v = jfind(bo, "mode")) r["billing_mode"] = *v;
        for (const char* k : {"base_cost", "per_k_cost", "premium_multiplier"})
            if (auto* v = jfind(bo, k)) r[k] = *v;
        r.erase("billing");
    }
    snake_keys(r, {{"modelName", "model_name"}, {"displayName", "display_name"}, {"brandAlias", "brand_alias"},
                   {"modelType", "model_type"}, {"isDefault", "is_default"}, {"isActive", "is_active"},
                   {"sortOrder", "sort_order"}, {"billingMode", "billing_mode"}, {"baseCost", "base_cost"},
                   {"perKCost", "per_k_cost"}, {"iconType", "icon_type"}, {"paramDefinitions", "param_definitions"}});
    // Defaults come after the renaming. Filled in earlier, a default display_name would count as
    // the snake_case value and displace the displayName the caller sent.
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
        default_to(r, "billing_mode", "param");
        default_to(r, "base_cost", 10);
        default_to(r, "per_k_cost", 5);
        default_to(r, "premium_multiplier", 1);
        default_to(r, "direct_download", true);
        default_to(r, "param_definitions", json::array());
        default_to(r, "request_mapping", json::object());
        default_to(r, "response_mapping", json::object());
    }
    // From here on the checks apply to patches as well, but only to fields that are present.
    one_of(r, "model_type", {"drawing", "image", "video", "language", "audio", "llm"});
    one_of(r, "billing_mode", {"param", "per_call", "per_task"});
    one_of(r, "visibility_mode", {"public", "verified", "private", "internal", "hidden", ""});
    for (const char* k : {"base_cost", "per_k_cost", "premium_multiplier"})
        if (auto* v = jfind(r, k)) {
            auto n = as_number(*v);
            if (!n || *n < 0) refuse_field(k, "必须是不小于 0 的数字");
            // Stores the parsed number, so later readers get a number even where the input was
            // given as text.
            r[k] = *n;
        }
}

// Adds a few descriptive fields to the public view, and only where they are stored. The unnamed
// parameters exist to fit the signature shared by the present functions.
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
        // Blank text is treated as missing here, so an empty form field becomes 1 instead of
        // reaching the number check below.
        if (!jfind(r, "level_multiplier") || trim(as_text(r["level_multiplier"])).empty()) r["level_multiplier"] = 1;
    }
    one_of(r, "primary_model_type", {"drawing", "video", "language", "audio", "llm", "image"});
    if (auto* v = jfind(r, "level_multiplier")) {
        auto n = as_number(*v);
        if (!n || *n < 0 || *n > 100) refuse_field("level_multiplier", "倍率必须在 0 到 100 之间");
        // Rounded to three decimals: 1.23456 is stored as 1.235.
        r["level_multiplier"] = std::round(*n * 1000) / 1000;
    }
    if (auto* v = jfind(r, "llm_model_id")) {
        auto n = as_number(*v);
        // A value that is not a number clears the link to the language model instead of being
        // refused; fractions are cut off.
        if (!n) r["llm_model_id"] = nullptr;
        else r["llm_model_id"] = static_cast<std::int64_t>(*n);
    }
}

// Keeps the stored fields and adds camelCase twins. The two flags are always true or false in the
// twins, while the other twins are null when nothing is stored.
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

// The key text is still in the record at this point, because create_record splits off the secrets
// after normalising. A patch may leave it out, and the stored key then remains.
void normalise_api_key(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "name", "名称不能为空");
        require_text(r, "keyValue", "密钥不能为空");
        default_to(r, "groupId", "default");
        default_to(r, "isActive", true);
    }
}

// Reads the key from the sealed column, as the record itself does not contain it. The key is shown
// in full only when the caller asks for it.
json::object present_api_key(App& app, const json::object& r, std::int64_t id, bool full) {
    json::object v{{"id", id},
                   {"name", jstr(r, "name")},
                   {"groupId", jstr(r, "groupId", "default")},
                   {"isActive", jbool(r, "isActive", true)},
                   {"createdAt", jstr(r, "createdAt")}};
    std::string key;
    // With no stored or readable secret the key stays empty, which shows as **** when masked.
    if (auto s = record_secrets(app, "api_keys", id)) key = jstr(*s, "keyValue");
    v["keyValue"] = full ? key : mask_key(key);
    v["masked"] = !full;
    return v;
}

// Patches go through unchanged; required fields and defaults concern creation alone.
void normalise_entry(json::object& r, bool creating) {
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
        // Counts characters rather than bytes by skipping UTF-8 continuation bytes, which have the
        // bit pattern 10xxxxxx. A title of 100 Chinese characters is 300 bytes long and still
        // passes.
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        if (n > 100) refuse_field("title", "标题不能超过100个字符");
    }
    one_of(r, "type", {"public", "admin_alert"});
    one_of(r, "level", {"info", "warning", "error"});
}

// Derives a code from the ASCII letters and digits of the name and drops other characters. "Pro
// Plan_2" becomes pro-plan-2, and a name written entirely in Chinese leaves nothing and gets plan-
// with a random suffix.
std::string code_from_name(const std::string& name) {
    std::string code;
    // The unsigned type matters, since std::isalnum is undefined for the negative values that
    // bytes above 127 can have as plain char.
    for (unsigned char c : name) {
        // A separator is added only after a letter or digit, so leading ones vanish and runs
        // collapse into one hyphen.
        if (std::isalnum(c)) code += static_cast<char>(std::tolower(c));
        else if (c == ' ' || c == '_' || c == '-') code += code.empty() || code.back() == '-' ? "" : "-";
    }
    if (code.empty()) code = "plan-" + random_hex(3);
    return code;
}

void normalise_plan(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "name", "套餐名称不能为空");
        // A generated code passes through the same pattern check below as one supplied by the
        // caller, including its limit of 64 characters.
        if (trim(jstr(r, "code")).empty()) r["code"] = code_from_name(jstr(r, "name"));
        default_to(r, "planType", "monthly");
        default_to(r, "payType", "both");
        // Prices are kept as text; price_order converts them to numbers when it prices an order.
        default_to(r, "monthlyPrice", "0");
        default_to(r, "includedPoints", 0);
        default_to(r, "description", "");
        default_to(r, "sortOrder", 99);
        default_to(r, "isActive", true);
    }
    if (auto* c = jfind(r, "code")) {
        // Static so that the expression is compiled once and not on each call.
        static const std::regex re("^[a-z0-9_-]{1,64}$");
        if (!std::regex_match(as_text(*c), re)) refuse_field("code", "套餐编码只能包含小写字母、数字、下划线和连字符");
    }
    one_of(r, "planType", {"monthly", "yearly", "topup", "resource_pack", "enterprise"});
    one_of(r, "payType", {"wechat", "alipay", "both"});
    // The limit is in bytes: 80 bytes hold 20 characters of four bytes each, the longest UTF-8
    // form.
    if (auto* b = jfind(r, "badge"); b && as_text(*b).size() > 80) refuse_field("badge", "角标不能超过20个字符");
}

// Used by the kinds that show their record as stored, with only the id added.
json::object present_plain(App&, const json::object& r, std::int64_t id, bool) {
    json::object v = r;
    v["id"] = id;
    return v;
}

void normalise_prompt_function(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "functionKey", "功能标识不能为空");
        // The name falls back to the key, so a function created with nothing but its key still has
        // something to display.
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
        if (!jnum(r, "functionId")) refuse_field("functionId", "缺少所属功能 functionId");
        require_text(r, "name", "模板名称不能为空");
        // Generated once at creation; the kind's table entry lists templateKey as fixed, so later
        // patches cannot change it.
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
    if (auto* inner = jfind(r, "rules"); inner && inner->is_object()) {
        // Taken out first because inner lies inside r and would be destroyed while r is being
        // assigned. Fields sent beside the rules object are dropped with the rest of the old r.
        json::object flat = inner->get_object();
        r = std::move(flat);
    }
    if (creating) {
        default_to(r, "llm_points_per_call", 5);
        default_to(r, "resolution_tiers", json::array());
        default_to(r, "formulas", json::object());
    }
    if (auto* v = jfind(r, "llm_points_per_call")) {
        auto n = as_number(*v);
        if (!n || *n < 0) refuse_field("llm_points_per_call", "必须是不小于 0 的数字");
        // Stored as a number, the form in which llm_points_per_call looks it up.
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
    // Ownership is not for the body to decide. On creation the on_create hook stamps both fields
    // afterwards, and on a patch the stored values remain.
    r.erase("isSystem");
    r.erase("ownerId");
    for (const char* k : {"width", "height"})
        if (auto* v = jfind(r, k)) {
            auto n = as_number(*v);
            // The range is tested before the fraction is cut off: 1024.9 is stored as 1024, while
            // 255.9 is refused.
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
        // The steps, the status and the empty task list are set regardless of what the body
        // contains, so a new run always begins as PENDING with three pending steps.
        json::array steps;
        for (auto [key, name] : {std::pair{"plan", "规划"}, {"generate", "生成"}, {"review", "检查"}})
            steps.push_back(json::object{{"stepKey", key}, {"stepName", name}, {"status", "PENDING"}});
        r["steps"] = steps;
        r["status"] = "PENDING";
        r["tasks"] = json::array();
    }
    r.erase("isSystem");
    r.erase("ownerId");
    // A patch may move the status to one of these values; the order of transitions is not checked
    // here.
    one_of(r, "status", {"PENDING", "RUNNING", "SUCCESS", "FAILED", "CANCELLED"});
}

void normalise_workflow(json::object& r, bool creating) {
    if (creating) {
        require_text(r, "name", "工作流名称不能为空");
        // In contrast to a run, a workflow may be created with another status from the list below;
        // DRAFT is just the default.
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
    // Tests that these are lists without looking at their entries. It applies to patches too.
    for (const char* k : {"nodes", "edges", "tags"})
        if (auto* v = jfind(r, k); v && !v->is_array()) refuse_field(k, std::string(k) + " 必须是列表");
}

// Built once on first use and constant afterwards, so references to its entries stay valid for the
// life of the program. The entries are filled by position: after the path and the two answer keys
// come the unique field, the secret fields and the fixed fields, then the update verb and the
// first id. Mixing up the two field lists would still compile.
const std::vector<ResourceKind>& kinds() {
    static const std::vector<ResourceKind> all = [] {
        std::vector<ResourceKind> v;
        v.push_back({"models", "/api/v1/admin/models", "items", "model", "model_name", {"api_key", "api_headers"}, {},
                     http::verb::patch, 2000, normalise_model, present_model});
        v.push_back({"task_types", "/api/v1/admin/task-types", "items", "task_type", "task_id", {}, {}, http::verb::patch,
                     5000, normalise_task_type, present_task_type});
        // Naming keyValue as a secret field is what keeps it out of the data column;
        // present_api_key gets it back through record_secrets.
        v.push_back({"api_keys", "/api/v1/admin/api-keys", "keys", "key", "name", {"keyValue"}, {}, http::verb::patch, 1,
                     normalise_api_key, present_api_key});
        v.push_back({"function_entries", "/api/v1/admin/function-entries", "items", "entry", "entry_key", {}, {},
                     http::verb::put, 1, normalise_entry, present_plain});
        v.push_back({"announcements", "/api/v1/admin/announcements", "items", "announcement", "", {}, {}, http::verb::put,
                     1, normalise_announcement, present_plain});
        // The code is both unique and fixed: no two plans share one, and it cannot change after
        // creation.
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
        wt.access = Access::User;
        wt.bare_list = true;
        // Runs after normalising, which has removed whatever the body claimed for these two
        // fields.
        wt.on_create = [](const Request& q, json::object& r) {
            r["isSystem"] = false;
            r["ownerId"] = q.user->id;
        };
        // The system check comes first, so it holds for admins as well. For other templates an
        // admin may edit those of every user.
        wt.write_guard = [](const Request& q, const json::object& r) {
            if (jbool(r, "isSystem")) refuse(403, "系统模板不可修改");
            if (!q.user->is_admin && jint(r, "ownerId") != q.user->id) refuse(403, "只能修改自己创建的模板");
        };
        // A seller's own templates are not shown to other sellers: they read the system ones only.
        wt.read_guard = [](const Request& q, const json::object& r) {
            if (!own_or_system(q, r)) refuse(404, "模板不存在");
        };
        v.push_back(std::move(wt));

        // Unlike the template guard, this answers 404 for someone else's record, the same as for
        // one that does not exist. System records are closed to writing even for admins.
        auto owner_guard = [](const Request& q, const json::object& r) {
            if (jbool(r, "isSystem")) refuse(403, "系统记录不可修改");
            if (!q.user->is_admin && jint(r, "ownerId") != q.user->id) refuse(404, "记录不存在");
        };
        auto owner_read = [](const Request& q, const json::object& r) {
            if (!jbool(r, "isSystem") && !q.user->is_admin && jint(r, "ownerId") != q.user->id) refuse(404, "记录不存在");
        };
        auto stamp = [](const Request& q, json::object& r) {
            r["isSystem"] = false;
            r["ownerId"] = q.user->id;
        };
        // Records a user owns: system records are readable by all, the rest only by their owner or an admin.
        auto add_owned = [&](ResourceKind k) {
            // Sets the access level, guards and stamp together, so an owned kind cannot be added
            // with one of them forgotten. The guards capture nothing and can outlive this
            // initialiser.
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
        // Built as a named object because bare_list has to be set before add_owned takes it over.
        ResourceKind flows{"workflows", "/api/v1/workflows", "items", "workflow", "", {}, {}, http::verb::put, 1,
                           normalise_workflow, present_plain};
        flows.bare_list = true;
        add_owned(std::move(flows));
        return v;
    }();
    return all;
}


// An unknown name is treated as a programming error and throws. The returned reference points into
// the static table and need not be copied.
const ResourceKind& resource_kind(const std::string& name) {
    for (auto& k : kinds())
        if (k.name == name) return k;
    throw std::logic_error("unknown resource kind " + name);
}
}  // namespace cloud
