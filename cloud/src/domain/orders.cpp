// Plans for sale, orders, QR placeholders, the payment channel, subscription summary and ledger.
#include "domain/orders.hpp"

#include <chrono>
#include <cmath>

#include "service/app.hpp"
#include "http/channels.hpp"
#include "domain/resources.hpp"
#include "domain/points.hpp"
#include "results/render.hpp"
#include "service/route_groups.hpp"

namespace cloud {

namespace {

struct OrderRow {
    std::int64_t id = 0, user_id = 0, quantity = 1, points = 0;
    std::optional<std::int64_t> plan_id;
    std::string order_no, plan_name, plan_type, method, status, qr;
    double amount = 0;
    std::int64_t created_at = 0;
};

const char* kOrderColumns =
    "id, order_no, user_id, plan_id, plan_name, plan_type, quantity, amount, points_award, payment_method, status, "
    "qr_url, created_at";

OrderRow read_order(Stmt& st) {
    OrderRow o;
    o.id = st.i64(0);
    o.order_no = st.text(1);
    o.user_id = st.i64(2);
    if (!st.is_null(3)) o.plan_id = st.i64(3);
    o.plan_name = st.text(4);
    o.plan_type = st.text(5);
    o.quantity = st.i64(6);
    o.amount = st.real(7);
    o.points = st.i64(8);
    o.method = st.text(9);
    o.status = st.text(10);
    o.qr = st.text(11);
    o.created_at = st.i64(12);
    return o;
}

json::object order_json(const OrderRow& o) {
    return json::object{{"id", o.id},
                        {"orderNo", o.order_no},
                        {"createdAt", iso_time(o.created_at)},
                        {"planType", o.plan_type},
                        {"plan", json::object{{"name", o.plan_name}}},
                        {"planName", o.plan_name},
                        {"planId", o.plan_id ? json::value(*o.plan_id) : json::value(nullptr)},
                        {"quantity", o.quantity},
                        {"amount", o.amount},
                        {"pointsAward", o.points},
                        {"points", o.points},
                        {"paymentMethod", o.method},
                        {"status", o.status}};
}

std::string paid_message(const std::string& no) {
    // Only this order's paid event: the channel carries no credential.
    return json::serialize(json::object{{"type", "payment_paid"}, {"status", "PAID"}, {"orderNo", no}});
}

std::string either(const json::value& body, const char* camel, const char* snake) {
    auto v = jstr(body, camel);
    return v.empty() ? jstr(body, snake) : v;
}

double round2(double v) { return std::round(v * 100.0) / 100.0; }

Response create_order(App& app, Request& q) {
    auto& body = q.json();
    auto plan_id = jnum(body, "planId");
    if (!plan_id) plan_id = jnum(body, "plan_id");
    if (!plan_id) refuse_field("planId", "请先选择套餐");
    auto plan = get_record(*app.db, "plans", static_cast<std::int64_t>(*plan_id));
    if (!plan || !jbool(*plan, "isActive", true)) refuse(400, "套餐不存在或已下架");
    std::string method = either(body, "paymentMethod", "payment_method");
    if (method.empty()) method = "wechat";
    if (method != "wechat" && method != "alipay") refuse_field("paymentMethod", "不支持的支付方式");
    std::string pay_type = jstr(*plan, "payType", "both");
    if (pay_type != "both" && pay_type != method)
        refuse(400, std::string("该套餐仅支持") + (pay_type == "wechat" ? "微信" : "支付宝") + "支付，请切换支付方式");
    std::string plan_type = jstr(*plan, "planType", "monthly");
    bool discount = true;
    if (auto* d = jfind(body, "useDefaultDiscount")) discount = d->is_bool() ? d->get_bool() : jbool(body, "useDefaultDiscount", true);
    else if (auto* d2 = jfind(body, "use_default_discount")) discount = d2->is_bool() ? d2->get_bool() : true;
    std::int64_t quantity = std::clamp<std::int64_t>(jint(body, "quantity", 1), 1, 60);
    double amount = 0;
    std::int64_t points = 0;
    std::string kind;
    if (plan_type == "topup" || plan_type == "resource_pack") {
        kind = "topup";
        auto a = jnum(body, "amount");
        if (!a || *a <= 0) refuse_field("amount", "请选择或输入正确的充值金额");
        if (auto min = jnum(*plan, "minRecharge"); min && *a < *min)
            refuse(400, "充值金额不能低于 ¥" + std::to_string(static_cast<int>(*min)));
        if (*a > 99999) refuse_field("amount", "充值金额过大");
        auto ppy = jnum(*plan, "pointsPerYuan");
        if (!ppy) refuse(400, "套餐配置错误: 未配置珀币兑换率(pointsPerYuan),请联系管理员");
        double rate = jnum(*plan, "discountRate").value_or(0);
        amount = discount ? round2(*a * (1 - rate)) : round2(*a);
        points = static_cast<std::int64_t>(std::llround(*a * *ppy));
    } else {
        std::string wanted = either(body, "planType", "plan_type");
        bool yearly = plan_type == "yearly" || wanted == "year" || wanted == "yearly";
        kind = yearly ? "year" : "month";
        double unit = as_number(json::value(jstr(*plan, yearly ? "yearPrice" : "monthlyPrice"))).value_or(0);
        if (yearly && unit <= 0) unit = as_number(json::value(jstr(*plan, "monthlyPrice"))).value_or(0);
        amount = round2(unit * static_cast<double>(quantity));
        points = jint(*plan, "includedPoints");
    }
    std::string no = "PV" + random_hex(12);
    for (auto& c : no) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string qr = "data:image/png;base64," + base64_encode(render_qr_placeholder(no, 280));
    std::int64_t id;
    {
        auto lock = app.db->lock();
        app.db->prepare(
                  "INSERT INTO orders (order_no, user_id, plan_id, plan_name, plan_type, quantity, amount, points_award, "
                  "payment_method, status, qr_url, created_at) VALUES (?,?,?,?,?,?,?,?,?,'PENDING',?,?)")
            .args(no, q.user->id, static_cast<std::int64_t>(*plan_id), jstr(*plan, "name"), kind, quantity, amount, points,
                  method, qr, now_ms())
            .run();
        id = app.db->last_id();
    }
    return json_response(json::object{{"success", true},
                                      {"pay_url", ""},
                                      {"qr_url", qr},
                                      {"gateway_mode", method == "alipay" ? "alipay_qr" : "wechat_qr"},
                                      {"order", json::object{{"id", id}, {"orderNo", no}}},
                                      {"amount", amount},
                                      {"points_award", points}});
}

}  // namespace

bool mark_order_paid(App& app, const std::string& order_no) {
    {
        Tx tx(*app.db);
        auto st = app.db->prepare(std::string("SELECT ") + kOrderColumns + " FROM orders WHERE order_no = ?");
        st.args(order_no);
        if (!st.step()) return false;
        OrderRow o = read_order(st);
        if (o.status != "PENDING") return false;
        auto now = now_ms();
        Pots before = load_pots(*app.db, o.user_id);
        if (o.plan_type == "topup") {
            app.db->prepare("UPDATE users SET resource_pack = resource_pack + ?, total_earned = total_earned + ? WHERE id = ?")
                .args(o.points, o.points, o.user_id)
                .run();
        } else {
            bool yearly = o.plan_type == "year";
            std::int64_t start = before.plan_expires && *before.plan_expires > now && before.plan_start ? *before.plan_start : now;
            std::int64_t from = before.plan_expires && *before.plan_expires > now ? *before.plan_expires : now;
            std::int64_t expires = add_months(from, static_cast<int>(o.quantity * (yearly ? 12 : 1)));
            app.db->prepare(
                      "UPDATE users SET plan_type = ?, plan_name = ?, plan_start = ?, plan_expires = ?, order_quantity = ?, "
                      "monthly_quota = ?, monthly_consumed = 0, quota_reset_at = ?, total_earned = total_earned + ? WHERE id = ?")
                .args(std::string(yearly ? "yearly" : "monthly"), o.plan_name, start, expires, o.quantity, o.points,
                      add_months(now, 1), o.points, o.user_id)
                .run();
        }
        app.db->prepare("UPDATE orders SET status = 'PAID', paid_at = ? WHERE id = ?").args(now, o.id).run();
        ledger_add(*app.db, o.user_id, "recharge", o.points, before.available(),
                   "订单 " + o.order_no + " 支付成功，到账 " + std::to_string(o.points) + " 珀币");
        tx.commit();
    }
    std::lock_guard g(app.channel_mutex);
    app.hub.publish(payment_channel_key(order_no), paid_message(order_no));
    return true;
}

std::optional<std::string> payment_hello(App& app, const std::string& order_no, bool& known) {
    auto lock = app.db->lock();
    auto st = app.db->prepare("SELECT status FROM orders WHERE order_no = ?");
    st.args(order_no);
    known = st.step();
    if (known && st.text(0) == "PAID") return paid_message(order_no);
    return std::nullopt;
}

static void register_orders(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";
    r.add(V::get, b + "/orders/plans", Access::User, [&app](Request&) {
        json::array plans;
        auto rows = list_records(*app.db, "plans");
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
        if (!st.step() || (st.i64(1) != q.user->id && !q.user->is_admin)) refuse(404, "订单不存在");
        return json_response(json::object{{"success", true}, {"qr_url", st.text(0)}});
    });
    r.add(V::get, b + "/orders", Access::User, [&app](Request& q) {
        auto lock = app.db->lock();
        auto st = app.db->prepare(std::string("SELECT ") + kOrderColumns + " FROM orders WHERE user_id = ? ORDER BY id DESC LIMIT 200");
        st.args(q.user->id);
        json::array orders;
        while (st.step()) orders.push_back(order_json(read_order(st)));
        return json_response(json::object{{"success", true}, {"orders", orders}});
    });
    r.add(V::get, b + "/orders/my-subscription", Access::User, [&app](Request& q) {
        auto lock = app.db->lock();
        Pots p = load_pots(*app.db, q.user->id);
        json::value sub = nullptr;
        if (!p.plan_type.empty()) {
            auto now = now_ms();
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
            bool refund = st.text(2) == "refund";
            auto amount = std::llabs(st.i64(3));
            json::object meta{{"pointsAfter", st.i64(6)}, {"balanceAfter", st.i64(7)}, {"remark", st.text(8)}};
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
