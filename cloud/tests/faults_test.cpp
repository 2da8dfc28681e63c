// Fault injection (control endpoints and prompt markers) and restart recovery.
#include <functional>

#include "support.hpp"

using namespace test;

namespace {

// Each accepted submit of this body costs 40 points, a figure the balance checks below rely on.
json::object drawing(const std::string& prompt) {
    return json::object{{"taskType", "drawing"}, {"prompt", prompt}, {"width", 256}, {"height", 256}};
}

// Checks one of the three forms a refusal's detail can take: a list with status 422, or an object
// or plain text with status 400. A kind other than "list" or "object" is checked as text. The
// ASSERT leaves only this helper, so the calling test carries on.
void expect_refusal_shape(const Reply& r, const std::string& kind) {
    auto body = r.json();
    if (kind == "list") {
        EXPECT_EQ(r.status, 422u);
        auto& d = body.at("detail").as_array();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_TRUE(d[0].at("loc").is_array());
        EXPECT_TRUE(d[0].at("msg").is_string());
    } else if (kind == "object") {
        EXPECT_EQ(r.status, 400u);
        EXPECT_TRUE(body.at("detail").is_object());
    } else {
        EXPECT_EQ(r.status, 400u);
        EXPECT_TRUE(body.at("detail").is_string());
    }
}

}  // namespace

TEST(Faults, SubmitRefusalsInEveryShapeChargeNothing) {
    Service s;
    auto token = s.user("refuse@example.com");
    // The element type is std::string so that "refuse-" + kind joins text; two C string pointers
    // could not be added.
    for (std::string kind : {"text", "list", "object"}) {
        // By control, for the next submit only.
        s.post("/__control/faults", json::object{{"mode", "refuse-" + kind}});
        expect_refusal_shape(s.post("/api/v1/tasks/drawing", drawing("x"), token), kind);
        // The same body is accepted straight after the refusal, which shows that the control fault
        // was used up by one submit.
        EXPECT_EQ(s.post("/api/v1/tasks/drawing", drawing("x"), token).status, 200u) << kind;
        // By marker.
        expect_refusal_shape(s.post("/api/v1/tasks/drawing", drawing("[[fault:refuse-" + kind + "]] y"), token), kind);
    }
    // Three successful submits of 40 points each; the refusals cost nothing.
    auto bp = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{1}}}, token).json();
    // The poll is made only for the balance in its answer. One submit per kind succeeds, so 1000 -
    // 3 * 40 = 880 is left after six refusals.
    EXPECT_EQ(num(bp, "balance"), 1000 - 3 * 40);
}

TEST(Faults, FailedTaskIsRefundedWithItsMessage) {
    Service s;
    auto token = s.user("fail@example.com");
    // Armed before the submit so that the task created next is the one that fails.
    s.post("/__control/faults", json::object{{"mode", "fail-task"}});
    auto id = num(s.post("/api/v1/tasks/drawing", drawing("x"), token).json(), "task_id");
    Channel ch(s.port(), "/api/v1/tasks/ws/" + std::to_string(id), token);
    auto done = s.wait_task(id, token);
    EXPECT_EQ(str(done, "status"), "failed");
    EXPECT_FALSE(str(done, "errorMessage").empty());
    EXPECT_TRUE(done.at("refunded").as_bool());
    auto bp = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{id}}}, token).json();
    // The submit took 40 points and the failure gave them back: 1000 - 40 + 40 = 1000.
    EXPECT_EQ(num(bp, "balance"), 1000);
    // The channel ends on the failed status with the same message.
    std::string last;
    // The loop stops at the failed status or when no further message comes within 3 s. Earlier
    // status messages are skipped, and last keeps the newest one for the comparison.
    while (auto m = ch.next(3000)) {
        last = *m;
        if (str(json::parse(*m), "status") == "failed") break;
    }
    EXPECT_EQ(str(json::parse(last), "errorMessage"), str(done, "errorMessage"));
    // The next task runs normally.
    EXPECT_EQ(str(s.wait_task(num(s.post("/api/v1/tasks/drawing", drawing("y"), token).json(), "task_id"), token), "status"), "success");
}

TEST(Faults, DropAfterCreateLeavesATaskForReconciliation) {
    Service s;
    auto token = s.user("drop@example.com");
    // The first round arms the fault through the control endpoint, the second carries it in the
    // prompt.
    for (bool marker : {false, true}) {
        if (!marker) s.post("/__control/faults", json::object{{"mode", "drop-after-create"}});
        // Different prompts let list[0] tell this round's task from the one the previous round
        // left. The marker is part of the stored prompt, so the comparison below includes it.
        std::string prompt = marker ? "[[fault:drop]] 回执丢失的任务二" : "回执丢失的任务一";
        auto r = s.post("/api/v1/tasks/drawing", drawing(prompt), token);
        EXPECT_EQ(r.status, 0u);  // connection closed without an answer
        auto list = s.get("/api/v1/tasks/list?page=1&page_size=30", token).json().at("tasks").as_array();
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(str(list[0], "prompt"), prompt);  // found by prompt and type, newest first
        EXPECT_EQ(str(list[0], "taskType"), "drawing");
        EXPECT_EQ(num(list[0], "costPoints"), 40);  // it exists and was charged
    }
}

TEST(Faults, SlowBatchPollAnswersLate) {
    Service s;
    auto token = s.user("slow@example.com");
    auto id = num(s.post("/api/v1/tasks/drawing", drawing("x"), token).json(), "task_id");
    s.post("/__control/faults", json::object{{"mode", "slow-batch-poll"}, {"delay_ms", 1200}});
    // A steady clock is used because a change of the system time must not alter the measured
    // delay.
    auto t0 = std::chrono::steady_clock::now();
    auto r = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{id}}}, token);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.status, 200u);
    EXPECT_GE(ms, 1200);
    // Only the armed poll is slow, and other requests are not held up meanwhile.
    t0 = std::chrono::steady_clock::now();
    s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{id}}}, token);
    // The bound is the armed delay itself: a second delayed poll would take at least 1200 ms and
    // fail here.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count(), 1200);
    // The marker form delays past the client's 15 s: the client gives up first.
    auto slow = num(s.post("/api/v1/tasks/drawing", drawing("[[fault:slow-poll]]"), token).json(), "task_id");
    // The bare request is used to set a short limit of 2000 ms, so the test need not sit through
    // the client's full 15 s. Status 0 means that no answer arrived.
    auto cut = request(s.port(), http::verb::post, "/api/v1/tasks/batch-poll",
                       json::serialize(json::object{{"ids", json::array{slow}}}), {{"Authorization", "Bearer " + token}}, 2000);
    EXPECT_EQ(cut.status, 0u);
}

TEST(Faults, TaskGoneAnswers404) {
    Service s;
    auto token = s.user("gone@example.com");
    // Task a is gone through its own prompt marker, while b is an ordinary task that the control
    // endpoint hides later by its id.
    auto a = num(s.post("/api/v1/tasks/drawing", drawing("[[fault:gone]]"), token).json(), "task_id");
    auto b = num(s.post("/api/v1/tasks/drawing", drawing("ok"), token).json(), "task_id");
    EXPECT_EQ(s.post("/api/v1/tasks/" + std::to_string(a) + "/poll", nullptr, token).status, 404u);
    EXPECT_EQ(s.get("/api/v1/tasks/" + std::to_string(a), token).status, 404u);
    s.post("/__control/faults", json::object{{"mode", "task-404"}, {"task_id", b}});
    EXPECT_EQ(s.post("/api/v1/tasks/" + std::to_string(b) + "/poll", nullptr, token).status, 404u);
    auto bp = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{a, b}}}, token).json();
    // A batch poll leaves out tasks that are gone and still answers, where the single poll gives
    // 404.
    EXPECT_EQ(bp.at("results").as_array().size(), 0u);
    s.call(http::verb::delete_, "/__control/faults");
    // Once the faults are cleared, b answers again, so the fault only hid the task and did not
    // delete it.
    EXPECT_EQ(s.post("/api/v1/tasks/" + std::to_string(b) + "/poll", nullptr, token).status, 200u);
}

TEST(Faults, ChannelsCanBeClosed) {
    // The long task delay of 60000 ms keeps both tasks unfinished during the test, so a channel
    // that ends does so because of the fault and not because its task ended.
    Service s(fresh_dir("close"), 60000);
    auto token = s.user("close@example.com");
    auto a = num(s.post("/api/v1/tasks/drawing", drawing("[[fault:close-channel]]"), token).json(), "task_id");
    Channel first(s.port(), "/api/v1/tasks/ws/" + std::to_string(a), token);
    ASSERT_TRUE(first.next(3000).has_value());  // one status message, then the close
    EXPECT_FALSE(first.next(3000).has_value());
    auto b = num(s.post("/api/v1/tasks/drawing", drawing("keep"), token).json(), "task_id");
    Channel second(s.port(), "/api/v1/tasks/ws/" + std::to_string(b), token);
    // The first status message has to be read before the close is requested; otherwise the last
    // check would receive that message instead of the end of the channel.
    ASSERT_TRUE(second.next(3000).has_value());
    s.post("/__control/faults", json::object{{"mode", "close-channel"}, {"task_id", b}});
    EXPECT_FALSE(second.next(3000).has_value());
}

TEST(Faults, HeldTasksStayRunningUntilLetGo) {
    Service s(fresh_dir("hold"), 0);
    auto token = s.user("hold@example.com");
    // The hold must be on before the submits, because with a delay of 0 the tasks could finish
    // before a later hold reached them.
    s.post("/__control/hold", json::object{{"on", true}});
    auto a = num(s.post("/api/v1/tasks/drawing", drawing("a"), token).json(), "task_id");
    auto b = num(s.post("/api/v1/tasks/drawing", drawing("b"), token).json(), "task_id");
    // Reads the status through the single-task endpoint and does not wait, so it shows the state
    // at the moment of the call.
    auto status = [&](std::int64_t id) { return str(s.get("/api/v1/tasks/" + std::to_string(id), token).json().at("task"), "status"); };
    // With no delay both would end at once; held, they stay queued however long the test looks.
    for (int i = 0; i < 100 && num(s.post("/__control/hold", json::object{{"on", true}}).json(), "held") < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop above repeats the hold request just to read its held count, for at most 100 tries
    // 20 ms apart, about 2 s. The extra 300 ms then gives a task that was not really held time to
    // leave the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(status(a), "queued");
    EXPECT_EQ(status(b), "queued");
    // Turning the hold off with keep lets new tasks run while a and b stay held.
    EXPECT_EQ(num(s.post("/__control/hold", json::object{{"on", false}, {"keep", true}}).json(), "held"), 2);
    auto c = num(s.post("/api/v1/tasks/drawing", drawing("c"), token).json(), "task_id");
    // Task c finishing proves that the workers are running again, so b still being queued below is
    // due to the hold alone.
    EXPECT_EQ(str(s.wait_task(c, token), "status"), "success");
    EXPECT_EQ(status(b), "queued");
    // A cancelled held task stays cancelled when released; the other finishes.
    EXPECT_EQ(s.post("/api/v1/tasks/" + std::to_string(a) + "/cancel", nullptr, token).status, 200u);
    EXPECT_EQ(num(s.post("/__control/release", nullptr).json(), "held"), 0);
    EXPECT_EQ(str(s.wait_task(b, token), "status"), "success");
    // Checked after b has finished, so the release has had time to act and would have shown if it
    // revived a.
    EXPECT_EQ(status(a), "cancelled");
}

TEST(Faults, Unauthorized) {
    Service s;
    auto token = s.user("unauth@example.com");
    s.post("/__control/faults", json::object{{"mode", "unauthorized"}});
    EXPECT_EQ(s.get("/api/v1/auth/me", token).status, 401u);
    // The same token works on the next request: the fault refuses one request and leaves the
    // session alone.
    EXPECT_EQ(s.get("/api/v1/auth/me", token).status, 200u);
    // This ends the session itself, so the token that has just worked is refused without any fault
    // armed.
    s.post("/__control/sessions/expire", json::object{{"username", "unauth@example.com"}});
    EXPECT_EQ(s.get("/api/v1/auth/me", token).status, 401u);
}

TEST(Faults, ControlEndpointsExistOnlyInTestMode) {
    // The password has to be in the environment before the app starts on its empty folder, because
    // the login below uses the administrator account created there.
    setenv("PRAVEN_ADMIN_PASSWORD", kAdminPassword, 1);
    cloud::Config cfg;
    // Port 0 lets the system pick a free port, and start() returns the one in use.
    cfg.port = 0;
    cfg.data_dir = fresh_dir("nocontrol");
    cfg.quiet = true;
    // The app is built directly from a config whose control setting is left at its default, and
    // the two 404 answers below show that this default is off.
    cloud::App app(cfg);
    auto port = app.start();
    EXPECT_EQ(request(port, http::verb::get, "/__control/health").status, 404u);
    EXPECT_EQ(request(port, http::verb::post, "/__control/faults", R"({"mode":"unauthorized"})").status, 404u);
    // Markers are inert too, and the captcha is not whitelisted.
    auto cap = json::parse(request(port, http::verb::get, "/api/v1/auth/captcha").body);
    EXPECT_FALSE(cap.at("whitelisted").as_bool());
    auto login = json::parse(request(port, http::verb::post, "/api/v1/auth/login",
                                     R"({"username":"admin","password":"Admin12345"})").body);
    std::string token(login.at("access_token").as_string());
    // In test mode this marker brings a 400 with a text detail. Here the prompt is ordinary text
    // and the submit is accepted.
    auto r = request(port, http::verb::post, "/api/v1/tasks/drawing",
                     R"({"taskType":"drawing","prompt":"[[fault:refuse-text]]","width":64,"height":64})",
                     {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(r.status, 200u);
    // The app is stopped and waited for before its folder is removed, so that no files are deleted
    // while it still uses them.
    app.stop();
    app.wait();
    fs::remove_all(cfg.data_dir);
}

// Answer markers change an analysis answer only in test mode; a seller's prompt that happens to
// hold one gets the ordinary answer.
TEST(Faults, AnswerMarkersActOnlyInTestMode) {
    // Extra request fields shared by the two storyboard cases; they are merged into the body next
    // to the prompt.
    const json::object storyboard{{"mode", "reference_image_video"},
                                  {"params", json::object{{"analysisKind", "image_to_video_merged_analysis"}}}};
    const std::string kReplica = "你是一名资深电商运营专家、品牌视觉总监、商业摄影指导、电商详情页架构师、AI视觉分析专家。\n";
    // One predicate serves both rounds: it must hold with test mode on and fail with it off. It
    // therefore has to describe something the ordinary answer does not show.
    struct Case {
        std::string prompt;
        json::object extra;
        std::function<bool(const std::string&)> marked;  // the answer shows the marker's effect
    };
    // In the last case the request asks for 3 pages and the marker cuts the answer to 1, so "i":2
    // is missing. Without the marker's effect the second page is there and the predicate is false.
    const Case cases[] = {
        {"[[answer:raw]] 请输出 STRUCTURED_DATA", {}, [](const std::string& a) { return a.find('{') == std::string::npos; }},
        {"[[answer:fenced]] 请输出 STRUCTURED_DATA", {}, [](const std::string& a) { return a.find("```json") != std::string::npos; }},
        {"[[studio:not-json]] 分镜", storyboard, [](const std::string& a) { return a.find('{') == std::string::npos; }},
        {"[[studio:no-directions]] 分镜", storyboard,
         [](const std::string& a) { return a.find("\"directions\"") == std::string::npos; }},
        {kReplica + "（共 3 张）[[answer:pages:1]]", {{"reference_detail_image_count", 3}},
         [](const std::string& a) { return a.find("\"i\":2") == std::string::npos; }},
    };
    for (bool control : {true, false}) {
        // Each round gets its own folder and no task delay; the third argument switches test mode.
        Service s(fresh_dir(control ? "markers-on" : "markers-off"), 0, control);
        auto token = s.admin();
        for (auto& c : cases) {
            json::object body{{"taskType", "image_analysis"}, {"prompt", c.prompt}};
            for (auto& [k, v] : c.extra) body[k] = v;
            auto sub = s.post("/api/v1/prompts/image-analysis", body, token);
            ASSERT_EQ(sub.status, 200u) << sub.body;
            auto done = s.wait_task(num(sub.json(), "task_id"), token);
            ASSERT_EQ(str(done, "status"), "success") << c.prompt;
            // For an analysis task the first entry of resultLocalPaths is the answer text itself,
            // not a path to a file.
            std::string answer(done.at("resultLocalPaths").as_array()[0].as_string());
            // Comparing with control checks both directions in one line: the effect is required in
            // the first round and forbidden in the second.
            EXPECT_EQ(c.marked(answer), control) << c.prompt << "\n" << answer.substr(0, 300);
        }
    }
}

TEST(Restart, RunningTaskIsRefundedAndQueuedTaskResumes) {
    Service s(fresh_dir("restart"));
    auto token = s.user("restart@example.com");
    // The restart needs one task in each state: this one stays running, the next stays queued, and
    // the third finishes beforehand.
    auto running = num(s.post("/api/v1/tasks/drawing", drawing("[[fault:hold]] 运行中被中断"), token).json(), "task_id");
    auto queued = num(s.post("/api/v1/tasks/drawing", drawing("[[fault:wait]] 排队中"), token).json(), "task_id");
    auto done = s.wait_task(num(s.post("/api/v1/tasks/drawing", drawing("已完成"), token).json(), "task_id"), token);
    ASSERT_EQ(str(done, "status"), "success");
    // The restart must not come before the first task is really running, or it would be resumed
    // like a queued one. The wait is at most 100 tries 20 ms apart, about 2 s.
    for (int i = 0; i < 100 && str(s.post("/api/v1/tasks/" + std::to_string(running) + "/poll", nullptr, token).json(), "status") != "running"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto before = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{running, queued}}}, token).json();
    EXPECT_EQ(num(before, "balance"), 1000 - 3 * 40);

    s.restart();
    // A new login keeps the remaining checks independent of whether the old session outlives the
    // restart.
    token = s.login("restart@example.com", "Passw0rdX");
    auto r = s.wait_task(running, token);
    EXPECT_EQ(str(r, "status"), "failed");
    EXPECT_NE(str(r, "errorMessage").find("服务重启"), std::string::npos);
    EXPECT_TRUE(r.at("refunded").as_bool());
    // The marker kept this task queued before the restart; now it runs to its end without being
    // submitted again.
    EXPECT_EQ(str(s.wait_task(queued, token), "status"), "success");
    auto after = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{running, queued}}}, token).json();
    // Only the interrupted task is refunded: 880 + 40 = 920, which is 1000 less the two tasks that
    // succeeded.
    EXPECT_EQ(num(after, "balance"), 1000 - 2 * 40);
    // Nothing lost: the finished task and its picture are still there.
    auto kept = s.post("/api/v1/tasks/" + std::to_string(num(done, "task_id")) + "/poll", nullptr, token).json();
    EXPECT_EQ(str(kept, "status"), "success");
    auto url = std::string(kept.at("resultLocalPaths").as_array()[0].as_string());
    // Only the part from /media/ on is kept, because the request helper takes a port and a path.
    auto path = url.substr(url.find("/media/"));
    EXPECT_EQ(request(s.port(), http::verb::get, path).status, 200u);
    // Exactly three tasks, so the resumed one did not leave a second record.
    EXPECT_EQ(s.get("/api/v1/tasks/list", token).json().at("tasks").as_array().size(), 3u);
}

// The store refuses the writes that end tasks for a while (as a full disk would): the tasks end
// once it takes writes again, and the failed one gives its points back.
TEST(Faults, AStoreErrorWhenATaskEndsIsTriedAgainUntilTheTaskIsSettled) {
    Service s;
    auto token = s.user("diskfull@example.com");
    auto balance = [&] { return num(s.get("/api/v1/auth/me", token).json().at("points"), "balance"); };
    auto before = balance();
    // The running server uses the same database object, so its lock is taken first and held until
    // the statement is done and the lambda returns.
    auto exec = [&](const std::string& sql) {
        auto lock = s.app().db->lock();
        s.app().db->prepare(sql).run();
    };
    // Only updates that set a final success or failed status are aborted. Inserts and the change
    // to running still work, so both submits are accepted and charged before the tasks get stuck.
    exec("CREATE TRIGGER disk_full BEFORE UPDATE OF status ON tasks WHEN NEW.status IN ('success', 'failed') "
         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    auto ok = s.post("/api/v1/tasks/drawing", drawing("写满 成功"), token);
    auto bad = s.post("/api/v1/tasks/drawing", drawing("写满 失败 [[fault:fail]]"), token);
    ASSERT_EQ(ok.status, 200u) << ok.body;
    ASSERT_EQ(bad.status, 200u) << bad.body;
    auto charged = num(ok.json(), "points_consumed");
    ASSERT_GT(charged, 0);
    // Gives both tasks time to reach their end and have that write refused at least once.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The short limit of 300 ms is meant to run out: the task comes back still running.
    auto still = s.wait_task(num(ok.json(), "task_id"), token, 300);
    EXPECT_EQ(str(still, "status"), "running");
    // Both charges stand. The failing task is not refunded before its failed status can be stored,
    // so points and status do not drift apart.
    EXPECT_EQ(balance(), before - 2 * charged);
    exec("DROP TRIGGER disk_full");
    EXPECT_EQ(str(s.wait_task(num(ok.json(), "task_id"), token, 10000), "status"), "success");
    EXPECT_EQ(str(s.wait_task(num(bad.json(), "task_id"), token, 10000), "status"), "failed");
    // One refund has been made, and only one, however often the write was retried: before - 2 *
    // charged + charged.
    EXPECT_EQ(balance(), before - charged);
}
