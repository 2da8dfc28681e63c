// Plans for sale, orders, QR placeholders, subscription summary and the billing records.
#include <algorithm>

#include "service/app.hpp"
#include "domain/orders.hpp"
#include "domain/resources.hpp"
#include "domain/points.hpp"
#include "results/render.hpp"
#include "service/route_groups.hpp"

namespace cloud {

namespace {

// Checks plan and payment method, prices the order and stores it as PENDING. No payment happens
// here; the caller gets a QR picture and the order number.
Response create_order(App& app, Request& q) {
    auto& body = q.json();
    auto plan_id = jnum(body, "planId");
    // Both spellings of the key are accepted, and planId wins if both are sent.
    if (!plan_id) plan_id = jnum(body, "plan_id");
    if (!plan_id) refuse_field("planId", "请先选择套餐");
    auto plan = get_record(*app.db, "plans", static_cast<std::int64_t>(*plan_id));
    // A plan without an isActive field counts as on sale; only an explicit false takes it off.
    if (!plan || !jbool(*plan, "isActive", true)) refuse(400, "套餐不存在或已下架");
    std::string method = either_key(body, "paymentMethod", "payment_method");
    if (method.empty()) method = "wechat";
    if (method != "wechat" && method != "alipay") refuse_field("paymentMethod", "不支持的支付方式");
    std::string pay_type = jstr(*plan, "payType", "both");
    // A plan can be tied to one method: with payType "alipay", a request that names no method
    // falls back to "wechat" and is refused.
    if (pay_type != "both" && pay_type != method)
        refuse(400, std::string("该套餐仅支持") + (pay_type == "wechat" ? "微信" : "支付宝") + "支付，请切换支付方式");
    // Amount, points, quantity and kind all come from this one result, so the stored row and the
    // reply agree.
    OrderPrice price = price_order(*plan, body);
    std::string no = "PV" + random_hex(12);
    for (auto& c : no) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The picture is drawn before the lock is taken and stored in the order row as a data URL, so
    // the qr endpoint can return the same picture later without drawing it again.
    std::string qr = "data:image/png;base64," + base64_encode(render_qr_placeholder(no, 280));
    std::int64_t id;
    {
        // The inner block keeps insert and last_id under one lock, so the id is that of this
        // order, and releases it before the reply is built.
        auto lock = app.db->lock();
        app.db->prepare(
                  "INSERT INTO orders (order_no, user_id, plan_id, plan_name, plan_type, quantity, amount, points_award, "
                  "payment_method, status, qr_url, created_at) VALUES (?,?,?,?,?,?,?,?,?,'PENDING',?,?)")
            .args(no, q.user->id, static_cast<std::int64_t>(*plan_id), jstr(*plan, "name"), price.kind, price.quantity,
                  price.amount, price.points, method, qr, now_ms())
            .run();
        id = app.db->last_id();
    }
    return json_response(json::object{{"success", true},
                                      {"pay_url", ""},
                                      {"qr_url", qr},
                                      {"gateway_mode", method == "alipay" ? "alipay_qr" : "wechat_qr"},
                                      {"order", json::object{{"id", id}, {"orderNo", no}}},
                                      {"amount", price.amount},
                                      {"points_award", price.points}});
}

}  // namespace

static void register_orders(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";
    r.add(V::get, b + "/orders/plans", Access::User, [&app](Request&) {
        json::array plans;
        auto rows = list_records(*app.db, "plans");
        // Plans without a sortOrder count as 99, so they come after one with 10 and before one
        // with 100. The stable sort leaves plans with equal values in the order they were listed.
        std::stable_sort(rows.begin(), rows.end(),
                         [](auto& a, auto& c) { return jint(a.second, "sortOrder", 99) < jint(c.second, "sortOrder", 99); });
        for (auto& [id, p] : rows) {
            if (!jbool(p, "isActive", true)) continue;
            json::object v = p;
            v["id"] = id;
            plans.push_back(v);
        }
        return json_response(json::object{{"success", true}, {"plans", plans}, {"gateway_type", "wechat"}});
    });
    r.add(V::post, b + "/orders/create", Access::User, [&app](Request& q) { return create_order(app, q); });
    r.add(V::get, b + "/orders/{id}/qr", Access::User, [&app](Request& q) {
        auto lock = app.db->lock();
        auto st = app.db->prepare("SELECT qr_url, user_id FROM orders WHERE id = ?");
        st.args(q.param_id("id"));
        // The order's owner and administrators get the picture. For anyone else the answer is the
        // same 404 as for an order that does not exist.
        if (!st.step() || (st.i64(1) != q.user->id && !q.user->is_admin)) refuse(404, "订单不存在");
        return json_response(json::object{{"success", true}, {"qr_url", st.text(0)}});
    });
    r.add(V::get, b + "/orders", Access::User, [&app](Request& q) {
        auto lock = app.db->lock();
        // The column list and read_order belong together: kOrderColumns has to name the columns in
        // the order in which read_order takes them. Only the newest 200 orders are returned.
        auto st = app.db->prepare(std::string("SELECT ") + kOrderColumns + " FROM orders WHERE user_id = ? ORDER BY id DESC LIMIT 200");
        st.args(q.user->id);
        json::array orders;
        while (st.step()) orders.push_back(order_json(read_order(st)));
        return json_response(json::object{{"success", true}, {"orders", orders}});
    });
    r.add(V::get, b + "/orders/my-subscription", Access::User, [&app](Request& q) {
        auto lock = app.db->lock();
        Pots p = load_pots(*app.db, q.user->id);
        // Stays null when the user has no plan type, and the balances are still returned.
        json::value sub = nullptr;
        if (!p.plan_type.empty()) {
            auto now = now_ms();
            // Rounds up to whole days of 86,400,000 ms: one millisecond left counts as 1 day, and
            // a day and a half as 2. A past expiry gives 0, and so does a plan without one, which
            // can be told apart by its empty expiry texts.
            std::int64_t left = p.plan_expires ? std::max<std::int64_t>(0, (*p.plan_expires - now + 86399999) / 86400000) : 0;
            sub = json::object{{"plan", json::object{{"name", p.plan_name}}},
                               {"planName", p.plan_name},
                               {"planType", p.plan_type},
                               {"expires_display", p.plan_expires ? iso_date(*p.plan_expires) : ""},
                               {"remaining_days", left},
                               {"expiresAt", p.plan_expires ? iso_time(*p.plan_expires) : ""}};
        }
        json::value reset = nullptr;
        if (p.plan_start && !p.plan_type.empty()) {
            auto next = *p.plan_start;
            // Finds the first monthly date after now. A plan started on 15 January and viewed on
            // 20 March steps through 15 February and 15 March to 15 April. Each step counts from
            // the start date and not from the previous result, so an adjustment for a short month
            // is not carried on. The bound of 1200 steps, a hundred years, ends the loop even for
            // a very old start.
            for (int i = 0; i < 1200 && next <= now_ms(); ++i) next = add_months(*p.plan_start, i + 1);
            reset = iso_date(next);
        }
        return json_response(json::object{
            {"success", true},
            {"points_balance", p.balance},
            {"resource_pack", p.resource_pack},
            {"total_earned", p.total_earned},
            {"monthly_info", json::object{{"monthly_quota", p.monthly_quota}, {"monthly_consumed", p.monthly_consumed},
                                          {"reset_date", reset}}},
            {"subscription", sub}});
    });
    r.add(V::get, b + "/usage/billing-records", Access::User, [&app](Request& q) {
        int limit = 50;
        // stoi throws on text without a number and on values too large for an int; both are caught
        // and leave the default of 50. Numbers out of range are clamped, so 0 becomes 1 and 9999
        // becomes 500.
        if (auto l = q.query("limit")) try {
                limit = std::clamp(std::stoi(*l), 1, 500);
            } catch (...) {
            }
        auto lock = app.db->lock();
        auto st = app.db->prepare(
            "SELECT id, created_at, type, amount, task_id, task_type, points_after, balance_after, remark FROM ledger "
            "WHERE user_id = ? AND type IN ('consume', 'refund') ORDER BY id DESC LIMIT ?");
        st.args(q.user->id, limit);
        json::array records;
        while (st.step()) {
            // The query admits only consume and refund, so whatever is not a refund is a charge.
            bool refund = st.text(2) == "refund";
            // The sign is dropped because the direction is given by which field is filled: a
            // refund of 20 shows pointsCost 0 and pointsRefunded 20, a charge the reverse.
            auto amount = std::llabs(st.i64(3));
            json::object meta{{"pointsAfter", st.i64(6)}, {"balanceAfter", st.i64(7)}, {"remark", st.text(8)}};
            // metadata is sent as JSON text inside the JSON reply, so a client has to parse it a
            // second time. An entry without a task keeps a null taskId and does not show 0.
            records.push_back(json::object{{"id", st.i64(0)},
                                           {"createdAt", iso_time(st.i64(1))},
                                           {"kind", refund ? "refunded" : "confirmed"},
                                           {"pointsCost", refund ? 0 : amount},
                                           {"pointsRefunded", refund ? amount : 0},
                                           {"taskId", st.is_null(4) ? json::value(nullptr) : json::value(st.i64(4))},
                                           {"taskType", st.text(5)},
                                           {"metadata", json::serialize(meta)}});
        }
        return json_response(json::object{{"success", true}, {"records", records}});
    });
}

static const RouteGroup routes("orders", register_orders);

}  // namespace cloud
