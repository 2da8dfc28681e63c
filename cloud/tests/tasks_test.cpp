// Task submit, lifecycle, channel, polls, lists, records, batches, cancel, retry and charges.
#include <set>

#include "support.hpp"

using namespace test;

namespace {

// Runs the task API of a live Service end to end over HTTP and the status channel. A test signs in
// a user, posts a task body, takes the task_id from the answer and usually hands it to wait_task,
// whose final JSON is then checked. Pictures are fetched from their result path and measured,
// while analysis text is read straight out of the same result field. Account figures come back
// with batch-poll, so charges and refunds are checked through the same calls. The /__control
// routes set balances and the queue delay, and must be called before the step that depends on
// them.
json::object drawing(const std::string& prompt, int w = 1024, int h = 1024) {
    return json::object{{"taskType", "drawing"}, {"prompt", prompt}, {"width", w}, {"height", h},
                        {"model", "nano-banana-2"}, {"count", 1}};
}

// Uses EXPECT rather than ASSERT because a fatal gtest assertion can only be used in a function
// returning void. A refused submit is therefore reported with its body, and the caller goes on
// with -1 as the id.
std::int64_t submit(Service& s, const std::string& token, const json::object& body, const std::string& path = "/api/v1/tasks/drawing") {
    auto r = s.post(path, body, token);
    EXPECT_EQ(r.status, 200u) << r.body;
    return r.status == 200 ? num(r.json(), "task_id") : -1;
}

// Cuts off whatever stands before /media/ so that the rest can be requested from the test's own
// port. Without that part, find gives npos and substr throws, which fails the test.
std::string media_path(const std::string& url) { return url.substr(url.find("/media/")); }

}  // namespace

TEST(Tasks, DrawingTaskYieldsAPngOfExactlyTheRequestedSize) {
    Service s;
    auto token = s.user("draw@example.com");
    auto r = s.post("/api/v1/tasks/drawing", drawing("蓝色 保温杯 主图", 1024, 1536), token);
    ASSERT_EQ(r.status, 200u);
    EXPECT_TRUE(r.json().at("task_id").is_int64());  // numeric ids
    auto done = s.wait_task(num(r.json(), "task_id"), token);
    ASSERT_EQ(str(done, "status"), "success");
    auto& paths = done.at("resultLocalPaths").as_array();
    ASSERT_EQ(paths.size(), 1u);
    auto png = request(s.port(), http::verb::get, media_path(std::string(paths[0].as_string())), "", {{"Origin", "app://localhost"}});
    ASSERT_EQ(png.status, 200u);
    EXPECT_EQ(png.header("access-control-allow-origin"), "*");  // media: the same for every origin
    // The PNG signature is eight bytes long. P is not a hex digit, so the escape \x89 ends where
    // it should.
    EXPECT_EQ(png.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The sides differ on purpose: a swapped width and height would pass with a square. The extra
    // parentheses keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(cloud::probe_image(png.body), (std::pair{1024, 1536}));

    // Deterministic: the same request gives the same picture.
    auto again = s.wait_task(submit(s, token, drawing("蓝色 保温杯 主图", 1024, 1536)), token);
    auto png2 = request(s.port(), http::verb::get, media_path(std::string(again.at("resultLocalPaths").as_array()[0].as_string())));
    // Whole files are compared, not just pixels, so anything that varies from run to run inside
    // the PNG would fail here.
    EXPECT_EQ(png.body, png2.body);
    // Only the colour word changes and the size stays the same, so a difference in the files must
    // come from the prompt.
    auto other = s.wait_task(submit(s, token, drawing("红色 保温杯 主图", 1024, 1536)), token);
    auto png3 = request(s.port(), http::verb::get, media_path(std::string(other.at("resultLocalPaths").as_array()[0].as_string())));
    EXPECT_NE(png.body, png3.body);
}

TEST(Tasks, SizesComeFromSizeTextRatioTableOrReference) {
    Service s;
    auto token = s.user("sizes@example.com");
    // want is width, then height. The ratio cases work out as 864/1152 = 3/4 at 1K and 2048/1152 =
    // 16/9 with no resolution given.
    struct Case {
        json::object body;
        std::pair<int, int> want;
    } cases[] = {
        {{{"taskType", "main_image"}, {"prompt", "a"}, {"size", "800x600"}}, {800, 600}},
        {{{"taskType", "detail_page_generate"}, {"prompt", "a"}, {"aspect_ratio", "3:4"}, {"resolution", "1K"}}, {864, 1152}},
        {{{"taskType", "detail_page_generate"}, {"prompt", "a"}, {"aspect_ratio", "16:9"}}, {2048, 1152}},
        {{{"taskType", "drawing"}, {"prompt", "a"}}, {1024, 1024}},
    };
    // The reference is 300 by 200, a size that no other case asks for, so getting it back shows
    // that it was read from the picture itself.
    std::string ref = cloud::render_drawing({300, 200, "绿色", "drawing", std::nullopt, false});
    // The last case is completed here because its data URL has to be built at run time. Its first
    // expectation of 1024 by 1024 is replaced before the loop runs.
    cases[3].body["aspect_ratio"] = "auto";
    cases[3].body["image_url"] = "data:image/png;base64," + cloud::base64_encode(ref);
    cases[3].want = {300, 200};
    for (auto& c : cases) {
        auto done = s.wait_task(submit(s, token, c.body), token);
        ASSERT_EQ(str(done, "status"), "success") << json::serialize(done);
        auto png = request(s.port(), http::verb::get, media_path(std::string(done.at("resultLocalPaths").as_array()[0].as_string())));
        // The message is cut to 120 characters because the last body carries a whole picture as
        // base64.
        EXPECT_EQ(cloud::probe_image(png.body), c.want) << json::serialize(c.body).substr(0, 120);
    }
    // Posted directly, since submit expects a 200. An oversized request is refused at once instead
    // of being scaled down.
    auto huge = s.post("/api/v1/tasks/drawing", drawing("x", 9000, 9000), token);
    EXPECT_EQ(huge.status, 422u);
}

TEST(Tasks, ChannelPushesEveryStatusOnceOnConnectAndAtEachChange) {
    Service s(fresh_dir("chan"), 2000);  // one second queued: ample time to connect before the first change
    auto token = s.user("chan@example.com");
    auto id = submit(s, token, drawing("黄色 台灯"));
    // Connecting straight after the submit, while the task still waits, is what makes queued the
    // first message.
    Channel ch(s.port(), "/api/v1/tasks/ws/" + std::to_string(id), token);
    std::vector<std::string> statuses;
    // Three messages are expected and five reads allowed, so a repeated queued or running ends up
    // in the list instead of being missed.
    for (int i = 0; i < 5; ++i) {
        auto m = ch.next(5000);
        // Silence ends the loop early; the comparison below then shows which states did arrive.
        if (!m) break;
        auto v = json::parse(*m);
        EXPECT_EQ(str(v, "type"), "task_status");
        EXPECT_TRUE(v.at("task_id").is_int64());
        EXPECT_EQ(num(v, "task_id"), id);
        statuses.push_back(str(v, "status"));
        if (statuses.back() == "success") {
            EXPECT_EQ(v.at("resultLocalPaths").as_array().size(), 1u);
            break;
        }
    }
    // Comparing the whole list checks the order and the absence of repeats as well as the states
    // themselves.
    EXPECT_EQ(statuses, (std::vector<std::string>{"queued", "running", "success"}));
    // A channel to an unknown task is refused; a disallowed origin too.
    EXPECT_THROW(Channel(s.port(), "/api/v1/tasks/ws/999999", token), std::exception);
    // The task exists and the token is its owner's, so the origin is the only reason left for the
    // refusal.
    EXPECT_THROW(Channel(s.port(), "/api/v1/tasks/ws/" + std::to_string(id), token, "https://evil.example"), std::exception);
}

// A task's states and results reach its owner only: a channel without a sign-in, or another
// seller's, is refused as for a task that does not exist, and so are the REST reads.
TEST(Tasks, TheChannelAndTheResultsOfATaskAnswerOnlyItsOwner) {
    Service s;
    auto owner = s.user("owner@example.com");
    auto stranger = s.user("stranger@example.com");
    auto id = submit(s, owner, drawing("私有 结果"));
    // The task is finished before any channel opens, so the message read below cannot come from a
    // change of state. It has to be the one sent on connect.
    ASSERT_EQ(str(s.wait_task(id, owner), "status"), "success");
    auto path = "/api/v1/tasks/ws/" + std::to_string(id);
    Channel own(s.port(), path, owner);
    auto hello = own.next(5000);
    ASSERT_TRUE(hello.has_value());
    EXPECT_EQ(str(json::parse(*hello), "status"), "success");
    // Three ways of not being the owner: no token at all, another user's valid token, and a token
    // that belongs to nobody.
    EXPECT_THROW(Channel(s.port(), path), std::exception);
    EXPECT_THROW(Channel(s.port(), path, stranger), std::exception);
    EXPECT_THROW(Channel(s.port(), path, "0123456789abcdef"), std::exception);
    // The administrator is the exception and may open a channel to another user's task.
    EXPECT_NO_THROW(Channel(s.port(), path, s.admin()));
    auto sid = std::to_string(id);
    // Both reads give 404 rather than a refusal of rights, so a stranger cannot tell this task
    // from one that was never created.
    for (auto& r : {s.get("/api/v1/tasks/" + sid, stranger), s.call(http::verb::post, "/api/v1/tasks/" + sid + "/poll", nullptr, stranger)})
        EXPECT_EQ(r.status, 404u) << r.body;
    // Batch-poll does not fail as a whole for an id the caller may not see; it leaves that id out,
    // here giving an empty list.
    auto batch = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{id}}}, stranger);
    EXPECT_TRUE(batch.json().at("results").as_array().empty()) << batch.body;
}

TEST(Tasks, PollsListsAndAccountFigures) {
    Service s;
    auto token = s.user("poll@example.com");
    auto other = s.user("other@example.com");
    auto a = submit(s, token, drawing("第一个任务的提示词很长很长很长很长很长"));
    // extra_field is not a field the other tests use. It is sent to check below that the stored
    // params keep what the caller added.
    auto b = submit(s, token, json::object{{"taskType", "main_image"}, {"prompt", "第二个"}, {"width", 512}, {"height", 512},
                                           {"extra_field", "kept"}});
    auto theirs = submit(s, other, drawing("别人的任务"));
    // Both of the caller's tasks must be finished before the poll, which expects success for each.
    // The other user's task needs no wait, as its state is never checked.
    s.wait_task(a, token);
    s.wait_task(b, token);
    // Four ids go in: two of the caller's own, one of another user's and one that was never handed
    // out.
    auto bp = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{a, b, theirs, 424242}}}, token).json();
    auto& results = bp.at("results").as_array();
    ASSERT_EQ(results.size(), 2u);  // only the caller's known tasks
    for (auto& r : results) {
        EXPECT_EQ(str(r, "status"), "success");
        EXPECT_TRUE(r.as_object().contains("result_local_paths"));
        EXPECT_TRUE(r.as_object().contains("base64Data"));
        EXPECT_TRUE(r.as_object().contains("directDownload"));
    }
    for (const char* k : {"points_balance", "balance", "resource_pack", "monthly_quota", "monthly_consumed"})
        EXPECT_TRUE(bp.as_object().contains(k)) << k;
    // Both tasks cost 40, although the second names no model, so a new user's 1000 points drop to
    // 920.
    EXPECT_EQ(num(bp, "balance"), 1000 - 40 - 40);

    auto list = s.get("/api/v1/tasks/list?page=1&page_size=30", token).json();
    auto& tasks = list.at("tasks").as_array();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(num(tasks[0], "id"), b);  // newest first
    EXPECT_EQ(str(tasks[0], "taskType"), "main_image");
    EXPECT_EQ(str(tasks[0], "prompt"), "第二个");
    EXPECT_EQ(str(tasks[0].at("params"), "extra_field"), "kept");
    // The filter word and the reported word differ: asking for completed returns tasks whose
    // status reads success.
    EXPECT_EQ(str(s.get("/api/v1/tasks/list?status_filter=completed", token).json().at("tasks").as_array()[0], "status"), "success");
    // Other users' tasks stay out of reach.
    EXPECT_EQ(s.post("/api/v1/tasks/" + std::to_string(theirs) + "/poll", nullptr, token).status, 404u);
    // Reading, polling and cancelling all answer 404 here, the same as for an unknown id.
    EXPECT_EQ(s.get("/api/v1/tasks/" + std::to_string(theirs), token).status, 404u);
    EXPECT_EQ(s.post("/api/v1/tasks/" + std::to_string(theirs) + "/cancel", nullptr, token).status, 404u);
    auto one = s.get("/api/v1/tasks/" + std::to_string(a), token).json().at("task");
    EXPECT_EQ(num(one, "costPoints"), 40);
    EXPECT_TRUE(one.as_object().contains("resultBase64"));
    // Records: own only, whatever user_id says; the administrator may ask for anyone.
    auto recs = s.get("/api/v1/tasks/records?user_id=1&page_size=20", token).json();
    // The user_id=1 in the query is ignored for an ordinary user: the total of 2 is the caller's
    // own a and b.
    EXPECT_EQ(num(recs, "total"), 2);
    auto admin = s.admin();
    // The administrator's query needs the numeric user id, which the other user's own profile
    // supplies.
    auto their_id = num(s.get("/api/v1/auth/me", other).json().at("user"), "id");
    auto arecs = s.get("/api/v1/tasks/records?user_id=" + std::to_string(their_id), admin).json();
    EXPECT_EQ(num(arecs, "total"), 1);
    // Three tasks exist in this Service, a, b and theirs, and the administrator's list spans both
    // users.
    EXPECT_EQ(s.get("/api/v1/tasks/admin/recent?limit=50", admin).json().at("tasks").as_array().size(), 3u);
}

// The price is base plus per-K points for each K above the first, times the multiplier, with the
// fraction dropped. At 2K that is (40 + 5) * 1.5 = 67.5, charged as 67; at 4K (40 + 15) * 1.5 =
// 82.5, charged as 82; at 1K 40 * 1.5 = 60.
TEST(Tasks, ChargeMatchesTheClientEstimateFormula) {
    Service s;
    auto admin = s.admin();
    auto token = s.user("charge@example.com");
    // The worked example: multiplier 1.5, a "param" model with base 40 and per-K 5, resolution 2K.
    auto types = s.get("/api/v1/admin/task-types", admin).json().at("items").as_array();
    std::int64_t drawing_id = 0;
    // The patch route takes the entry's numeric id, while task_id holds the word drawing, so the
    // list is searched for it first.
    for (auto& t : types)
        if (str(t, "task_id") == "drawing") drawing_id = num(t, "id");
    ASSERT_EQ(s.call(http::verb::patch, "/api/v1/admin/task-types/" + std::to_string(drawing_id),
                     json::object{{"level_multiplier", 1.5}}, admin).status, 200u);
    // Widths 1919 and 1920 sit on either side of the step from 1K to 2K, and 3840 is charged as
    // 4K. The cases add up to 381 points and the video after them to 80 more, all paid from one
    // user's 1000; new cases must fit in what is left.
    struct Case {
        json::object body;
        std::int64_t points;
    } cases[] = {
        {{{"taskType", "drawing"}, {"prompt", "x"}, {"model", "nano-banana-2"}, {"resolution", "2K"}, {"width", 2048}, {"height", 2048}}, 67},
        {{{"taskType", "drawing"}, {"prompt", "x"}, {"model_id", 1001}, {"width", 1919}, {"height", 1000}}, 60},
        {{{"taskType", "drawing"}, {"prompt", "x"}, {"model_id", 1001}, {"width", 1920}, {"height", 1000}}, 67},
        {{{"taskType", "drawing"}, {"prompt", "x"}, {"model_id", 1001}, {"width", 3840}, {"height", 1000}}, 82},
        // The resolution word wins over the size.
        {{{"taskType", "drawing"}, {"prompt", "x"}, {"model_id", 1001}, {"resolution", "1K"}, {"width", 3840}, {"height", 2160}}, 60},
        // billing_task_id prices an entry the run may be billed as (outpaint keeps multiplier 1).
        {{{"taskType", "drawing"}, {"prompt", "x"}, {"model_id", 1001}, {"billing_task_id", "outpaint"}}, 40},
        // A language task: the default language model's per-call price.
        {{{"taskType", "image_analysis"}, {"prompt", "分析"}, {"images", json::array()}}, 5},
    };
    for (auto& c : cases) {
        // Language tasks have a route of their own, so the path is chosen from the body's
        // taskType.
        std::string path = str(c.body, "taskType") == "image_analysis" ? "/api/v1/prompts/image-analysis" : "/api/v1/tasks/drawing";
        auto r = s.post(path, c.body, token);
        ASSERT_EQ(r.status, 200u) << r.body;
        // The charge is already in the answer to the submit, so there is no need to wait for the
        // task.
        EXPECT_EQ(num(r.json(), "points_consumed"), c.points) << json::serialize(c.body);
    }
    // A video task bills per second of duration.
    auto v = s.post("/api/v1/tasks/submit/image-to-video",
                    json::object{{"taskType", "image_to_video"}, {"prompt", "镜头"}, {"duration", 8}, {"images", json::array()}}, token);
    // 8 seconds for 80 points makes 10 points a second.
    EXPECT_EQ(num(v.json(), "points_consumed"), 80);
}

TEST(Tasks, InsufficientPointsRefuseWithTheWordsPagesMatch) {
    Service s;
    auto token = s.user("poor@example.com");
    // 30 points are fewer than the 40 that the default drawing costs.
    s.post("/__control/points", json::object{{"username", "poor@example.com"}, {"balance", 30}});
    auto r = s.post("/api/v1/tasks/drawing", drawing("x"), token);
    EXPECT_EQ(r.status, 400u);
    // Only the phrase is looked for, so the rest of the message may change without breaking the
    // test.
    EXPECT_NE(str(r.json(), "detail").find("积分不足"), std::string::npos);
    EXPECT_EQ(s.get("/api/v1/tasks/list", token).json().at("tasks").as_array().size(), 0u);  // nothing created
}

TEST(Tasks, PotsAreChargedInOrderAndRefundedExactly) {
    Service s;
    auto token = s.user("pots@example.com");
    // The three pots differ in size and the first two hold 35 points together, so one charge of 40
    // has to reach into all of them.
    s.post("/__control/points", json::object{{"username", "pots@example.com"}, {"balance", 100}, {"resource_pack", 15},
                                             {"monthly_quota", 20}, {"monthly_consumed", 0}});
    // The marker inside the prompt makes this task end as failed, which sets off the refund.
    auto id = submit(s, token, drawing("[[fault:fail]] 会失败"));
    auto mid = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{id}}}, token).json();
    (void)mid;
    auto done = s.wait_task(id, token);
    EXPECT_EQ(str(done, "status"), "failed");
    EXPECT_EQ(str(done, "errorMessage"), "模拟失败：生成服务返回错误");
    auto after = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{id}}}, token).json();
    // All three pots must be back at their starting figures. A refund paid wholly into the balance
    // would leave 135 there, an empty pack and 20 consumed, with the same total.
    EXPECT_EQ(num(after, "balance"), 100);
    EXPECT_EQ(num(after, "resource_pack"), 15);
    EXPECT_EQ(num(after, "monthly_consumed"), 0);
    // A successful charge of 40: 20 from the month, 15 from the pack, 5 from the balance.
    s.wait_task(submit(s, token, drawing("成功")), token);
    // The poll names the failed task again only to read the account figures that come with every
    // answer.
    auto paid = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{id}}}, token).json();
    EXPECT_EQ(num(paid, "monthly_consumed"), 20);
    EXPECT_EQ(num(paid, "resource_pack"), 0);
    EXPECT_EQ(num(paid, "balance"), 95);
    auto ledger = s.get("/api/v1/usage/billing-records?limit=50", token).json().at("records").as_array();
    // Newest first, the three records are the second task's charge, the first task's refund and
    // the first task's charge.
    ASSERT_EQ(ledger.size(), 3u);
    EXPECT_EQ(str(ledger[1], "kind"), "refunded");
    EXPECT_EQ(num(ledger[1], "pointsRefunded"), 40);
    EXPECT_EQ(num(ledger[1], "taskId"), id);
    // metadata is a string that itself holds JSON, so it needs a second parse. Its 95 agrees with
    // the balance read above.
    auto meta = json::parse(str(ledger[0], "metadata"));
    EXPECT_EQ(num(meta, "pointsAfter"), 95);
}

TEST(Tasks, CancelRefundsAndRetryRunsAgain) {
    // The long delay keeps the task queued while the test polls and cancels it.
    Service s(fresh_dir("cancel"), 60000);
    auto token = s.user("cancel@example.com");
    auto id = submit(s, token, drawing("慢任务"));
    EXPECT_EQ(str(s.post("/api/v1/tasks/" + std::to_string(id) + "/poll", nullptr, token).json(), "status"), "queued");
    EXPECT_EQ(s.post("/api/v1/tasks/" + std::to_string(id) + "/cancel", nullptr, token).status, 200u);
    auto p = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{id}}}, token).json();
    EXPECT_EQ(str(p.at("results").as_array()[0], "status"), "cancelled");
    // The full 1000 shows that the cancel gave back the whole charge.
    EXPECT_EQ(num(p, "balance"), 1000);
    // A second cancel is refused; were it accepted, the charge could be refunded twice.
    EXPECT_EQ(s.post("/api/v1/tasks/" + std::to_string(id) + "/cancel", nullptr, token).status, 400u);
    // The delay has to be lifted before the retry, or the test would wait on a task held back like
    // the first run.
    s.post("/__control/task-delay", json::object{{"ms", 0}});
    auto retry = s.post("/api/v1/tasks/" + std::to_string(id) + "/retry", nullptr, token);
    EXPECT_EQ(retry.status, 200u) << retry.body;
    // The retry runs under the same id, so the task that was cancelled is now the one that
    // succeeds.
    auto done = s.wait_task(id, token);
    EXPECT_EQ(str(done, "status"), "success");
    // A task that succeeded cannot be retried.
    EXPECT_EQ(s.post("/api/v1/tasks/" + std::to_string(id) + "/retry", nullptr, token).status, 400u);
    // cancel-pending ends every open task of the caller.
    s.post("/__control/task-delay", json::object{{"ms", 60000}});
    // With the delay raised again just above, both tasks are still open when cancel-pending
    // arrives.
    auto x = submit(s, token, drawing("x")), y = submit(s, token, drawing("y"));
    // The count is 2 although the user has three tasks: the one that already succeeded is not
    // touched.
    EXPECT_EQ(num(s.post("/api/v1/tasks/cancel-pending", nullptr, token).json(), "cancelled"), 2);
    EXPECT_EQ(str(s.wait_task(x, token), "status"), "cancelled");
    EXPECT_EQ(str(s.wait_task(y, token), "status"), "cancelled");
}

TEST(Tasks, BatchSubmitCreatesOneTaskPerItem) {
    Service s;
    auto token = s.user("batch@example.com");
    json::array items;
    // The widths come out as 256, 320 and 384, so the items are not copies of one another.
    for (int i = 0; i < 3; ++i)
        items.push_back(json::object{{"taskType", "drawing"}, {"prompt", "批量 " + std::to_string(i)}, {"width", 256 + i * 64}, {"height", 256}});
    auto r = s.post("/api/v1/tasks/submit/batch", json::object{{"items", items}, {"batch_name", "三张"}}, token);
    ASSERT_EQ(r.status, 200u) << r.body;
    auto body = r.json();
    EXPECT_TRUE(body.at("batch_id").is_string());
    auto& ids = body.at("task_ids").as_array();
    ASSERT_EQ(ids.size(), 3u);
    // The waits also matter for the status below, which reads completed once all three items have
    // ended.
    for (auto& id : ids) EXPECT_EQ(str(s.wait_task(id.as_int64(), token), "status"), "success");
    auto st = s.get("/api/v1/tasks/batch/" + str(body, "batch_id") + "/status", token).json();
    EXPECT_EQ(str(st, "status"), "completed");
    EXPECT_EQ(num(st, "total_count"), 3);
    EXPECT_EQ(num(st, "completed_count"), 3);
    auto list = s.get("/api/v1/tasks/batch/list?page=1&page_size=20", token).json().at("batches").as_array();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(str(list[0], "batch_name"), "三张");
    auto tasks = s.get("/api/v1/tasks/batch/" + str(body, "batch_id") + "/tasks", token).json().at("tasks").as_array();
    EXPECT_EQ(tasks.size(), 3u);
    // Someone else's batch is unknown to this user.
    auto other = s.user("batch2@example.com");
    EXPECT_EQ(s.get("/api/v1/tasks/batch/" + str(body, "batch_id") + "/status", other).status, 404u);
    // A batch that cannot be paid creates nothing.
    s.post("/__control/points", json::object{{"username", "batch2@example.com"}, {"balance", 50}});
    // 50 points do not cover the three items together, and the batch is refused as a whole.
    auto poor = s.post("/api/v1/tasks/submit/batch", json::object{{"items", items}}, other);
    EXPECT_EQ(poor.status, 400u);
    // An empty list rules out a partial batch, with some items created before the points ran out.
    EXPECT_EQ(s.get("/api/v1/tasks/list", other).json().at("tasks").as_array().size(), 0u);
}

TEST(Tasks, AnalysisAnswersCarryStructuredDataForTheCaller) {
    Service s;
    auto token = s.user("ana@example.com");
    // For analysis and text tasks the first entry of resultLocalPaths is the answer text itself,
    // not a path.
    auto text_of = [&](const json::object& body, const std::string& path = "/api/v1/prompts/image-analysis") {
        auto done = s.wait_task(submit(s, token, body, path), token);
        EXPECT_EQ(str(done, "status"), "success");
        return std::string(done.at("resultLocalPaths").as_array()[0].as_string());
    };
    // Takes everything from the first brace after the marker to the end of the text. The parser
    // rejects trailing characters, so the answer may have no prose after the JSON. If the marker
    // is missing, substr throws and the test stops there.
    auto json_after_marker = [](const std::string& text) {
        auto pos = text.find("【STRUCTURED_DATA】");
        EXPECT_NE(pos, std::string::npos) << text;
        return json::parse(text.substr(text.find('{', pos)));
    };
    // Main image: product and visualStrategy.
    auto main = json_after_marker(text_of(json::object{
        {"taskType", "image_analysis"}, {"prompt", "请按【STRUCTURED_DATA】输出 product 与 visualStrategy 的 JSON"}, {"images", json::array()}}));
    for (const char* k : {"productName", "category", "materials", "surfaceFinish", "shapeLanguage", "colors", "targetAudience",
                          "priceRange", "sellingPoints", "scenes"})
        EXPECT_TRUE(main.at("product").as_object().contains(k)) << k;
    EXPECT_TRUE(main.at("visualStrategy").as_object().contains("visualKeywords"));
    EXPECT_TRUE(main.at("visualStrategy").as_object().contains("suitableStyles"));
    // Direction keys are all covered.
    auto poster = json_after_marker(text_of(json::object{
        {"taskType", "image_analysis"}, {"prompt", "分析商品。\n方向 key 必须全覆盖：hero,scene_a,detail\n输出 JSON"}}));
    // These are the three keys listed in the prompt, and each must come back as an entry under
    // directions.
    for (const char* k : {"hero", "scene_a", "detail"}) EXPECT_TRUE(poster.at("directions").as_object().contains(k)) << k;
    EXPECT_TRUE(poster.as_object().contains("styleDNA"));
    // A prompt ending with its own skeleton gets it back filled in, set values kept.
    auto skel = json_after_marker(text_of(json::object{
        {"taskType", "image_analysis"},
        {"prompt", "你是一名资深电商运营专家。\nSTRUCTURED_DATA输出(每个字段必须有具体分析值或合理常规值,不得留空):"
                   "{\"style\":{\"design\":\"\",\"color\":\"\"},\"pages\":[{\"i\":1,\"title\":\"\",\"remove_empty\":true}],\"avoid\":\"\"}"}}));
    // Strings that were empty in the skeleton must now hold text, while the 1 and the true keep
    // both value and type.
    EXPECT_FALSE(str(skel.at("style"), "design").empty());
    EXPECT_FALSE(str(skel.at("pages").as_array()[0], "title").empty());
    EXPECT_EQ(num(skel.at("pages").as_array()[0], "i"), 1);
    EXPECT_TRUE(skel.at("pages").as_array()[0].at("remove_empty").as_bool());
    EXPECT_FALSE(str(skel, "avoid").empty());
    // The older bracketed form.
    auto bracket = text_of(json::object{{"taskType", "image_analysis"}, {"prompt", "必须按以下结构化字段输出：[品类]：… [材质]：…"}});
    EXPECT_NE(bracket.find("[品类]："), std::string::npos);
    // The prompt names only the first two fields, yet the answer also carries this one, so it is
    // not a plain echo of the prompt.
    EXPECT_NE(bracket.find("[卖点]："), std::string::npos);
    // Plain analysis is Markdown; text generation plain text; neither looks like an address.
    auto md = text_of(json::object{{"taskType", "image_analysis"}, {"prompt", "随便看看"}});
    // rfind with position 0 can match only at the start of the text, so 0 means that it begins
    // with this heading.
    EXPECT_EQ(md.rfind("## ", 0), 0u);
    auto gen = text_of(json::object{{"prompt", "写一段文案"}, {"model", "qwen-vl-plus"}}, "/api/v1/prompts/text-generation");
    EXPECT_EQ(gen.rfind("http", 0), std::string::npos);
}

// Analyses of one photo describe one product, whatever each asks; the photo decides it.
TEST(Tasks, AnalysesOfOnePhotoNameOneProduct) {
    Service s;
    auto token = s.user("samephoto@example.com");
    // One string is built once and sent with each request, so the photo is byte for byte the same
    // while the wording varies.
    std::string photo = "data:image/png;base64," +
                        cloud::base64_encode(cloud::render_drawing({96, 96, "银色", "drawing", std::nullopt, false}));
    const char* products[] = {"陶瓷马克杯", "不锈钢保温杯", "纯棉T恤", "无线蓝牙耳机"};
    std::set<std::string> named;
    for (const char* ask : {"主图", "海报", "详情页", "买家秀", "视频脚本", "卖点提炼"}) {
        auto body = json::object{{"taskType", "image_analysis"}, {"images", json::array{photo}},
                                 {"prompt", std::string("请按【STRUCTURED_DATA】输出 product 与 visualStrategy 的 JSON，用于") + ask}};
        auto done = s.wait_task(submit(s, token, body, "/api/v1/prompts/image-analysis"), token);
        ASSERT_EQ(str(done, "status"), "success");
        std::string text(done.at("resultLocalPaths").as_array()[0].as_string());
        // Every known name found goes into the set, so an answer that mentions two products is
        // caught as well.
        for (const char* p : products)
            if (text.find(p) != std::string::npos) named.insert(p);
    }
    // Exactly one name passes. Zero would mean that no answer used a name from the list, and two
    // that the wording had swayed the choice.
    EXPECT_EQ(named.size(), 1u) << json::serialize(json::value_from(named));
}

TEST(Tasks, InpaintAndDirectSubmitsUseTheirOwnFields) {
    Service s;
    auto token = s.user("inp@example.com");
    std::string ref = cloud::render_drawing({200, 100, "紫色", "drawing", std::nullopt, false});
    std::string data = "data:image/png;base64," + cloud::base64_encode(ref);
    // No prompt field is sent. The record read below shows that mask_prompt is stored as the
    // task's prompt.
    auto inp = s.wait_task(submit(s, token, json::object{{"mask_prompt", "把杯子换成红色"}, {"image_url", data}, {"mask_image", data},
                                                         {"taskType", "inpaint"}, {"width", 200}, {"height", 100}},
                                  "/api/v1/tasks/submit/inpaint"), token);
    EXPECT_EQ(str(inp, "status"), "success");
    auto list = s.get("/api/v1/tasks/list", token).json().at("tasks").as_array();
    EXPECT_EQ(str(list[0], "prompt"), "把杯子换成红色");
    EXPECT_EQ(str(list[0], "taskType"), "inpaint");
    // Inline data does not travel back in the record.
    EXPECT_LT(json::serialize(list[0]).size(), 4000u);
    // The size asked for is the 200 by 100 picture plus its margins: 200 + 10 + 10 = 220 wide and
    // 100 high. taskType is left out, as the route already says what is wanted.
    auto out = s.wait_task(submit(s, token, json::object{{"image_url", data}, {"extend_left", 10}, {"extend_right", 10}, {"extend_top", 0},
                                                         {"extend_bottom", 0}, {"user_prompt", ""}, {"width", 220}, {"height", 100}},
                                  "/api/v1/tasks/submit/outpaint"), token);
    auto png = request(s.port(), http::verb::get, media_path(std::string(out.at("resultLocalPaths").as_array()[0].as_string())));
    EXPECT_EQ(cloud::probe_image(png.body), (std::pair{220, 100}));
    // The two refusals differ: a body without its required fields gives 422, an unknown task type
    // 400.
    EXPECT_EQ(s.post("/api/v1/tasks/submit/remove-background", json::object{}, token).status, 422u);
    EXPECT_EQ(s.post("/api/v1/tasks/drawing", json::object{{"taskType", "no_such_type"}, {"prompt", "x"}}, token).status, 400u);
}

TEST(Tasks, ModelsWithoutDirectDownloadAnswerInlineImages) {
    Service s;
    auto token = s.user("inline@example.com");
    auto done = s.wait_task(submit(s, token, json::object{{"taskType", "drawing"}, {"prompt", "inline"}, {"width", 128},
                                                          {"height", 128}, {"model", "memefast-gpt-image-2-edit"}}), token);
    EXPECT_FALSE(done.at("directDownload").as_bool());
    // The picture comes back in one place only: the path list is empty and base64Data holds it.
    EXPECT_EQ(done.at("resultLocalPaths").as_array().size(), 0u);
    ASSERT_EQ(done.at("base64Data").as_array().size(), 1u);
    auto bytes = cloud::base64_decode(done.at("base64Data").as_array()[0].as_string());
    // Stops the test before the dereference below if the text does not decode. The decoder is
    // given the entry as it stands, with no data URL prefix cut off.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(cloud::probe_image(*bytes), (std::pair{128, 128}));
}
