// Order rules: an order's price and points, payment (credit and the paid event), the order view.
#include "domain/orders.hpp"

#include <chrono>
#include <cmath>

#include "service/app.hpp"
#include "http/channels.hpp"
#include "domain/resources.hpp"
#include "domain/points.hpp"

namespace cloud {

// Prices orders, turns them into rows and JSON views, and settles their payment. price_order only
// computes figures from a plan and a request body, while mark_order_paid turns a PENDING order
// into credit on the user, a PAID status and a ledger row, and then publishes the paid event.
// payment_hello produces that same event for a listener who connects after the payment. Rows are
// read by position, so the column list here and read_order must change together.
const char* const kOrderColumns =
    "id, order_no, user_id, plan_id, plan_name, plan_type, quantity, amount, points_award, payment_method, status, "
    "qr_url, created_at";

// Needs a statement already stepped onto a row. A NULL plan_id leaves the optional empty, which
// order_json shows as null.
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

// The plan name and the points each appear under two keys, so both have to follow if their source
// changes. The user id and the qr text are left out of the view.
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

namespace {

std::string paid_message(const std::string& no) {
    // Only this order's paid event: the channel carries no credential.
    return json::serialize(json::object{{"type", "payment_paid"}, {"status", "PAID"}, {"orderNo", no}});
}

// Halves round away from zero, so 19.999 becomes 20 and 0.125 becomes 0.13.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

// Empty text under the camelCase key counts as absent, so the snake_case key is still consulted.
std::string either_key(const json::value& body, const char* camel, const char* snake) {
    auto v = jstr(body, camel);
    return v.empty() ? jstr(body, snake) : v;
}

// The plan's own type picks the branch: top-ups are priced from the amount in the body, other
// plans from the stored price times the quantity. The kind set here is the vocabulary
// mark_order_paid tests for, "topup" and "year", not the plan's "yearly".
OrderPrice price_order(const json::object& plan, const json::value& body) {
    std::string plan_type = jstr(plan, "planType", "monthly");
    bool discount = true;
    if (auto* d = jfind(body, "useDefaultDiscount")) discount = d->is_bool() ? d->get_bool() : jbool(body, "useDefaultDiscount", true);
    else if (auto* d2 = jfind(body, "use_default_discount")) discount = d2->is_bool() ? d2->get_bool() : true;
    // Out-of-range quantities are pulled in rather than refused: 0 becomes 1 and 100 becomes 60.
    std::int64_t quantity = std::clamp<std::int64_t>(jint(body, "quantity", 1), 1, 60);
    OrderPrice out;
    out.quantity = quantity;
    if (plan_type == "topup" || plan_type == "resource_pack") {
        out.kind = "topup";
        auto a = jnum(body, "amount");
        if (!a || *a <= 0) refuse_field("amount", "请选择或输入正确的充值金额");
        if (auto min = jnum(plan, "minRecharge"); min && *a < *min)
            refuse(400, "充值金额不能低于 ¥" + std::to_string(static_cast<int>(*min)));
        if (*a > 99999) refuse_field("amount", "充值金额过大");
        auto ppy = jnum(plan, "pointsPerYuan");
        if (!ppy) refuse(400, "套餐配置错误: 未配置珀币兑换率(pointsPerYuan),请联系管理员");
        double rate = jnum(plan, "discountRate").value_or(0);
        // The discount lowers the money and not the points. With an amount of 100, a discountRate
        // of 0.1 and 10 points per yuan, the order costs 90 and awards 1000 points.
        out.amount = discount ? round2(*a * (1 - rate)) : round2(*a);
        out.points = static_cast<std::int64_t>(std::llround(*a * *ppy));
    } else {
        std::string wanted = either_key(body, "planType", "plan_type");
        // A plan that is not yearly itself can still be bought by the year when the body asks for
        // "year" or "yearly".
        bool yearly = plan_type == "yearly" || wanted == "year" || wanted == "yearly";
        out.kind = yearly ? "year" : "month";
        double unit = as_number(json::value(jstr(plan, yearly ? "yearPrice" : "monthlyPrice"))).value_or(0);
        if (yearly && unit <= 0) unit = as_number(json::value(jstr(plan, "monthlyPrice"))).value_or(0);
        out.amount = round2(unit * static_cast<double>(quantity));
        // Not multiplied by the quantity, because payment stores this figure as the quota of one
        // month; the quantity lengthens the plan instead.
        out.points = jint(plan, "includedPoints");
    }
    return out;
}

// The status is checked in the same transaction that sets it, so a repeated payment notice finds
// PAID, returns false and credits nothing twice.
bool mark_order_paid(App& app, const std::string& order_no) {
    {
        Tx tx(*app.db);
        auto st = app.db->prepare(std::string("SELECT ") + kOrderColumns + " FROM orders WHERE order_no = ?");
        st.args(order_no);
        if (!st.step()) return false;
        OrderRow o = read_order(st);
        if (o.status != "PENDING") return false;
        auto now = now_ms();
        // Loaded ahead of the credit, because the ledger row needs the points held before it and
        // the plan dates decide the new period.
        Pots before = load_pots(*app.db, o.user_id);
        if (o.plan_type == "topup") {
            app.db->prepare("UPDATE users SET resource_pack = resource_pack + ?, total_earned = total_earned + ? WHERE id = ?")
                .args(o.points, o.points, o.user_id)
                .run();
        } else {
            bool yearly = o.plan_type == "year";
            // A plan still running keeps its start and is extended from its current expiry; an
            // expired or absent one starts now. Paying on 1 June for 2 months on a plan that ends
            // on 20 June moves the end to 20 August.
            std::int64_t start = before.plan_expires && *before.plan_expires > now && before.plan_start ? *before.plan_start : now;
            std::int64_t from = before.plan_expires && *before.plan_expires > now ? *before.plan_expires : now;
            std::int64_t expires = add_months(from, static_cast<int>(o.quantity * (yearly ? 12 : 1)));
            // The quota is replaced, not added to, and its consumption starts from 0. The next
            // reset is one month after the payment, whatever the expiry date is.
            app.db->prepare(
                      "UPDATE users SET plan_type = ?, plan_name = ?, plan_start = ?, plan_expires = ?, order_quantity = ?, "
                      "monthly_quota = ?, monthly_consumed = 0, quota_reset_at = ?, total_earned = total_earned + ? WHERE id = ?")
                .args(std::string(yearly ? "yearly" : "monthly"), o.plan_name, start, expires, o.quantity, o.points,
                      add_months(now, 1), o.points, o.user_id)
                .run();
        }
        app.db->prepare("UPDATE orders SET status = 'PAID', paid_at = ? WHERE id = ?").args(now, o.id).run();
        // Must follow the update of the user, since ledger_add reloads the pots to record the
        // points after the credit.
        ledger_add(*app.db, o.user_id, "recharge", o.points, before.available(),
                   "订单 " + o.order_no + " 支付成功，到账 " + std::to_string(o.points) + " 珀币");
        tx.commit();
    }
    // Published only after the commit, so a listener who reacts by reading the order finds it
    // PAID.
    std::lock_guard g(app.channel_mutex);
    app.hub.publish(payment_channel_key(order_no), paid_message(order_no));
    return true;
}

// An empty answer means either an unknown order or one not yet paid; the known flag tells the two
// apart and is set on both paths.
std::optional<std::string> payment_hello(App& app, const std::string& order_no, bool& known) {
    auto lock = app.db->lock();
    auto st = app.db->prepare("SELECT status FROM orders WHERE order_no = ?");
    st.args(order_no);
    known = st.step();
    if (known && st.text(0) == "PAID") return paid_message(order_no);
    return std::nullopt;
}

}  // namespace cloud
