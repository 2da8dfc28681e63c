// The configuration endpoints: models, task types, keys, entries, plans, templates and the rest.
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

// Registers the routes through which administrators maintain configuration records and signed-in
// users read the parts meant for them. Handlers take records from app.db, filter and reshape them
// as JSON, and write through create_record, update_record or delete_record. Special cases are
// written out by hand, while add_resource_routes supplies the general routes for a resource kind,
// in places with a filter on its rows. Switches in the query string go through query_flag: an
// absent one yields the fallback, and a present one is true for "true" or "1" in any letter case
// and false for any other text.
static bool query_flag(const Request& q, const char* name, bool fallback) {
    auto v = q.query(name);
    if (!v) return fallback;
    auto l = lower(*v);
    return l == "true" || l == "1";
}

// The handlers outlive this call, so they copy the helper lambdas and hold references to just the
// app and the resource kinds. Those objects must last as long as the router; capturing another
// local here by reference would leave it dangling.
static void register_config(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    // System initialisation: one answer for every signed-in user, without provider secrets.
    r.add(V::get, b + "/admin/models/system/init", Access::User, [&app](Request& q) {
        json::array models;
        json::object matrix;
        std::string default_model;
        // One pass fills the model list, the capability matrix and the default model. The matrix
        // is keyed by model_name, so two active models with the same name appear twice in the list
        // but share one matrix entry, holding the later model's capabilities.
        for (auto& m : active_models(app)) {
            matrix[jstr(m, "model_name")] = capability_names(m);
            // The first active drawing model flagged as default wins. A default language model is
            // passed over, because this name is meant for drawing. If no model qualifies the name
            // stays empty, and the reply below puts a fixed fallback name in its place.
            if (default_model.empty() && jbool(m, "is_default") && caller_kind_model_type(m) == "drawing")
                default_model = jstr(m, "model_name");
            models.push_back(m);
        }
        // The balance is declared outside the block so that it survives it. The lock is held while
        // load_pots reads the database and is released before the reply is built.
        Pots p;
        {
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
        // The matrix is built the same way as in system/init, so a change to its keys or values
        // belongs in both handlers.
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
            // For users visibility is decided here, and their is_active parameter has no effect.
            if (!admin && !visible_to_users(m)) continue;
            // For administrators is_active=true drops inactive models. is_active=false does not
            // select the inactive ones: it lists everything, just as leaving the parameter out
            // does. A model without the field counts as active.
            if (admin && only_active && query_flag(q, "is_active", false) && !jbool(m, "is_active", true)) continue;
            if (!type.empty()) {
                auto t = caller_kind_model_type(m);
                // Callers may say "image" for what is called "drawing" here. For example,
                // model_type=Image is lowered to "image", compared as "drawing", and so returns
                // the drawing models; other types are compared as they are.
                if (t != (type == "image" ? "drawing" : type)) continue;
            }
            items.push_back(admin ? present_model(app, m, id, false) : model_public_view(m, id));
        }
        // The total is the number of rows left after filtering, not the number of stored models.
        return json_response(json::object{{"success", true}, {"items", items}, {"total", items.size()}});
    });
    r.add(V::get, b + "/admin/models/{id}/api-key", Access::Admin, [&app](Request& q) {
        auto id = q.param_id("id");
        // This check tells the two empty cases apart: an unknown model answers 404, while a known
        // model with no stored secrets answers success with an empty key.
        if (!get_record(*app.db, "models", id)) refuse(404, "模型不存在");
        auto s = record_secrets(app, "models", id);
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
        std::string prompt = jstr(q.json(), "prompt", "一间修车铺");
        // The address is for display and is a plain concatenation. No slash is added between the
        // parts, so one of the two stored values has to supply it.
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
        // The same list is returned as both current and recommended, so the caller sees no
        // difference between them.
        auto caps = capability_names(*m);
        return json_response(json::object{{"success", true}, {"message", "能力查询完成（本地模拟）"},
                                          {"current_capabilities", caps}, {"recommended_capabilities", caps}});
    });
    r.add(V::post, b + "/admin/models/auto-configure", Access::Admin, [](Request& q) {
        auto& body = q.json();
        std::string name = jstr(body, "model_name");
        std::string hint = jstr(body, "model_type_hint", "drawing");
        // The fallback above covers a missing hint; this line covers one sent as an empty string.
        if (hint.empty()) hint = "drawing";
        // Only the exact hint "language" selects chat. Every other hint, including "video" or
        // "audio", gets the two image capabilities. The hint itself is echoed unchanged as the
        // model type in both parts of the reply.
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
        // At least one entry has to name std::pair, since the element type is deduced from it. The
        // bare braces that follow are then converted to that type; a list of bare braces alone
        // would not compile.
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
        // The set removes duplicates and sorts the names, so ten models from two providers give
        // two entries in alphabetical order. Models with an empty provider are left out.
        std::set<std::string> names;
        for (auto& [id, m] : list_records(*app.db, "models"))
            if (!jstr(m, "provider").empty()) names.insert(jstr(m, "provider"));
        json::array p;
        for (auto& n : names) p.push_back(json::object{{"label", n}, {"value", n}});
        return json_response(json::object{{"success", true}, {"providers", p}});
    });
    add_resource_routes(app, models, {}, false);

    // Task types.
    auto& task_types = resource_kind("task_types");
    r.add(V::get, b + "/task-types", Access::User, [&app](Request&) {
        json::array items;
        // This list drops inactive types, whereas the availability route below keeps them and
        // reports false. Both treat a type without is_active as active, and that default must stay
        // the same in the two handlers.
        for (auto& t : all_task_types(app))
            if (jbool(t, "is_active", true)) items.push_back(t);
        return json_response(json::object{{"success", true}, {"items", items}});
    });
    r.add(V::get, b + "/task-types/available", Access::User, [&app](Request&) {
        json::object avail;
        for (auto& t : all_task_types(app)) avail[jstr(t, "task_id")] = jbool(t, "is_active", true);
        return json_response(json::object{{"success", true}, {"available", avail}});
    });
    r.add(V::get, b + "/admin/task-types/detect", Access::Admin, [&app](Request&) {
        json::array detected;
        // Each seed is an array read by position: index 1 is the task id, 2 the label and 3 the
        // primary model type. Reordering the seed data would change the meaning of these reads.
        auto seeds = json::parse(kSeedTaskTypes);
        for (auto& v : seeds.get_array()) {
            auto& a = v.get_array();
            std::string id = as_text(a[1]);
            // Seeds whose id is already a known task type are skipped, so the reply holds just the
            // ones still to be added. Nothing is stored by this route.
            if (find_task_type(app, id)) continue;
            std::string label = as_text(a[2]);
            // The part before the bar becomes the group: "Image|Upscale" gives "Image". With no
            // bar, find returns npos, and substr(0, npos) takes the whole label. The label field
            // keeps the full text either way.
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
        // A missing or non-array task_ids is not an error; the reply then reports zero created.
        if (auto* ids = jfind(q.json(), "task_ids"); ids && ids->is_array())
            for (auto& v : ids->get_array()) {
                std::string id = as_text(v);
                // Empty ids and ids that already exist are passed over and not counted, so sending
                // the same list again creates nothing new.
                if (id.empty() || find_task_type(app, id)) continue;
                // The new record is given the id alone; its other fields are left to create_record
                // and the resource kind.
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
        // A key without groupId is counted under "default". The map orders groups by name, and a
        // group appears only if at least one key belongs to it.
        for (auto& [id, k] : list_records(*app.db, "api_keys")) ++groups[jstr(k, "groupId", "default")];
        json::array out;
        for (auto& [n, c] : groups) out.push_back(json::object{{"name", n}, {"key_count", c}});
        return json_response(json::object{{"success", true}, {"groups", out}});
    });
    add_resource_routes(app, keys, [](const Request& q, const json::object& rec) {
        auto g = q.query("groupId");
        // The fallback has to match the one used for the group counts. Otherwise choosing
        // "default" would show fewer keys than its count promises. An absent or empty groupId
        // lists keys from every group.
        return !g || g->empty() || jstr(rec, "groupId", "default") == *g;
    });

    r.add(V::get, b + "/admin/billing-rules", Access::Admin, [&app](Request&) {
        // Billing rules live in a single record with id 1. Before it exists the reply carries an
        // empty object rather than a 404.
        auto rules = get_record(*app.db, "billing_rules", 1).value_or(json::object());
        return json_response(json::object{{"success", true}, {"rules", rules}, {"data", rules}});
    });
    r.add(V::patch, b + "/admin/billing-rules", Access::Admin, [&app](Request& q) {
        auto& body = q.json();
        // The kind is checked first because get_object below does not check it and needs a real
        // object.
        if (!body.is_object()) refuse(400, "请求体必须是 JSON 对象");
        auto rules = update_record(app, resource_kind("billing_rules"), 1, body.get_object());
        // The erase works on a local copy, so the timestamp disappears from the reply and not from
        // the stored record.
        rules.erase("updatedAt");
        return json_response(json::object{{"success", true}, {"rules", rules}});
    });

    // Function entries (menu switches).
    auto& entries = resource_kind("function_entries");
    r.add(V::get, b + "/function-entries/sidebar/status", Access::User, [&app](Request&) {
        json::object items;
        // The result is keyed by entry_key, so if two records share a key the later one is shown.
        // A missing switch counts as on: an entry is open and active until a record says
        // otherwise.
        for (auto& [id, e] : list_records(*app.db, "function_entries"))
            items[jstr(e, "entry_key")] = json::object{{"is_open_to_users", jbool(e, "is_open_to_users", true)},
                                                       {"is_active", jbool(e, "is_active", true)},
                                                       {"entry_name", jstr(e, "entry_name")}};
        return json_response(json::object{{"success", true}, {"items", items}});
    });
    r.add(V::post, b + "/admin/function-entries/batch", Access::Admin, [&app, &entries](Request& q) {
        auto& body = q.json();
        // The body may be the array itself or an object holding it under "items". With neither,
        // the pointer is null or refers to another kind of value, and the request is refused
        // before anything is written.
        const json::value* list = body.is_array() ? &body : jfind(body, "items");
        if (!list || !list->is_array()) refuse_field("items", "需要条目列表");
        int created = 0, updated = 0;
        for (auto& v : list->get_array()) {
            if (!v.is_object()) continue;
            std::optional<std::int64_t> existing;
            // Records are read again for each item, so an entry created earlier in the same batch
            // is found by a later item with the same key and updated. That pair counts as one
            // created and one updated. If several stored records share the key, the last one is
            // updated.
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
        // Rows are walked backwards, so the reply reverses the order of list_records.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            auto& [id, a] = *it;
            if (!jbool(a, "active", true)) continue;
            // One comparison serves both lists. A record with no type counts as "public", and any
            // type other than "admin_alert" belongs to the public side: with admin_alerts false it
            // stays, with true it is skipped.
            if ((jstr(a, "type", "public") == "admin_alert") != admin_alerts) continue;
            // The id is stored beside the record rather than in it, so it is added to a copy here.
            json::object v = a;
            v["id"] = id;
            items.push_back(v);
        }
        return json_response(json::object{{"success", true}, {"items", items}});
    };
    r.add(V::get, b + "/admin/announcements/active", Access::User, [announcement_list](Request&) { return announcement_list(false); });
    r.add(V::get, b + "/admin/announcements/admin-alerts", Access::Admin, [announcement_list](Request&) { return announcement_list(true); });
    add_resource_routes(app, ann, [](const Request& q, const json::object& a) {
        // Without active_only, or with it set to false, inactive announcements are listed too, so
        // administrators can still find them.
        return !query_flag(q, "active_only", false) || jbool(a, "active", true);
    });

    // Plans.
    auto& plans = resource_kind("plans");
    r.add(V::post, b + "/admin/subscription-plans/seed-defaults", Access::Admin, [&app](Request& q) {
        return json_response(plan_seed_counts(app, query_flag(q, "force", false)));
    });
    // A hard delete is refused while orders refer to the plan; a soft one unlists it.
    r.add(V::delete_, b + "/admin/subscription-plans/{id}", Access::Admin, [&app, &plans](Request& q) {
        auto id = q.param_id("id");
        if (!get_record(*app.db, "plans", id)) refuse(404, "套餐不存在");
        // Unlisting is the default; the row is removed only with hard=true or hard=1. The soft
        // path keeps the record and sets isActive to false, so existing orders still find their
        // plan.
        if (!query_flag(q, "hard", false)) {
            update_record(app, plans, id, json::object{{"isActive", false}});
            return ok_response("套餐已下架");
        }
        {
            auto lock = app.db->lock();
            auto st = app.db->prepare("SELECT COUNT(*) FROM orders WHERE plan_id = ?");
            st.args(id);
            st.step();
            // A single order is enough to refuse, whatever its state, because the query counts by
            // plan_id alone.
            if (st.i64(0) > 0) refuse(400, "已被订单引用的套餐无法删除");
        }
        delete_record(*app.db, "plans", id);
        return ok_response("套餐已删除");
    });
    add_resource_routes(app, plans, [](const Request& q, const json::object& p) {
        // is_active=true hides unlisted plans; is_active=false hides nothing.
        return !query_flag(q, "is_active", false) || jbool(p, "isActive", true);
    });

    // Standard prompt templates.
    auto& funcs = resource_kind("prompt_functions");
    auto& tpls = resource_kind("prompt_templates");
    r.add(V::get, b + "/admin/prompt-templates/functions", Access::Admin, [&app, &funcs](Request& q) {
        auto scope = q.query_or("scope", ""), loc = q.query_or("entryLocation", ""), search = q.query_or("search", "");
        // Templates are read once, before the loop, so counting them for each function needs no
        // further database reads.
        auto templates = list_records(*app.db, "prompt_templates");
        json::array items;
        for (auto& [id, f] : list_records(*app.db, "prompt_functions")) {
            if (!scope.empty() && jstr(f, "scope") != scope) continue;
            if (!loc.empty() && jstr(f, "entryLocation") != loc) continue;
            // A function is dropped when neither its key nor its name contains the search text; a
            // match in one of them is enough. The scope, location and search filters must all
            // pass.
            if (!search.empty() && !contains(jstr(f, "functionKey"), search) && !contains(jstr(f, "functionName"), search))
                continue;
            auto v = funcs.present(app, f, id, false);
            // Inactive templates are counted too, so this number can be higher than the number of
            // templates users see for the function.
            v["templateCount"] = std::count_if(templates.begin(), templates.end(),
                                               [&](auto& t) { return jint(t.second, "functionId") == id; });
            items.push_back(v);
        }
        return json_response(json::object{{"success", true}, {"items", items}});
    });
    r.add(V::delete_, b + "/admin/prompt-templates/functions/{id}", Access::Admin, [&app](Request& q) {
        auto id = q.param_id("id");
        if (!delete_record(*app.db, "prompt_functions", id)) refuse(404, "记录不存在");
        // The templates go with their function, so that none is left with a functionId pointing at
        // a deleted record. This runs after the delete succeeded, so an unknown id touches no
        // templates.
        for (auto& [tid, t] : list_records(*app.db, "prompt_templates"))
            if (jint(t, "functionId") == id) delete_record(*app.db, "prompt_templates", tid);
        return ok_response("已删除");
    });
    add_resource_routes(app, funcs, {}, false);
    r.add(V::post, b + "/admin/prompt-templates/templates/{id}/set-default", Access::Admin, [&app, &tpls](Request& q) {
        auto id = q.param_id("id");
        auto t = get_record(*app.db, "prompt_templates", id);
        if (!t) refuse(404, "记录不存在");
        // Every template of the same function is rewritten, not just the chosen one, which leaves
        // a single default. If function 3 has templates 7, 8 and 9, choosing 8 writes false, true
        // and false. Templates of other functions keep their flags.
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
        // The suffix keeps the copy's key apart from the source's. Rendering by key takes the
        // first match, so with a shared key one of the two could not be reached.
        copy["templateKey"] = jstr(*t, "templateKey") + "-copy-" + random_hex(2);
        // The copy gives up the default flag, or the function would end up with two defaults. Its
        // timestamps are dropped below so that it does not carry the source's dates.
        copy["isDefault"] = false;
        copy.erase("createdAt");
        copy.erase("updatedAt");
        auto id = create_record(app, tpls, copy);
        // The record is read back after saving, so the reply shows what was stored rather than the
        // copy prepared here.
        auto view = tpls.present(app, *get_record(*app.db, "prompt_templates", id), id, false);
        return json_response(json::object{{"success", true}, {"data", view}});
    });
    add_resource_routes(app, tpls, [](const Request& q, const json::object& t) {
        auto f = q.query("functionId");
        return !f || f->empty() || as_text(t.at("functionId")) == *f;
    });

    // Workflow templates: every signed-in user sees the system ones and its own; system templates are read-only.
    add_resource_routes(app, resource_kind("workflow_templates"), own_or_system);

    // The user side of prompt templates.
    auto user_templates = [&app](std::optional<std::int64_t> function_id, const std::string& key) {
        json::array out;
        for (auto& [id, t] : list_records(*app.db, "prompt_templates")) {
            if (function_id && jint(t, "functionId") != *function_id) continue;
            if (!jbool(t, "isActive", true)) continue;
            json::object v = t;
            v["id"] = id;
            // The stored fields stay, and templateName and prompt repeat two of them under the
            // names used on the user side. A change to either source field therefore shows up
            // twice in the reply.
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
        // An unknown key is answered as a success with a null function and no templates, so
        // clients must test for null and not for a 404.
        return json_response(json::object{{"success", true}, {"data", json::object{{"function", nullptr}, {"templates", json::array()}}}});
    });
    r.add(V::get, b + "/prompt-templates/functions", Access::User, [&app](Request&) {
        json::array items;
        for (auto& [id, f] : list_records(*app.db, "prompt_functions")) {
            json::object v = f;
            v["id"] = id;
            items.push_back(v);
        }
        // The same array is sent under both names, so clients reading either one get the full
        // list.
        return json_response(json::object{{"success", true}, {"data", items}, {"items", items}});
    });
    r.add(V::get, b + "/prompt-templates/templates", Access::User, [user_templates](Request& q) {
        std::optional<std::int64_t> f;
        // The value is used only if it consists of digits. Something like "12a" or "-1" leaves the
        // filter unset, and the reply then holds the active templates of all functions instead of
        // an error.
        if (auto v = q.query("functionId"); v && !v->empty() && v->find_first_not_of("0123456789") == std::string::npos)
            f = std::stoll(*v);
        // The rows may come from several functions, so functionKey is left empty here.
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
    // Takes the whole request body and uses its "variables" object; without one the text comes
    // back unchanged. Placeholders with no matching variable stay as written: "{city} in {season}"
    // with just city set to Paris gives "Paris in {season}".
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
        // Variables are filled into the user prompt alone; the system prompt is returned as
        // stored.
        return json_response(json::object{{"success", true}, {"data", json::object{{"prompt", text}, {"systemPrompt", jstr(*t, "systemPrompt")}}}});
    });
    r.add(V::post, b + "/prompt-templates/render-by-key/{key}", Access::User, [&app, render_template](Request& q) {
        // Templates are scanned in list order and the first with this key is rendered.
        for (auto& [id, t] : list_records(*app.db, "prompt_templates"))
            if (jstr(t, "templateKey") == q.param("key")) {
                auto text = render_template(jstr(t, "userPromptTemplate"), q.json());
                return json_response(json::object{{"success", true}, {"data", json::object{{"prompt", text}, {"systemPrompt", jstr(t, "systemPrompt")}}}});
            }
        // Reached when no template has the key. refuse does not return to the handler, which is
        // why no response follows it.
        refuse(404, "模板不存在");
    });
    r.add(V::get, b + "/prompt-templates/sync-check", Access::User, [&app](Request&) {
        return json_response(json::object{{"success", true}, {"data", json::object{{"version", list_records(*app.db, "prompt_templates").size()}, {"needSync", false}}}});
    });
    r.add(V::post, b + "/prompt-templates/sync", Access::User, [&app](Request&) {
        return json_response(json::object{{"success", true}, {"data", json::object{{"synced", list_records(*app.db, "prompt_templates").size()}}}});
    });
}

// register_config is private to this file, and this object, built during static initialisation, is
// what hands it to the application.
static const RouteGroup routes("resources", register_config);

}  // namespace cloud
