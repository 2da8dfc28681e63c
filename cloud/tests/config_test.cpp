// The generic configuration layer: secrets kept server-side, users' views, validation.
#include "support.hpp"

using namespace test;

namespace {

// A plain case-sensitive substring search over the raw body, so a secret is found in whatever
// field or nesting it turns up.
bool mentions(const std::string& body, const std::string& word) { return body.find(word) != std::string::npos; }

}  // namespace

// Follows one secret through every way out: the create answer, lists, single reads, the start-up
// data, the database file and the separate provider key list. Only the reads made for revealing a
// key may return it, and only to an administrator.
TEST(Config, ProviderKeysNeverLeaveThroughListsOrToUsers) {
    Service s;
    auto admin = s.admin();
    auto user = s.user("cfg@example.com");
    // The header value below also contains the word SECRET, so one search covers both the key and
    // the custom headers.
    const std::string secret = "sk-live-SECRET-0123456789abcdef";
    auto created = s.post("/api/v1/admin/models", json::object{{"model_name", "my-model"}, {"display_name", "我的模型"},
                                                             {"model_type", "drawing"}, {"api_key", secret},
                                                             {"api_headers", json::object{{"X-Token", "hdr-SECRET-value"}}},
                                                             {"base_cost", 12}, {"capabilities", json::array{"text2img"}}},
                          admin);
    ASSERT_EQ(created.status, 200u) << created.body;
    auto id = num(created.json().at("model"), "id");
    // The answer to the create call must not echo what the administrator has just sent.
    EXPECT_FALSE(mentions(created.body, "SECRET"));
    // The second path asks for sensitive data outright, and even that must not bring the key into
    // a list.
    for (auto& path : {std::string("/api/v1/admin/models"), std::string("/api/v1/admin/models?include_sensitive=true"),
                       std::string("/api/v1/admin/models/system/init"), "/api/v1/admin/models/" + std::to_string(id)}) {
        auto a = s.get(path, admin);
        EXPECT_EQ(a.status, 200u) << path;
        EXPECT_FALSE(mentions(a.body, "SECRET")) << path;
        // Stricter than the check above: the field name itself must be absent, so a masked or
        // empty api_key would fail too.
        EXPECT_FALSE(mentions(a.body, "api_key")) << path;
        // Only the list and the start-up data are read again as an ordinary user. The list gets
        // the is_active filter for that call, while the start-up path is used unchanged.
        if (path.find("system/init") != std::string::npos || path == "/api/v1/admin/models") {
            auto u = s.get(path + (path == "/api/v1/admin/models" ? "?is_active=true" : ""), user);
            EXPECT_EQ(u.status, 200u);
            EXPECT_FALSE(mentions(u.body, "SECRET")) << path;
            EXPECT_FALSE(mentions(u.body, "api_key")) << path;
        }
    }
    // Only the administrator's key read reveals it.
    EXPECT_EQ(str(s.get("/api/v1/admin/models/" + std::to_string(id) + "/api-key", admin).json(), "api_key"), secret);
    // 403, not 404: the model is known to exist, but this user may not read its key.
    EXPECT_EQ(s.get("/api/v1/admin/models/" + std::to_string(id) + "/api-key", user).status, 403u);
    // A masked echo keeps the stored key; a new one replaces it.
    s.call(http::verb::patch, "/api/v1/admin/models/" + std::to_string(id), json::object{{"api_key", "sk-l****cdef"}, {"alias", "别名"}}, admin);
    // The mask is the first four and last four characters of the stored key around four stars.
    // Storing it literally would destroy the real key whenever a form is saved without touching
    // that field.
    EXPECT_EQ(str(s.get("/api/v1/admin/models/" + std::to_string(id) + "/api-key", admin).json(), "api_key"), secret);
    s.call(http::verb::patch, "/api/v1/admin/models/" + std::to_string(id), json::object{{"api_key", "sk-new-key-999"}}, admin);
    EXPECT_EQ(str(s.get("/api/v1/admin/models/" + std::to_string(id) + "/api-key", admin).json(), "api_key"), "sk-new-key-999");
    // At rest the key is sealed.
    std::ifstream db(s.dir() / "cloud.sqlite3", std::ios::binary);
    // Reads the raw bytes of the file, so the search is not limited to what a query on some table
    // would return.
    std::string bytes((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(mentions(bytes, "sk-new-key-999"));

    // The provider key list: masked values; one key revealed by id.
    auto k = s.post("/api/v1/admin/api-keys", json::object{{"name", "主账号"}, {"keyValue", secret}, {"groupId", "g1"}}, admin);
    ASSERT_EQ(k.status, 200u) << k.body;
    auto kid = num(k.json().at("key"), "id");
    auto keys = s.get("/api/v1/admin/api-keys", admin);
    EXPECT_FALSE(mentions(keys.body, "SECRET"));
    // sk-live-SECRET-0123456789abcdef becomes sk-l****cdef, the same mask that the model patch
    // above sends back.
    EXPECT_EQ(str(keys.json().at("keys").as_array()[0], "keyValue"), "sk-l****cdef");
    // Reading one key by its id gives the full value, in contrast to the list.
    EXPECT_EQ(str(s.get("/api/v1/admin/api-keys/" + std::to_string(kid), admin).json(), "keyValue"), secret);
    EXPECT_EQ(s.get("/api/v1/admin/api-keys/" + std::to_string(kid), user).status, 403u);
    // The groups are derived from the keys: one key was stored with groupId g1, so the first group
    // counts one.
    EXPECT_EQ(num(s.get("/api/v1/admin/api-keys/groups", admin).json().at("groups").as_array()[0], "key_count"), 1);
    EXPECT_EQ(s.post("/api/v1/admin/api-keys", json::object{{"name", "主账号"}, {"keyValue", "x"}}, admin).status, 400u);  // unique name
}

// Visibility has two independent switches: visibility_mode hides a model from users, and is_active
// turns it off. One model is created for each, so that each rule is tested alone.
TEST(Config, UsersSeeOnlyActivePublicModels) {
    Service s;
    auto admin = s.admin();
    auto user = s.user("vis@example.com");
    s.post("/api/v1/admin/models", json::object{{"model_name", "hidden-one"}, {"visibility_mode", "internal"}}, admin);
    s.post("/api/v1/admin/models", json::object{{"model_name", "off-one"}, {"is_active", false}}, admin);
    auto names = [&](const std::string& token) {
        std::set<std::string> out;
        // The array is copied into a new json::array because the parsed answer is a temporary.
        // Looping over a reference into it could leave the loop reading freed memory.
        for (auto& m : json::array(s.get("/api/v1/admin/models?is_active=true", token).json().at("items").as_array())) out.insert(str(m, "model_name"));
        return out;
    };
    auto u = names(user);
    EXPECT_TRUE(u.count("nano-banana-2"));
    EXPECT_FALSE(u.count("hidden-one"));
    EXPECT_FALSE(u.count("off-one"));
    // hidden-one is active, so it passes the same filter for an administrator; only the user's
    // view leaves it out.
    EXPECT_TRUE(names(admin).count("hidden-one"));
    auto init = s.get("/api/v1/admin/models/system/init", user).json();
    EXPECT_EQ(str(init.at("system_config"), "default_model"), "nano-banana-2");
    // A reference into init, which is a named value and so outlives it. The same holds for m
    // below.
    auto& caps = init.at("capability_matrix").at("nano-banana-2").as_array();
    EXPECT_EQ(caps.size(), 2u);
    auto& m = init.at("models").as_array()[0];
    // The model must carry both the model_name and the modelName spelling, since the check asks
    // for each.
    for (const char* k : {"model_name", "modelName", "billing", "billing_mode", "base_cost", "per_k_cost", "direct_download"})
        EXPECT_TRUE(m.as_object().contains(k)) << k;
    // No points were set in this test, so 1000 is the balance that a user made by s.user starts
    // with.
    EXPECT_EQ(num(init.at("user"), "points_balance"), 1000);
    // Task types: non-empty, each with a positive multiplier.
    auto types = s.get("/api/v1/task-types", user).json().at("items").as_array();
    EXPECT_GE(types.size(), 26u);
    // A multiplier of zero or below in any listed type fails, and the message names the type.
    for (auto& t : types) EXPECT_GT(t.at("level_multiplier").to_number<double>(), 0) << str(t, "task_id");
    auto avail = s.get("/api/v1/task-types/available", user).json().at("available");
    EXPECT_TRUE(avail.at("inpaint").as_bool());
    auto entries = s.get("/api/v1/function-entries/sidebar/status", user).json().at("items");
    EXPECT_TRUE(entries.at("main_image").at("is_open_to_users").as_bool());
}

// Runs task types and announcements through the same create, validate, update and delete cycle.
// Values that break a field's rule answer 422, a duplicate key 400, and a missing record 404.
TEST(Config, GenericLayerValidatesCreatesUpdatesAndDeletes) {
    Service s;
    auto admin = s.admin();
    auto user = s.user("gen@example.com");
    // Task types.
    auto bad = s.post("/api/v1/admin/task-types", json::object{{"task_id", "x_type"}, {"level_multiplier", 500}}, admin);
    EXPECT_EQ(bad.status, 422u);
    // A 422 carries a list under detail, one entry per problem, and the text for people is in msg.
    // Here 500 lies outside the range 0 to 100.
    EXPECT_EQ(str(bad.json().at("detail").as_array()[0], "msg"), "倍率必须在 0 到 100 之间");
    auto tt = s.post("/api/v1/admin/task-types", json::object{{"task_id", "x_type"}, {"task_name", "新类型|生成"}}, admin);
    ASSERT_EQ(tt.status, 200u) << tt.body;
    // The multiplier was left out of the request, so this is the default. to_number accepts an
    // integer or a floating value, whichever way 1 is written in the answer.
    EXPECT_EQ(tt.json().at("task_type").at("level_multiplier").to_number<double>(), 1.0);
    auto tid = num(tt.json().at("task_type"), "id");
    // The values are valid this time; the task_id is already taken, hence 400 and not 422.
    EXPECT_EQ(s.post("/api/v1/admin/task-types", json::object{{"task_id", "x_type"}}, admin).status, 400u);
    auto patched = s.call(http::verb::patch, "/api/v1/admin/task-types/" + std::to_string(tid), json::object{{"level_multiplier", 2.5}}, admin);
    // Read under the camelCase name, while the request used snake_case and the create answer was
    // read in snake_case.
    EXPECT_EQ(patched.json().at("task_type").at("levelMultiplier").to_number<double>(), 2.5);
    EXPECT_EQ(s.call(http::verb::delete_, "/api/v1/admin/task-types/" + std::to_string(tid), nullptr, admin).status, 200u);
    // The repeated delete shows that the first one really removed the record.
    EXPECT_EQ(s.call(http::verb::delete_, "/api/v1/admin/task-types/" + std::to_string(tid), nullptr, admin).status, 404u);
    // Announcements: users read active public ones only.
    auto a1 = s.post("/api/v1/admin/announcements", json::object{{"title", "维护通知"}, {"content", "今晚维护"}, {"level", "warning"}}, admin);
    ASSERT_EQ(a1.status, 200u) << a1.body;
    s.post("/api/v1/admin/announcements", json::object{{"title", "内部告警"}, {"type", "admin_alert"}, {"level", "error"}}, admin);
    auto off = s.post("/api/v1/admin/announcements", json::object{{"title", "旧通知"}, {"active", false}}, admin);
    auto active = s.get("/api/v1/admin/announcements/active", user).json().at("items").as_array();
    // Three announcements exist by now, but one is an admin_alert and one is inactive, so the user
    // gets a single entry.
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(str(active[0], "title"), "维护通知");
    EXPECT_EQ(s.get("/api/v1/admin/announcements/admin-alerts", admin).json().at("items").as_array().size(), 1u);
    // With the active filter off, the administrator's list holds all three: the public one, the
    // alert and the inactive one.
    EXPECT_EQ(s.get("/api/v1/admin/announcements?active_only=false", admin).json().at("items").as_array().size(), 3u);
    EXPECT_EQ(s.post("/api/v1/admin/announcements", json::object{{"title", std::string(101, 'x')}}, admin).status, 422u);
    EXPECT_EQ(s.post("/api/v1/admin/announcements", json::object{{"title", "t"}, {"level", "fatal"}}, admin).status, 422u);
    auto aid = num(off.json().at("announcement"), "id");
    EXPECT_EQ(s.call(http::verb::put, "/api/v1/admin/announcements/" + std::to_string(aid), json::object{{"active", true}}, admin).status, 200u);
    // Activating the old notice raises the user's count from one to two. The alert is active as
    // well and still stays out.
    EXPECT_EQ(s.get("/api/v1/admin/announcements/active", user).json().at("items").as_array().size(), 2u);
    // Prompt templates for users.
    auto tpl = s.get("/api/v1/prompt-templates/functions/generate_white_bg", user).json();
    EXPECT_EQ(tpl.at("data").at("templates").as_array().size(), 1u);
    // An unknown function key answers with an empty list, so a page can ask for a key that has no
    // templates without handling an error.
    EXPECT_TRUE(s.get("/api/v1/prompt-templates/functions/unknown_key", user).json().at("data").at("templates").as_array().empty());
}

// Three kinds of caller meet two kinds of template: the owner, another user and an administrator,
// against a private template and a system one. System templates can be read and copied by users
// but not changed by them.
TEST(Config, WorkflowTemplatesBelongToTheirOwnersAndSystemOnesAreReadOnly) {
    Service s;
    auto alice = s.user("alice@example.com");
    auto bob = s.user("bob@example.com");
    auto list = s.get("/api/v1/templates", alice).json();
    // This endpoint answers with a bare array, not with an object holding items as the
    // configuration lists do.
    ASSERT_TRUE(list.is_array());
    // Alice has saved nothing yet, so what she sees here comes from the service itself.
    ASSERT_GE(list.as_array().size(), 2u);
    auto sys = list.as_array()[0];
    EXPECT_TRUE(sys.at("isSystem").as_bool());
    EXPECT_FALSE(sys.at("nodes").as_array().empty());
    auto sys_id = std::to_string(num(sys, "id"));
    // The caller can read this template, so the refusal is 403 and does not pretend that it is
    // missing.
    EXPECT_EQ(s.call(http::verb::put, "/api/v1/templates/" + sys_id, json::object{{"name", "改名"}}, alice).status, 403u);
    EXPECT_EQ(s.call(http::verb::delete_, "/api/v1/templates/" + sys_id, nullptr, alice).status, 403u);
    auto mine = s.post("/api/v1/templates", json::object{{"name", "我的流程"}, {"isSystem", true}, {"nodes", json::array()}, {"edges", json::array()}}, alice);
    ASSERT_EQ(mine.status, 200u) << mine.body;
    auto id = std::to_string(num(mine.json().at("template"), "id"));
    EXPECT_FALSE(mine.json().at("template").at("isSystem").as_bool());  // a caller cannot make a system template
    // Writing to another user's template answers 403, whereas reading or copying it further down
    // answers 404. Keep the two apart when changing the ownership checks.
    EXPECT_EQ(s.call(http::verb::put, "/api/v1/templates/" + id, json::object{{"name", "别人改"}}, bob).status, 403u);
    EXPECT_EQ(s.call(http::verb::put, "/api/v1/templates/" + id, json::object{{"name", "新名字"}, {"tags", json::array{"a"}}}, alice).status, 200u);
    EXPECT_EQ(str(s.get("/api/v1/templates/" + id, alice).json(), "name"), "新名字");
    // Another seller neither lists, reads nor copies it; an administrator still reads it.
    auto listed = [&](const std::string& token) {
        // Held in a local so that the array stays alive while the loop below runs over it.
        auto all = s.get("/api/v1/templates", token).json();
        for (auto& t : all.as_array())
            if (std::to_string(num(t, "id")) == id) return true;
        return false;
    };
    EXPECT_TRUE(listed(alice));
    EXPECT_FALSE(listed(bob));
    EXPECT_EQ(s.get("/api/v1/templates/" + id, bob).status, 404u);
    // Copying into a workflow would reveal the content just as reading does, so it needs the same
    // ownership check.
    EXPECT_EQ(s.post("/api/v1/workflows/from-template/" + id, json::object{{"name", "抄一份"}}, bob).status, 404u);
    EXPECT_EQ(s.get("/api/v1/templates/" + id, s.admin()).status, 200u);
    // The same user and the same route succeed with a system template, so the 404 above is due to
    // ownership.
    EXPECT_EQ(s.post("/api/v1/workflows/from-template/" + sys_id, json::object{{"name", "系统的"}}, bob).status, 200u);
    // nodes must be a list; a string is refused before anything is stored.
    EXPECT_EQ(s.post("/api/v1/templates", json::object{{"name", "x"}, {"nodes", "not a list"}}, alice).status, 422u);
    EXPECT_EQ(s.call(http::verb::delete_, "/api/v1/templates/" + id, nullptr, alice).status, 200u);
    EXPECT_EQ(s.get("/api/v1/templates/" + id, alice).status, 404u);
}

TEST(Config, BillingRulesAreOneRecordOfTheLayer) {
    Service s;
    auto admin = s.admin();
    // The default before any change. The later check for 8 therefore proves that the patch took
    // effect.
    EXPECT_EQ(num(s.get("/api/v1/admin/billing-rules", admin).json().at("rules"), "llm_points_per_call"), 5);
    auto bad = s.call(http::verb::patch, "/api/v1/admin/billing-rules", json::object{{"llm_points_per_call", -1}}, admin);
    EXPECT_EQ(bad.status, 422u);
    // The fields are wrapped in a rules object here, while the refused request above sent its
    // field at the top level. Both shapes reach validation or storage.
    auto ok = s.call(http::verb::patch, "/api/v1/admin/billing-rules", json::object{{"rules", json::object{{"llm_points_per_call", 8}}}}, admin);
    ASSERT_EQ(ok.status, 200u) << ok.body;
    // Read again with a new request, so the check covers what was stored and not merely what the
    // patch answered.
    auto rules = s.get("/api/v1/admin/billing-rules", admin).json().at("rules");
    EXPECT_EQ(rules.at("llm_points_per_call").to_number<double>(), 8.0);
    // The patch named one field. The others must survive, so an update merges into the record and
    // does not replace it.
    EXPECT_TRUE(rules.as_object().contains("resolution_tiers"));
    EXPECT_EQ(s.get("/api/v1/admin/billing-rules", s.user("b@example.com")).status, 403u);
}
