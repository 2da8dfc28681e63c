// Administration of points accounts.
#include <chrono>
#include <fstream>

#include "support.hpp"

#include <algorithm>
#include <string>
#include <vector>

using namespace test;

namespace {

// Exercises the administrator's routes for points, subscriptions, account removal and system
// status, and reads the results back through both the admin lists and the user's own /auth/me.
// Each test builds its own Service and takes an administrator token and at least one user token.
// Since the admin routes take a numeric id and not a token, the tests ask /auth/me for the id
// behind a token. Steps within a test build on each other: totals and balances checked late count
// what the earlier calls did, so a new call in the middle can change a later expectation.
std::int64_t user_id(Service& s, const std::string& token) { return num(s.get("/api/v1/auth/me", token).json().at("user"), "id"); }

}  // namespace

// One account goes through pack changes, a plan, a paid task and a cancellation. The ledger and
// consumption totals further down are exact, so they also prove that the refused requests in
// between wrote no rows of their own.
TEST(Admin, AdjustSubscriptionLedgerAndConsumption) {
    Service s;
    auto admin = s.admin();
    auto token = s.user("acct@example.com");
    auto uid = user_id(s, token);
    auto add = s.post("/api/v1/admin/points/adjust", json::object{{"userId", uid}, {"action", "add"}, {"amount", 300}}, admin);
    ASSERT_EQ(add.status, 200u) << add.body;
    EXPECT_EQ(num(add.json(), "resourcePack"), 300);
    // A subtraction larger than the pack leaves 0, never less.
    auto sub = s.post("/api/v1/admin/points/adjust", json::object{{"userId", uid}, {"action", "subtract"}, {"amount", 500}}, admin);
    EXPECT_EQ(num(sub.json(), "resourcePack"), 0);
    // Each body has one thing wrong: a negative amount, a zero amount, an unknown action. All
    // three must give 422, while the unknown user id below, sent with a well-formed body, must
    // give 404.
    for (auto bad : {json::object{{"userId", uid}, {"action", "add"}, {"amount", -5}}, json::object{{"userId", uid}, {"action", "add"}, {"amount", 0}},
                     json::object{{"userId", uid}, {"action", "steal"}, {"amount", 5}}})
        EXPECT_EQ(s.post("/api/v1/admin/points/adjust", bad, admin).status, 422u) << json::serialize(bad);
    EXPECT_EQ(s.post("/api/v1/admin/points/adjust", json::object{{"userId", 9999}, {"action", "add"}, {"amount", 1}}, admin).status, 404u);

    // The remark carries the plan as type:number:quantity. "yearly:2000:2" is read back as
    // planType yearly and an order quantity of 2.
    auto subr = s.post("/api/v1/admin/points/set_subscription",
                       json::object{{"userId", uid}, {"action", "add"}, {"amount", 2000}, {"remark", "yearly:2000:2"}}, admin);
    EXPECT_EQ(num(subr.json(), "monthlyQuota"), 2000);
    auto me = s.get("/api/v1/auth/me", token).json();
    EXPECT_EQ(str(me.at("points"), "planType"), "yearly");
    EXPECT_EQ(num(me.at("subscription").at("order"), "quantity"), 2);
    // This drawing is the source of the single consumption record checked below, at a cost of 40.
    // Its own answer is not looked at, so a failed submission shows up as a wrong total there.
    s.post("/api/v1/tasks/drawing", json::object{{"taskType", "drawing"}, {"prompt", "x"}, {"width", 64}, {"height", 64}}, token);
    // The total of 2 is the add and the subtract. The subscription grant must not be filed under
    // manual_adjust, or this would be 3.
    auto tx = s.get("/api/v1/admin/points/transactions?user_id=" + std::to_string(uid) + "&type=manual_adjust", admin).json();
    EXPECT_EQ(num(tx, "total"), 2);
    EXPECT_EQ(str(tx.at("transactions").as_array()[0], "typeLabel"), "手动调整");
    // 500 asked of a pack of 300: the ledger says 300 went.
    std::vector<std::string> remarks;
    for (auto& t : tx.at("transactions").as_array()) remarks.push_back(str(t, "remark"));
    // Sorting frees the check from the order in which the ledger lists its rows. Both remarks
    // share their first three characters, and the fourth puts the top-up (充) before the deduction
    // (扣) in UTF-8 byte order.
    std::sort(remarks.begin(), remarks.end());
    EXPECT_EQ(remarks, (std::vector<std::string>{"资源包充值: 300 珀币", "资源包扣减: 300 珀币"}));
    auto cons = s.get("/api/v1/admin/points/consumption?user_id=" + std::to_string(uid), admin).json();
    // An assertion that ends the test, because the next lines index the first record.
    ASSERT_EQ(num(cons, "total"), 1);
    EXPECT_EQ(num(cons.at("records").as_array()[0], "pointsCost"), 40);
    EXPECT_EQ(str(cons.at("records").as_array()[0], "taskType"), "drawing");
    auto stats = s.get("/api/v1/admin/points/stats", admin).json();
    // A lower bound, as the administrator may be counted next to the user. The yearly count is
    // exact: the grant above is the one yearly plan in this Service.
    EXPECT_GE(num(stats, "totalAccounts"), 2);
    EXPECT_EQ(num(stats, "yearlySubscriptions"), 1);
    // Cancelling uses the same action "add", with the remark "cancel" and amount 0. Zero is
    // accepted here although the adjust route refuses it.
    auto cancel = s.post("/api/v1/admin/points/set_subscription",
                         json::object{{"userId", uid}, {"action", "add"}, {"amount", 0}, {"remark", "cancel"}}, admin);
    EXPECT_EQ(num(cancel.json(), "monthlyQuota"), 0);
    // After a cancellation the subscription is null, not an object with a quota of zero.
    EXPECT_TRUE(s.get("/api/v1/auth/me", token).json().at("subscription").is_null());
}

// A granted plan runs whole calendar months from its start, as a bought one does: twelve months
// a year (not 365 days, which a leap year cuts short) and a month to the same day (not 30 days).
TEST(Admin, AGrantedPlanEndsAfterCalendarMonths) {
    Service s;
    auto admin = s.admin();
    auto token = s.user("months@example.com");
    auto uid = user_id(s, token);
    // "YYYY-MM-DDT..." moved on by whole months, the day kept or cut to the month's last.
    auto months_later = [](const std::string& iso, int months) {
        using namespace std::chrono;
        // Cuts the date out by position: "2024-01-31T..." gives year 2024, month 1, day 31.
        // std::stoi reads base 10, so a leading zero as in "08" does no harm.
        year_month_day d{year{std::stoi(iso.substr(0, 4))}, month{static_cast<unsigned>(std::stoi(iso.substr(5, 2)))},
                         day{static_cast<unsigned>(std::stoi(iso.substr(8, 2)))}};
        // Adding months to a year_month carries into the year: 2024-11 plus 5 is 2025-04. Working
        // without the day avoids passing through a date that does not exist.
        year_month ym = d.year() / d.month() + std::chrono::months(months);
        auto last = year_month_day_last(ym.year(), month_day_last(ym.month())).day();
        // Takes the smaller of the old day and the month's last day: 2024-01-31 plus one month is
        // 2024-02-29, and from 2023-01-31 it is 2023-02-28.
        year_month_day out = ym / std::min(d.day(), last);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(out.year()), static_cast<unsigned>(out.month()),
                      static_cast<unsigned>(out.day()));
        // The rest of the stamp, from the "T" on, is appended unchanged, so the plan must end at
        // the same time of day as it began, to the last character.
        return buf + iso.substr(10);
    };
    // The months expected are type times quantity: "yearly:8000:2" is 2 x 12 = 24. The first
    // element has to be spelled std::pair, since the element type of the list is deduced from it
    // and the bare braces give no type.
    for (auto [remark, months] : {std::pair{"monthly:3000:1", 1}, {"monthly:3000:5", 5}, {"yearly:8000:2", 24}}) {
        auto r = s.post("/api/v1/admin/points/set_subscription",
                        json::object{{"userId", uid}, {"action", "add"}, {"amount", 1}, {"remark", remark}}, admin);
        ASSERT_EQ(r.status, 200u) << r.body;
        auto points = s.get("/api/v1/auth/me", token).json().at("points");
        // The end is compared with the start from the same answer, so the test does not depend on
        // the clock. The same user gets all three plans in turn, and each must run its own length
        // from the start it reports.
        EXPECT_EQ(str(points, "planExpires"), months_later(str(points, "planStart"), months)) << remark;
    }
}

// Follows one account from disabled to archived to deleted, with a second user as the control. The
// order matters: the same archive deletion is refused with 400 before the account is archived and
// accepted after.
TEST(Admin, DisableArchiveAndPermanentDeletion) {
    Service s;
    auto admin = s.admin();
    auto token = s.user("gone@example.com");
    auto keep = s.user("keep@example.com");
    auto uid = user_id(s, token);
    auto dis = s.call(http::verb::put, "/api/v1/admin/points/user/" + std::to_string(uid) + "/status",
                      json::object{{"status", "disabled"}, {"reason", "管理员操作：禁用"}}, admin);
    EXPECT_EQ(dis.status, 200u);
    EXPECT_EQ(s.get("/api/v1/auth/me", token).status, 401u);  // sessions end
    // The two refusals differ: the old token is answered 401, while a new login to the disabled
    // account gets 403.
    EXPECT_EQ(s.post("/api/v1/auth/login", json::object{{"username", "gone@example.com"}, {"password", "Passw0rdX"}}).status, 403u);
    auto accounts = s.get("/api/v1/admin/points/accounts?status=disabled", admin).json();
    EXPECT_EQ(num(accounts, "total"), 1);
    // Deleting needs an archived account on the archive road; the other road deletes directly.
    EXPECT_EQ(s.call(http::verb::delete_, "/api/v1/admin/points/archived/" + std::to_string(uid), nullptr, admin).status, 400u);
    EXPECT_EQ(s.post("/api/v1/admin/points/user/" + std::to_string(uid) + "/archive", json::object{{"reason", "管理员手动归档"}}, admin).status, 200u);
    // The total is 1 although the second user's account still exists, so with this flag the list
    // holds the archived account and not everyone.
    EXPECT_EQ(num(s.get("/api/v1/admin/points/accounts?include_archived=true", admin).json(), "total"), 1);
    auto del = s.call(http::verb::delete_, "/api/v1/admin/points/archived/" + std::to_string(uid), nullptr, admin);
    EXPECT_EQ(del.status, 200u);
    EXPECT_TRUE(del.json().at("message").is_string());
    // After the deletion the id is unknown to the account view and to the direct deletion road
    // alike, so a repeated deletion answers 404 and not success.
    EXPECT_EQ(s.get("/api/v1/admin/points/account/" + std::to_string(uid), admin).status, 404u);
    EXPECT_EQ(s.call(http::verb::delete_, "/api/v1/admin/points/user/" + std::to_string(uid), nullptr, admin).status, 404u);
    // Only the named user's data went.
    EXPECT_EQ(s.get("/api/v1/auth/me", keep).status, 200u);
    // An administrator cannot remove or disable the own account.
    auto self = user_id(s, admin);
    EXPECT_EQ(s.call(http::verb::delete_, "/api/v1/admin/points/user/" + std::to_string(self), nullptr, admin).status, 400u);
    EXPECT_EQ(s.call(http::verb::put, "/api/v1/admin/points/user/" + std::to_string(self) + "/status", json::object{{"status", "disabled"}}, admin).status, 400u);
}

TEST(Admin, SystemStatusDocumentAndActions) {
    Service s;
    auto admin = s.admin();
    auto token = s.user("status@example.com");
    auto doc = s.get("/api/v1/system/status", token).json();
    EXPECT_EQ(str(doc, "overall"), "ok");
    std::vector<std::string> keys;
    // A Boost.JSON object iterates in insertion order, and for a parsed answer that is the order
    // of the text. That is what makes the order comparison below meaningful.
    for (auto& [k, v] : doc.at("checks").as_object()) keys.emplace_back(k);
    std::vector<std::string> want = {"database", "redis", "celery", "async_submitter", "beat", "backend", "memory", "disk", "cos_garbage"};
    // Guards the begin() + 9 below, which would run past the end of a shorter list. More checks
    // may follow the first nine.
    ASSERT_GE(keys.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 9), want);  // shown in the answer's key order
    // Forces one check to error. That alone must turn the overall state from ok to error.
    s.post("/__control/system-status", json::object{{"check", "redis"}, {"status", "error"}});
    EXPECT_EQ(str(s.get("/api/v1/system/status", token).json(), "overall"), "error");
    auto restart = s.post("/api/v1/system/restart/celery", nullptr, admin);
    EXPECT_EQ(restart.status, 200u);
    EXPECT_TRUE(restart.json().at("success").as_bool());
    EXPECT_EQ(s.post("/api/v1/system/restart/everything", nullptr, admin).status, 400u);
    EXPECT_EQ(s.post("/api/v1/system/clear/cos-garbage", nullptr, admin).status, 200u);
}

namespace {
// This process's resident memory in MB: the service under test runs in it.
std::int64_t own_rss_mb() {
    // The line looks like "VmRSS:   204800 kB". Dropping six characters leaves the number;
    // std::stoll skips the blanks and stops at the unit, and 204800 / 1024 gives 200 MB. Without
    // such a line the answer is -1.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) / 1024;
    return -1;
}
}  // namespace

TEST(Admin, StatusFiguresAreTheProcessMemoryAndTheSqliteStore) {
    Service s;
    auto admin = s.admin();
    auto token = s.user("figures@example.com");
    // Checks a memory object found in two different answers; the second argument says in a failure
    // message which one it was.
    auto expect_memory = [](const json::value& m, const char* where) {
        auto used = num(m, "used_mb"), total = num(m, "total_mb");
        EXPECT_GT(used, 0) << where;
        // The service measured itself a little earlier than this call does, and memory moves in
        // between, hence 64 MB of slack.
        EXPECT_LE(std::abs(used - own_rss_mb()), 64) << where;
        EXPECT_GT(total, used) << where;
        double percent = m.at("percent").to_number<double>();
        EXPECT_NEAR(percent, 100.0 * used / total, 0.1) << where;
    };
    auto doc = s.get("/api/v1/system/status", token).json();
    // A reference into doc, as are the ones taken from it below, so doc has to stay alive and
    // unchanged to the end of the test.
    const auto& checks = doc.at("checks");
    expect_memory(checks.at("memory"), "status");
    EXPECT_NE(str(checks.at("database"), "label").find("SQLite"), std::string::npos);
    EXPECT_NE(str(checks.at("database"), "message").find("cloud.sqlite3"), std::string::npos);
    // Nothing claims servers the stand-in does not run.
    for (const char* absent : {"MySQL", "Redis", "本地模拟"}) EXPECT_EQ(json::serialize(doc).find(absent), std::string::npos) << absent;

    // The memory and disk cards carry the machine's figures the status page shows.
    auto meminfo_mb = [](const std::string& key) {
        std::ifstream in("/proc/meminfo");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) / 1024;
        // The LL suffix is needed: the lambda names no return type, so both returns must have the
        // same type, and the other one is long long.
        return -1LL;
    };
    const auto& mem = checks.at("memory");
    auto mem_total = num(mem, "mem_total_mb"), available = num(mem, "mem_available_mb");
    // The total is fixed and must match exactly. Available memory changes between the two
    // readings, so it gets 512 MB of slack.
    EXPECT_EQ(mem_total, meminfo_mb("MemTotal"));
    EXPECT_LE(std::abs(available - meminfo_mb("MemAvailable")), 512);
    // Used means total minus available: with 16000 in total and 12000 available the figure is 25
    // percent.
    EXPECT_NEAR(mem.at("mem_used_percent").to_number<double>(), 100.0 * (mem_total - available) / mem_total, 0.1);
    EXPECT_EQ(num(mem, "swap_total_mb"), meminfo_mb("SwapTotal"));
    for (const char* k : {"swap_free_mb", "swap_used_percent", "oom_count_today"}) EXPECT_TRUE(mem.as_object().contains(k)) << k;
    const auto& disk = checks.at("disk");
    auto space = fs::space(s.dir());
    double gib = 1024.0 * 1024 * 1024;
    double disk_total = disk.at("disk_total_gb").to_number<double>(), disk_used = disk.at("disk_used_gb").to_number<double>();
    EXPECT_NEAR(disk_total, space.capacity / gib, 0.06);
    // Subtracts free and not available, which can be smaller because it leaves out space reserved
    // for privileged processes.
    EXPECT_NEAR(disk_used, (space.capacity - space.free) / gib, 1.0);  // other builds write meanwhile
    EXPECT_NEAR(disk.at("disk_used_percent").to_number<double>(), 100.0 * disk_used / disk_total, 1.0);

    auto health = s.get("/api/v1/system/cloud_health", admin).json();
    expect_memory(health.at("memory"), "cloud health");
    EXPECT_FALSE(health.as_object().contains("mysql"));
    EXPECT_FALSE(health.as_object().contains("redis"));
    const auto& store = health.at("store");
    EXPECT_EQ(str(store, "engine"), "SQLite");
    EXPECT_EQ(str(store, "file"), "cloud.sqlite3");
    EXPECT_GT(store.at("size_mb").to_number<double>(), 0.0);
}
