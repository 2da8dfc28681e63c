// Plans, orders, the payment channel and the subscription summary.
#include "support.hpp"

#include <set>
#include <string>

using namespace test;

namespace {

// Fetches the plan list anew on each call and returns a copy of the match. A missing code records
// a failure and yields an empty object, so a caller's at("id") then throws.
json::object plan_by_code(Service& s, const std::string& token, const std::string& code) {
    // The json::array(...) copy is needed: the reply is a temporary that is gone before the loop
    // body runs, and a reference into it would dangle. The copy lives as long as the loop.
    for (auto& p : json::array(s.get("/api/v1/orders/plans", token).json().at("plans").as_array()))
        if (str(p, "code") == code) return p.as_object();
    ADD_FAILURE() << "no plan " << code;
    return {};
}

}  // namespace

TEST(Orders, TopUpPaidThroughControlCreditsTheResourcePackAndPushesOnTheChannel) {
    Service s;
    auto token = s.user("buyer@example.com");
    auto plans = s.get("/api/v1/orders/plans", token).json();
    EXPECT_EQ(str(plans, "gateway_type"), "wechat");
    auto topup = plan_by_code(s, token, "topup-pack");
    // The amount is the price before the discount. With useDefaultDiscount set, 100 becomes 90,
    // while the award of 2500 points is the figure credited later.
    auto r = s.post("/api/v1/orders/create", json::object{{"planId", topup.at("id")}, {"paymentMethod", "wechat"},
                                                          {"planType", "topup"}, {"quantity", 1}, {"amount", 100},
                                                          {"useDefaultDiscount", true}}, token);
    ASSERT_EQ(r.status, 200u) << r.body;
    auto order = r.json();
    EXPECT_DOUBLE_EQ(order.at("amount").to_number<double>(), 90.0);  // 10 % off
    EXPECT_EQ(num(order, "points_award"), 2500);
    EXPECT_EQ(str(order, "gateway_mode"), "wechat_qr");
    // The QR code arrives as a data URL. It is decoded and measured so that a placeholder string
    // would not pass, and the ASSERT guards the dereference after it.
    auto qr = cloud::parse_data_url(str(order, "qr_url"));
    ASSERT_TRUE(qr);
    EXPECT_EQ(cloud::probe_image(qr->bytes), (std::pair{280, 280}));
    std::string no = str(order.at("order"), "orderNo");
    EXPECT_GE(no.size(), 20u);  // unguessable
    auto id = num(order.at("order"), "id");
    // Asking for the QR code again returns the identical picture, so a reopened payment page shows
    // the same code.
    EXPECT_EQ(str(s.get("/api/v1/orders/" + std::to_string(id) + "/qr", token).json(), "qr_url"), str(order, "qr_url"));

    // The channel has to be open before the payment is made. That way the message below is a push
    // caused by the payment, not the greeting a late channel gets for an order already paid.
    Channel pay(s.port(), "/api/v1/payment/ws/" + no);
    EXPECT_EQ(s.post("/__control/orders/" + no + "/pay", nullptr).status, 200u);
    auto msg = pay.next(5000);
    ASSERT_TRUE(msg);
    auto m = json::parse(*msg);
    EXPECT_EQ(str(m, "type"), "payment_paid");
    EXPECT_EQ(str(m, "status"), "PAID");
    EXPECT_EQ(s.post("/__control/orders/" + no + "/pay", nullptr).status, 404u);  // paid once

    auto me = s.get("/api/v1/auth/me", token).json();
    // The points land in the resource pack, apart from the monthly quota. The order list further
    // down must show the same 2500.
    EXPECT_EQ(num(me.at("points"), "resourcePack"), 2500);
    auto orders = s.get("/api/v1/orders/", token).json().at("orders").as_array();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(str(orders[0], "status"), "PAID");
    EXPECT_EQ(num(orders[0], "pointsAward"), 2500);
    // A later channel to a paid order hears it at once; unknown orders have no channel.
    Channel late(s.port(), "/api/v1/payment/ws/" + no);
    ASSERT_TRUE(late.next(3000));
    EXPECT_THROW(Channel(s.port(), "/api/v1/payment/ws/PVNOTAREALORDER"), std::exception);
    // Other users cannot read the order.
    auto other = s.user("other@example.com");
    EXPECT_EQ(s.get("/api/v1/orders/" + std::to_string(id) + "/qr", other).status, 404u);
    EXPECT_EQ(s.get("/api/v1/orders/", other).json().at("orders").as_array().size(), 0u);
}

TEST(Orders, MonthlyPlanSetsTheQuotaAndTheSummary) {
    Service s;
    auto token = s.user("plan@example.com");
    auto monthly = plan_by_code(s, token, "monthly-basic");
    // This order uses snake_case keys and "month", where the top-up above used camelCase, so both
    // spellings of the request are covered.
    auto order = s.post("/api/v1/orders/create", json::object{{"plan_id", monthly.at("id")}, {"payment_method", "alipay"},
                                                              {"plan_type", "month"}, {"quantity", 2}}, token).json();
    // Two months at 99 each make 198. No discount was asked for, so none is applied.
    EXPECT_DOUBLE_EQ(order.at("amount").to_number<double>(), 198.0);
    EXPECT_EQ(str(order, "gateway_mode"), "alipay_qr");
    s.post("/__control/orders/" + str(order.at("order"), "orderNo") + "/pay", nullptr);
    auto sum = s.get("/api/v1/orders/my-subscription", token).json();
    EXPECT_EQ(num(sum.at("monthly_info"), "monthly_quota"), 3000);
    EXPECT_EQ(str(sum.at("subscription"), "planName"), "月度基础版");
    // Quantity 2 buys two months. Two calendar months can be as short as 28 + 31 = 59 days, and
    // the day already begun may not count, hence 58.
    EXPECT_GE(num(sum.at("subscription"), "remaining_days"), 58);
    auto me = s.get("/api/v1/auth/me", token).json();
    EXPECT_TRUE(me.at("subscription").at("isActive").as_bool());
    EXPECT_EQ(num(me.at("subscription").at("order"), "quantity"), 2);
    // The monthly quota pays first.
    auto t = s.post("/api/v1/tasks/drawing", json::object{{"taskType", "drawing"}, {"prompt", "x"}, {"width", 64}, {"height", 64}}, token);
    auto bp = s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{t.json().at("task_id")}}}, token).json();
    // The 64x64 drawing costs 40 points, all taken from the monthly quota, so the balance of 1000
    // stays whole.
    EXPECT_EQ(num(bp, "monthly_consumed"), 40);
    EXPECT_EQ(num(bp, "balance"), 1000);
}

TEST(Orders, RefusalsAndPlanDeletion) {
    Service s;
    auto token = s.user("refusal@example.com");
    auto admin = s.admin();
    auto topup = plan_by_code(s, token, "topup-pack");
    EXPECT_EQ(s.post("/api/v1/orders/create", json::object{{"planId", 999}, {"paymentMethod", "wechat"}}, token).status, 400u);
    // Two kinds of refusal: an amount of 0 is an invalid value and gives 422, while 10 is a valid
    // number that the plan does not accept and gives 400.
    EXPECT_EQ(s.post("/api/v1/orders/create", json::object{{"planId", topup.at("id")}, {"paymentMethod", "wechat"}, {"amount", 0}}, token).status, 422u);
    EXPECT_EQ(s.post("/api/v1/orders/create", json::object{{"planId", topup.at("id")}, {"paymentMethod", "wechat"}, {"amount", 10}}, token).status, 400u);  // below the minimum
    auto wechat_only = s.post("/api/v1/admin/subscription-plans", json::object{{"name", "Wechat Only"}, {"payType", "wechat"},
                                                                                 {"planType", "monthly"}, {"monthlyPrice", "9"}}, admin);
    ASSERT_EQ(wechat_only.status, 200u) << wechat_only.body;
    auto pid = num(wechat_only.json().at("plan"), "id");
    // No code was sent, so it is made from the name: "Wechat Only" becomes "wechat-only". The
    // price was sent as a string and is accepted too.
    EXPECT_EQ(str(wechat_only.json().at("plan"), "code"), "wechat-only");
    auto wrong = s.post("/api/v1/orders/create", json::object{{"planId", pid}, {"paymentMethod", "alipay"}}, token);
    EXPECT_EQ(wrong.status, 400u);
    EXPECT_EQ(str(wrong.json(), "detail"), "该套餐仅支持微信支付，请切换支付方式");
    // This order is never paid. Its existence alone is enough to block the hard delete that
    // follows.
    ASSERT_EQ(s.post("/api/v1/orders/create", json::object{{"planId", pid}, {"paymentMethod", "wechat"}}, token).status, 200u);
    auto hard = s.call(http::verb::delete_, "/api/v1/admin/subscription-plans/" + std::to_string(pid) + "?hard=true", nullptr, admin);
    EXPECT_EQ(hard.status, 400u);
    EXPECT_EQ(str(hard.json(), "detail"), "已被订单引用的套餐无法删除");
    // Without hard=true the plan can still be removed while orders refer to it. It then disappears
    // from the list offered to users, and the other plans stay.
    EXPECT_EQ(s.call(http::verb::delete_, "/api/v1/admin/subscription-plans/" + std::to_string(pid) + "?hard=false", nullptr, admin).status, 200u);
    EXPECT_FALSE(plan_by_code(s, admin, "monthly-basic").empty());
    for (auto& p : json::array(s.get("/api/v1/orders/plans", token).json().at("plans").as_array())) EXPECT_NE(str(p, "code"), "wechat-only");
    // The code is fixed once created.
    EXPECT_EQ(s.call(http::verb::patch, "/api/v1/admin/subscription-plans/" + std::to_string(pid), json::object{{"code", "renamed"}}, admin).status, 422u);
}

TEST(Orders, QuotaStartsAfreshEachMonthAndAnExpiredPlanNoLongerPays) {
    Service s;
    auto token = s.user("month@example.com");
    auto admin = s.admin();
    auto uid = num(s.get("/api/v1/auth/me", token).json().at("user"), "id");
    s.post("/api/v1/admin/points/set_subscription", json::object{{"userId", uid}, {"amount", 100}, {"remark", "yearly:100:1"}}, admin);
    auto draw = json::object{{"taskType", "drawing"}, {"prompt", "x"}, {"width", 64}, {"height", 64}};
    auto id = s.post("/api/v1/tasks/drawing", draw, token).json().at("task_id");
    // The reply carries the user's usage counters beside the task states, so polling the same task
    // again works as a way to read the quota.
    auto poll = [&] { return s.post("/api/v1/tasks/batch-poll", json::object{{"ids", json::array{id}}}, token).json(); };
    EXPECT_EQ(num(poll(), "monthly_consumed"), 40);
    {
        // The month ended a moment ago.
        auto lock = s.app().db->lock();
        // The reset time is moved one millisecond into the past so the test need not wait for a
        // month to end. The block releases the database lock before the next poll, whose request
        // needs the database as well.
        s.app().db->prepare("UPDATE users SET quota_reset_at = ? WHERE id = ?").args(cloud::now_ms() - 1, uid).run();
    }
    // A poll alone shows the fresh quota. No new task is needed to trigger the reset.
    EXPECT_EQ(num(poll(), "monthly_consumed"), 0);
    {
        auto lock = s.app().db->lock();
        // The same trick ends the plan itself. It must happen after the drawing and reset checks
        // above, which need the plan to be active.
        s.app().db->prepare("UPDATE users SET plan_expires = ? WHERE id = ?").args(cloud::now_ms() - 1, uid).run();
    }
    s.post("/api/v1/tasks/drawing", draw, token);
    auto after = poll();
    EXPECT_EQ(num(after, "monthly_consumed"), 0);
    // With the plan expired, the second drawing is charged to the balance, 1000 - 40 = 960, and
    // the monthly count stays at 0.
    EXPECT_EQ(num(after, "balance"), 1000 - 40);
    EXPECT_FALSE(s.get("/api/v1/auth/me", token).json().at("subscription").at("isActive").as_bool());
}

// The defaults are one plan of each type; the large pack is ordered like any top-up.
TEST(Orders, DefaultPlansAreOneOfEachType) {
    Service s;
    auto admin = s.admin();
    auto again = s.post("/api/v1/admin/subscription-plans/seed-defaults", json::object{}, admin).json();
    // The four plans already exist by now, so seeding again creates none and skips four. With
    // force=true they are updated in place, and the total is still four, not eight.
    EXPECT_EQ(num(again, "created"), 0);
    EXPECT_EQ(num(again, "skipped"), 4);
    auto forced = s.post("/api/v1/admin/subscription-plans/seed-defaults?force=true", json::object{}, admin).json();
    EXPECT_EQ(num(forced, "updated"), 4);
    EXPECT_EQ(num(forced, "total"), 4);
    std::set<std::string> types;
    // A set drops duplicates, so four codes giving exactly these four types means that no type
    // occurs twice. A missing code would add an empty type and a failure of its own.
    for (auto& code : {"monthly-basic", "yearly-pro", "topup-pack", "resource-pack"}) types.insert(str(plan_by_code(s, admin, code), "planType"));
    EXPECT_EQ(types, (std::set<std::string>{"monthly", "yearly", "topup", "resource_pack"}));

    auto token = s.user("bulk@example.com");
    auto pack = plan_by_code(s, token, "resource-pack");
    // The plan's own type is resource_pack, yet the request says "topup". The service has to
    // accept that pairing.
    auto order = s.post("/api/v1/orders/create", json::object{{"planId", pack.at("id")}, {"paymentMethod", "wechat"}, {"planType", "topup"}, {"amount", 1000}}, token);
    ASSERT_EQ(order.status, 200u) << order.body;
}
