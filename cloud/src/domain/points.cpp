/*
 * Keeps an account's points in three pots and records their movements in a ledger. Charges,
 * refunds and ledger entries start from or end with load_pots, which also rolls the monthly quota
 * over when its reset time has passed, so even a read can write to the users table. A charge
 * returns how much it took from each pot, and the caller has to keep that split because
 * refund_points puts the points back by it. Each balance change and its ledger row belong under
 * one lock or transaction.
 */
#include "domain/points.hpp"

namespace cloud {

// An unknown user yields default pots with nothing to spend, not an error.
Pots load_pots(Db& db, std::int64_t user_id) {
    auto st = db.prepare(
        "SELECT balance, resource_pack, monthly_quota, monthly_consumed, plan_type, plan_name, plan_start, "
        "plan_expires, order_quantity, total_earned, quota_reset_at FROM users WHERE id = ?");
    st.args(user_id);
    Pots p;
    if (!st.step()) return p;
    p.balance = st.i64(0);
    p.resource_pack = st.i64(1);
    p.monthly_quota = st.i64(2);
    p.monthly_consumed = st.i64(3);
    p.plan_type = st.text(4);
    p.plan_name = st.text(5);
    if (!st.is_null(6)) p.plan_start = st.i64(6);
    if (!st.is_null(7)) p.plan_expires = st.i64(7);
    p.order_quantity = st.i64(8);
    p.total_earned = st.i64(9);
    auto now = now_ms();
    // The expiry moment itself already counts as expired. Without an expiry date the plan does not
    // expire.
    p.plan_expired = p.plan_expires && *p.plan_expires <= now;
    // A quota whose month has passed starts again from nothing, from the next reset on.
    if (!st.is_null(10) && st.i64(10) <= now) {
        // Steps month by month from the old reset time instead of from now, which keeps the
        // rhythm: a reset due on 15 January and first seen on 20 March moves to 15 April.
        auto next = st.i64(10);
        while (next <= now) next = add_months(next, 1);
        // Ends the select on this row before the same table is updated; the column values needed
        // from it have been read by now.
        st.reset();
        db.prepare("UPDATE users SET monthly_consumed = 0, quota_reset_at = ? WHERE id = ?").args(next, user_id).run();
        p.monthly_consumed = 0;
    }
    return p;
}

// The caller supplies the points before the movement, while the points after and the remaining
// balance are taken from the pots passed as after.
static void write_ledger(Db& db, std::int64_t user_id, const std::string& type, std::int64_t amount,
                         std::optional<std::int64_t> task_id, const std::string& task_type, const std::string& model,
                         const std::string& resolution, std::int64_t before, const Pots& after, const std::string& remark) {
    auto st = db.prepare(
        "INSERT INTO ledger (user_id, type, amount, task_id, task_type, model, resolution, points_before, points_after, "
        "balance_after, remark, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    st.args(user_id, type, amount, task_id, task_type, model, resolution, before, after.available(), after.balance, remark,
            now_ms())
        .run();
}

// There are two kinds of answer without a deduction: an amount of 0 or less succeeds with an empty
// charge and no ledger row, while too few points give nullopt.
std::optional<Charge> charge_points(Db& db, std::int64_t user_id, std::int64_t amount, std::optional<std::int64_t> task_id,
                                    const std::string& task_type, const std::string& model, const std::string& resolution) {
    Pots p = load_pots(db, user_id);
    Charge c;
    if (amount <= 0) return c;
    if (p.available() < amount) return std::nullopt;
    // With 30 left in the month, 50 in the pack and 100 in the balance, a charge of 100 takes 30,
    // 50 and 20. The check above guarantees that what remains for the balance is covered by it.
    std::int64_t left = amount;
    c.monthly = std::min(left, p.monthly_left());
    left -= c.monthly;
    c.pack = std::min(left, p.resource_pack);
    left -= c.pack;
    c.balance = left;
    auto st = db.prepare(
        "UPDATE users SET monthly_consumed = monthly_consumed + ?, resource_pack = resource_pack - ?, "
        "balance = balance - ? WHERE id = ?");
    st.args(c.monthly, c.pack, c.balance, user_id).run();
    // Mirrors the update in memory, so the ledger gets the resulting figures without a second
    // load.
    Pots after = p;
    after.monthly_consumed += c.monthly;
    after.resource_pack -= c.pack;
    after.balance -= c.balance;
    write_ledger(db, user_id, "consume", -amount, task_id, task_type, model, resolution, p.available(), after,
                 "消耗 " + std::to_string(amount) + " 珀币");
    return c;
}

void refund_points(Db& db, std::int64_t user_id, const Charge& c, std::int64_t task_id, const std::string& task_type,
                   const std::string& remark) {
    // An empty charge, as charge_points returns for a free task, leaves neither an update nor a
    // ledger row.
    if (c.total() <= 0) return;
    Pots before = load_pots(db, user_id);
    // The quota may have been reset since the charge, leaving less consumed than is given back.
    // The floor of 0 keeps monthly_consumed from going negative, which would enlarge the new
    // month's quota.
    auto st = db.prepare(
        "UPDATE users SET monthly_consumed = MAX(0, monthly_consumed - ?), resource_pack = resource_pack + ?, "
        "balance = balance + ? WHERE id = ?");
    st.args(c.monthly, c.pack, c.balance, user_id).run();
    // Reloaded rather than computed, because the floor in the update can make the result differ
    // from a plain addition.
    Pots after = load_pots(db, user_id);
    write_ledger(db, user_id, "refund", c.total(), task_id, task_type, "", "", before.available(), after, remark);
}

// Call it after the account was changed, with the available points from before the change; the
// state it loads here is recorded as the result.
void ledger_add(Db& db, std::int64_t user_id, const std::string& type, std::int64_t amount, std::int64_t before,
                const std::string& remark) {
    Pots after = load_pots(db, user_id);
    write_ledger(db, user_id, type, amount, std::nullopt, "", "", "", before, after, remark);
}

// Missing plan dates become empty text, not null.
json::object points_json(const Pots& p) {
    return json::object{
        {"balance", p.balance},
        {"resourcePack", p.resource_pack},
        {"monthlyQuota", p.monthly_quota},
        {"monthlyConsumed", p.monthly_consumed},
        {"planType", p.plan_type},
        {"planExpires", p.plan_expires ? iso_time(*p.plan_expires) : std::string()},
        {"planStart", p.plan_start ? iso_time(*p.plan_start) : std::string()},
        {"available", p.available()},
    };
}

// An account without a plan type answers null. A plan without an expiry date counts as active.
json::value subscription_json(const Pots& p) {
    if (p.plan_type.empty()) return nullptr;
    bool active = !p.plan_expires || *p.plan_expires > now_ms();
    return json::object{
        {"isActive", active},
        {"planName", p.plan_name},
        {"planType", p.plan_type},
        {"expiresAt", p.plan_expires ? iso_time(*p.plan_expires) : std::string()},
        {"order", json::object{{"quantity", p.order_quantity}}},
    };
}

// The balance goes out under two keys, and existing keys of the same name in the object are
// overwritten.
void put_account_figures(json::object& o, const Pots& p) {
    o["points_balance"] = p.balance;
    o["balance"] = p.balance;
    o["resource_pack"] = p.resource_pack;
    o["monthly_quota"] = p.monthly_quota;
    o["monthly_consumed"] = p.monthly_consumed;
}

}  // namespace cloud
