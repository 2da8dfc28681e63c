// Submit rules that protect the seller's points: one task per idempotency key, charges by the
// size the request names, refusals of malformed submits before any charge, clear poll limits.
#include "support.hpp"

using namespace test;

namespace {

json::object drawing(const std::string& prompt) {
    return json::object{{"taskType", "drawing"}, {"prompt", prompt}, {"width", 1024}, {"height", 1024}, {"model", "nano-banana-2"}};
}

Reply post_keyed(Service& s, const std::string& path, const json::object& body, const std::string& token, const std::string& key) {
    return s.call(http::verb::post, path, body, token, {{"Idempotency-Key", key}});
}

std::int64_t balance(Service& s, const std::string& token) {
    return num(s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{1}}}, token).json(), "balance");
}

std::size_t task_count(Service& s, const std::string& token) {
    return s.get("/api/v1/tasks/list?page=1&page_size=200", token).json().at("tasks").as_array().size();
}

}  // namespace

TEST(SubmitRules, ARepeatedKeyAnswersTheFirstTaskChargedOnce) {
    Service s;
    auto token = s.user("idem@example.com");
    auto before = balance(s, token);
    // The first answer is lost; the resend with the same key gets the task it created.
    s.post("/__control/faults", json::object{{"mode", "drop-after-create"}});
    auto lost = post_keyed(s, "/api/v1/tasks/drawing", drawing("回执丢失"), token, "key-A");
    EXPECT_EQ(lost.status, 0u);
    auto again = post_keyed(s, "/api/v1/tasks/drawing", drawing("回执丢失"), token, "key-A");
    ASSERT_EQ(again.status, 200u) << again.body;
    auto third = post_keyed(s, "/api/v1/tasks/drawing", drawing("回执丢失"), token, "key-A");
    EXPECT_EQ(num(third.json(), "task_id"), num(again.json(), "task_id"));
    EXPECT_EQ(num(third.json(), "points_consumed"), 40);
    EXPECT_EQ(task_count(s, token), 1u);
    EXPECT_EQ(balance(s, token), before - 40);

    // Another key is another task; the key comes back on the record, and a lookup by key finds
    // the task even when it is beyond the page asked for.
    auto other = post_keyed(s, "/api/v1/tasks/drawing", drawing("第二个"), token, "key-B");
    ASSERT_EQ(other.status, 200u);
    EXPECT_NE(num(other.json(), "task_id"), num(again.json(), "task_id"));
    auto page = s.get("/api/v1/tasks/list?page=1&page_size=1&idempotency_keys=key-A,unknown", token).json().at("tasks").as_array();
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(str(page[0], "idempotencyKey"), "key-B");
    EXPECT_EQ(str(page[1], "idempotencyKey"), "key-A");
    EXPECT_EQ(num(page[1], "id"), num(again.json(), "task_id"));

    // A batch with a key is one batch, charged once.
    json::object batch{{"items", json::array{drawing("批量一"), drawing("批量二")}}, {"batch_name", "b"}};
    auto b1 = post_keyed(s, "/api/v1/tasks/submit/batch", batch, token, "key-C");
    auto b2 = post_keyed(s, "/api/v1/tasks/submit/batch", batch, token, "key-C");
    ASSERT_EQ(b1.status, 200u) << b1.body;
    EXPECT_EQ(str(b1.json(), "batch_id"), str(b2.json(), "batch_id"));
    EXPECT_EQ(task_count(s, token), 4u);
    EXPECT_EQ(balance(s, token), before - 4 * 40);

    // A refusal is not remembered: the same key may be submitted again once it can succeed.
    s.post("/__control/points", json::object{{"username", "idem@example.com"}, {"balance", 10}});
    EXPECT_EQ(post_keyed(s, "/api/v1/tasks/drawing", drawing("余额不足"), token, "key-D").status, 400u);
    s.post("/__control/points", json::object{{"username", "idem@example.com"}, {"balance", 100}});
    EXPECT_EQ(post_keyed(s, "/api/v1/tasks/drawing", drawing("余额不足"), token, "key-D").status, 200u);
    EXPECT_EQ(post_keyed(s, "/api/v1/tasks/drawing", drawing("x"), token, std::string(200, 'k')).status, 422u);
}

// The task, its charge and the remembered answer are one commit: when the answer cannot be
// stored, nothing of the submit is kept, so a repeat with the key cannot make a second task.
TEST(SubmitRules, AKeyedSubmitIsKeptOnlyWithItsRememberedAnswer) {
    Service s;
    auto token = s.user("idem-once@example.com");
    auto before = balance(s, token);
    auto store = [&](const char* sql) {
        auto lock = s.app().db->lock();
        s.app().db->exec(sql);
    };
    store("CREATE TRIGGER answers_fail BEFORE INSERT ON idempotent_answers BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    json::object batch{{"items", json::array{drawing("批量一"), drawing("批量二")}}, {"batch_name", "b"}};
    EXPECT_EQ(post_keyed(s, "/api/v1/tasks/drawing", drawing("单张"), token, "key-one").status, 500u);
    EXPECT_EQ(post_keyed(s, "/api/v1/tasks/submit/batch", batch, token, "key-batch").status, 500u);
    EXPECT_EQ(task_count(s, token), 0u);
    EXPECT_EQ(balance(s, token), before);

    store("DROP TRIGGER answers_fail");
    for (int round = 0; round < 2; ++round) {
        auto one = post_keyed(s, "/api/v1/tasks/drawing", drawing("单张"), token, "key-one");
        auto many = post_keyed(s, "/api/v1/tasks/submit/batch", batch, token, "key-batch");
        ASSERT_EQ(one.status, 200u) << one.body;
        ASSERT_EQ(many.status, 200u) << many.body;
    }
    EXPECT_EQ(task_count(s, token), 3u);
    EXPECT_EQ(balance(s, token), before - 3 * 40);
}

TEST(SubmitRules, MalformedSubmitsAreRefusedNamingTheFieldAndChargeNothing) {
    Service s;
    auto token = s.user("bad@example.com");
    auto before = balance(s, token);
    struct Case {
        std::string path;
        std::string body;  // raw, so an empty body can be sent
        std::string field;
    } cases[] = {
        {"/api/v1/tasks/drawing", "", "body"},
        {"/api/v1/tasks/drawing", "{}", "body"},
        {"/api/v1/tasks/submit/inpaint", "{}", "body"},
        {"/api/v1/tasks/drawing", R"({"taskType":"drawing","prompt":"x","width":"abc","height":1024})", "width"},
        {"/api/v1/tasks/drawing", R"({"taskType":"drawing","prompt":"x","width":-5,"height":1024})", "width"},
        {"/api/v1/tasks/drawing", R"({"taskType":"drawing","prompt":"x","width":1024,"height":0})", "height"},
        {"/api/v1/tasks/drawing", R"({"taskType":"drawing","prompt":12345})", "prompt"},
        {"/api/v1/tasks/drawing", R"({"prompt":"没有任务类型","width":1024,"height":1024})", "taskType"},
        {"/api/v1/tasks/submit/batch", R"({"items":[{"taskType":"drawing","prompt":"x","width":"abc"}]})", "width"},
    };
    for (auto& c : cases) {
        auto r = request(s.port(), http::verb::post, c.path, c.body,
                         {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}});
        ASSERT_EQ(r.status, 422u) << c.path << " " << c.body << " -> " << r.body;
        auto item = r.json().at("detail").as_array().at(0);
        EXPECT_EQ(item.at("loc").as_array().back().as_string(), c.field) << c.body;
    }
    EXPECT_EQ(task_count(s, token), 0u);
    EXPECT_EQ(balance(s, token), before);
}

TEST(SubmitRules, ChargesBySizeTheRequestNamesAndA1KTierWithoutOne) {
    Service s;
    auto token = s.user("tier@example.com");
    // A 2048x1152 source: the result keeps its shape, but the charge reads the request alone.
    std::string source = cloud::render_drawing({2048, 1152, "白色", "drawing", std::nullopt, false});
    std::string data_url = "data:image/png;base64," + cloud::base64_encode(source);
    struct Case {
        json::object body;
        std::int64_t points;
    } cases[] = {
        {{{"taskType", "white_background"}, {"prompt", "白底"}, {"aspect_ratio", "auto"}, {"image_url", data_url}}, 40},
        {{{"taskType", "detail_page_generate"}, {"prompt", "详情"}, {"aspect_ratio", "16:9"}}, 40},
        {{{"taskType", "white_background"}, {"prompt", "白底"}, {"width", 2048}, {"height", 1152}}, 45},
        {{{"taskType", "main_image"}, {"prompt", "主图"}, {"size", "3840x2160"}}, 55},
        {{{"taskType", "main_image"}, {"prompt", "主图"}, {"resolution", "2K"}, {"width", 1024}, {"height", 1024}}, 45},
    };
    for (auto& c : cases) {
        auto r = s.post("/api/v1/tasks/drawing", c.body, token);
        ASSERT_EQ(r.status, 200u) << r.body;
        EXPECT_EQ(num(r.json(), "points_consumed"), c.points) << json::serialize(c.body).substr(0, 100);
    }
}

// The caller names the run; what it is billed as is the service's to say.
TEST(SubmitRules, ABillingNameOutsideTheRunsOwnEntriesIsRefusedBeforeAnyCharge) {
    Service s;
    auto admin = s.admin();
    auto token = s.user("billing@example.com");
    auto before = balance(s, token);
    auto with_billing = [](const std::string& type, const std::string& billed) {
        auto b = drawing("计费");
        b["taskType"] = type;
        b["billing_task_id"] = billed;
        return b;
    };
    for (auto [type, billed] : {std::pair{"drawing", "zzz"}, {"drawing", "text_generation"}, {"main_image", "outpaint"},
                                {"drawing", "music_generation"}}) {
        auto r = s.post("/api/v1/tasks/drawing", with_billing(type, billed), token);
        ASSERT_EQ(r.status, 422u) << type << " billed as " << billed << ": " << r.body;
        EXPECT_EQ(r.json().at("detail").as_array().at(0).at("loc").as_array().back().as_string(), "billing_task_id");
    }
    EXPECT_EQ(task_count(s, token), 0u);
    EXPECT_EQ(balance(s, token), before);

    // A variant the run may be billed as is charged at that entry's own price.
    auto plain = s.post("/api/v1/tasks/drawing", drawing("计费"), token);
    ASSERT_EQ(plain.status, 200u) << plain.body;
    ASSERT_EQ(s.call(http::verb::patch, "/api/v1/admin/task-types/3004", json::object{{"level_multiplier", 3}}, admin).status, 200u);
    auto outpaint = s.post("/api/v1/tasks/drawing", with_billing("drawing", "outpaint"), token);
    ASSERT_EQ(outpaint.status, 200u) << outpaint.body;
    EXPECT_EQ(num(outpaint.json(), "points_consumed"), 3 * num(plain.json(), "points_consumed"));

    // Without a price rule for the entry, the task is refused rather than run for nothing.
    ASSERT_EQ(s.call(http::verb::delete_, "/api/v1/admin/task-types/3004", nullptr, admin).status, 200u);
    auto mid = balance(s, token);
    auto unpriced = s.post("/api/v1/tasks/drawing", with_billing("drawing", "outpaint"), token);
    EXPECT_EQ(unpriced.status, 400u) << unpriced.body;
    EXPECT_NE(unpriced.body.find("未配置计费规则"), std::string::npos) << unpriced.body;
    EXPECT_EQ(task_count(s, token), 2u);
    EXPECT_EQ(balance(s, token), mid);
}

TEST(SubmitRules, ABatchPollPastItsLimitIsRefused) {
    Service s;
    auto token = s.user("limit@example.com");
    json::array ids;
    for (int i = 1; i <= 501; ++i) ids.push_back(i);
    auto r = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", ids}}, token);
    ASSERT_EQ(r.status, 422u);
    EXPECT_EQ(r.json().at("detail").as_array().at(0).at("loc").as_array().back().as_string(), "ids");
    ids.erase(ids.begin());
    EXPECT_EQ(s.post("/api/v1/tasks/batch-poll", json::object{{"ids", ids}}, token).status, 200u);
}

TEST(SubmitRules, ThePreflightOfAnotherOriginAllowsTheKeyHeader) {
    // The desktop page (app://) asks before every submit that carries the key.
    Service s;
    auto r = request(s.port(), http::verb::options, "/api/v1/tasks/drawing", "",
                     {{"Origin", "app://localhost"}, {"Access-Control-Request-Method", "POST"},
                      {"Access-Control-Request-Headers", "authorization,content-type,idempotency-key"}});
    EXPECT_LT(r.status, 300u);
    EXPECT_NE(r.header("access-control-allow-headers").find("Idempotency-Key"), std::string::npos);
}
