// Submits arriving at once share commits: each is stored and charged exactly once, a refused one
// leaves the others, and every answered task is still there after a restart.
#include "support.hpp"

#include <mutex>
#include <set>

using namespace test;

namespace {

// The prompt is the one field that varies. Size and model stay fixed, so every submit made through
// this helper has the same price and the tests can work out totals by counting tasks.
json::object drawing(const std::string& prompt) {
    return json::object{{"taskType", "drawing"}, {"prompt", prompt}, {"width", 1024}, {"height", 1024}, {"model", "nano-banana-2"}};
}

// Reads the balance from a batch-poll answer. The id 1 only fills the required-looking list;
// nothing about that task is read, so the helper works whichever tasks the user has.
std::int64_t balance(Service& s, const std::string& token) {
    return num(s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{1}}}, token).json(), "balance");
}

// Tasks stay queued for the whole test: nothing is drawn, and a restart finds them queued.
constexpr int kLongDelay = 600000;

}  // namespace

// Sixteen threads send 10 submits each, 160 in all, against points for 100. The exact split into
// 100 stored and 60 refused must come out whatever order the requests arrive in.
TEST(ConcurrentSubmits, EachIsStoredAndChargedOnceAndShortPointsRefuseOnlyTheExcess) {
    Service s(fresh_dir("concurrent"), kLongDelay);
    auto token = s.user("many@example.com");
    constexpr int kThreads = 16, kEach = 10, kAffordable = 100;
    constexpr std::int64_t kCost = 40;  // a 1K drawing on the default model
    // 40 * 100 + 20 = 4020 points. The extra half price can never pay for a task, so it must still
    // be there at the end and it appears in every refusal text.
    s.post("/__control/points", json::object{{"username", "many@example.com"}, {"balance", kCost * kAffordable + kCost / 2}});

    std::mutex m;
    std::vector<std::int64_t> ids;
    std::vector<std::string> refusals, others;
    std::vector<std::thread> clients;
    for (int t = 0; t < kThreads; ++t)
        clients.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto r = s.post("/api/v1/tasks/drawing", drawing("同时提交 " + std::to_string(t) + "-" + std::to_string(i)), token);
                // Taken only after the answer has arrived, so the requests themselves overlap and
                // just the shared vectors are guarded.
                std::lock_guard g(m);
                // A 200 with any other charge fails this test and is not a 400 either, so it lands
                // in others and fails the run.
                if (r.status == 200 && num(r.json(), "points_consumed") == kCost) ids.push_back(num(r.json(), "task_id"));
                else if (r.status == 400) refusals.push_back(str(r.json(), "detail"));
                else others.push_back(std::to_string(r.status) + " " + r.body);
            }
        });
    for (auto& c : clients) c.join();

    // The message is built only when the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(others.empty()) << others.front();
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kAffordable));
    // The set drops repeated ids, so equal sizes mean that no two clients were given the same
    // task.
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), ids.size());
    ASSERT_EQ(refusals.size(), static_cast<std::size_t>(kThreads * kEach - kAffordable));
    // Each refusal must quote 20, the balance after all 100 affordable tasks. A larger figure
    // would mean a submit was refused while there were still points for it.
    for (auto& text : refusals) EXPECT_EQ(text, "积分不足：本次需要 40 珀币，当前可用 20 珀币");
    EXPECT_EQ(balance(s, token), kCost / 2);
    // The limit of 500 is above the 160 submits, so a surplus charge would show up here and not be
    // cut off by paging.
    auto ledger = s.get("/api/v1/usage/billing-records?limit=500", token).json().at("records").as_array();
    EXPECT_EQ(ledger.size(), static_cast<std::size_t>(kAffordable));

    s.restart(kLongDelay);
    auto listed = s.get("/api/v1/tasks/list?page=1&page_size=200", token).json().at("tasks").as_array();
    EXPECT_EQ(listed.size(), ids.size());
    for (auto id : ids) {
        // Polling each answered id proves that these very tasks survived; the list size alone
        // would also match a different set of 100.
        auto r = s.post("/api/v1/tasks/" + std::to_string(id) + "/poll", nullptr, token);
        ASSERT_EQ(r.status, 200u) << "task " << id << ": " << r.body;
        EXPECT_EQ(str(r.json(), "status"), "queued") << id;
    }
    // Loading the queued tasks again must neither charge nor refund them.
    EXPECT_EQ(balance(s, token), kCost / 2);
}

TEST(ConcurrentSubmits, OneKeySentAtOnceFromManyClientsMakesOneTask) {
    Service s(fresh_dir("concurrent-key"), kLongDelay);
    auto token = s.user("keyed@example.com");
    s.post("/__control/points", json::object{{"username", "keyed@example.com"}, {"balance", 1000}});
    std::mutex m;
    std::set<std::int64_t> ids;
    std::vector<std::thread> clients;
    for (int t = 0; t < 12; ++t)
        clients.emplace_back([&] {
            auto r = s.call(http::verb::post, "/api/v1/tasks/drawing", drawing("同一个键"), token, {{"Idempotency-Key", "same-key"}});
            std::lock_guard g(m);
            // A failed call is stored as its negated status, so a 409 becomes -409 and counts as a
            // second entry beside the real task id.
            ids.insert(r.status == 200 ? num(r.json(), "task_id") : -static_cast<std::int64_t>(r.status));
        });
    for (auto& c : clients) c.join();
    EXPECT_EQ(ids.size(), 1u);
    // Needed because twelve identical failures would also leave a set of one entry.
    EXPECT_GT(*ids.begin(), 0);
    // 1000 - 40 = 960: twelve requests, one charge.
    EXPECT_EQ(balance(s, token), 960);
    EXPECT_EQ(s.get("/api/v1/tasks/list?page=1&page_size=200", token).json().at("tasks").as_array().size(), 1u);
}

// Tasks that come due together are started by one write: each of them runs once and finishes
// with its own result, and a task cancelled in its queued time is passed over, not started.
TEST(ConcurrentSubmits, TasksDueTogetherEachRunOnceAndACancelledOneStaysCancelled) {
    Service s(fresh_dir("due-together"), 2000);
    auto token = s.user("due@example.com");
    // 40 * 48 = 1920 points pay for exactly the 48 tasks sent below, so whatever balance is left
    // at the end comes from refunds.
    s.post("/__control/points", json::object{{"username", "due@example.com"}, {"balance", 40 * 48}});
    std::mutex m;
    std::vector<std::int64_t> ids;
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                auto r = s.post("/api/v1/tasks/drawing", drawing("一起开始 " + std::to_string(t) + "-" + std::to_string(i)), token);
                std::lock_guard g(m);
                // Failures are not recorded here; they show as a count below 48 after the join.
                if (r.status == 200) ids.push_back(num(r.json(), "task_id"));
            }
        });
    for (auto& c : clients) c.join();
    ASSERT_EQ(ids.size(), 48u);
    std::set<std::int64_t> cancelled;
    // Steps of 8 over 48 ids pick indexes 0, 8, 16, 24, 32 and 40, so at most six tasks are
    // cancelled. Only those answered with 200 count, as a task may already have started.
    for (std::size_t i = 0; i < ids.size(); i += 8) {
        // Still queued: the queued time is half the delay.
        if (s.post("/api/v1/tasks/" + std::to_string(ids[i]) + "/cancel", nullptr, token).status == 200u)
            cancelled.insert(ids[i]);
    }
    EXPECT_FALSE(cancelled.empty());
    std::set<std::string> results;
    for (auto id : ids) {
        auto done = s.wait_task(id, token);
        if (cancelled.count(id)) {
            EXPECT_EQ(str(done, "status"), "cancelled") << id;
            continue;
        }
        ASSERT_EQ(str(done, "status"), "success") << id;
        auto& paths = done.at("resultLocalPaths").as_array();
        ASSERT_EQ(paths.size(), 1u) << id;
        results.insert(std::string(paths[0].as_string()));
    }
    // Two tasks sharing a result path would shrink the set, so this shows one separate result for
    // each task that ran.
    EXPECT_EQ(results.size(), ids.size() - cancelled.size());
    // Each cancelled task gives its 40 points back: six cancelled leave 240.
    EXPECT_EQ(balance(s, token), 40 * static_cast<std::int64_t>(cancelled.size()));
}
