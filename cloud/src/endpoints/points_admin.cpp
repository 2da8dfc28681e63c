// Administration of points accounts: figures, accounts, adjustments, subscriptions, ledger,
// consumption, status, archive and permanent deletion.
#include <cmath>

#include "service/app.hpp"
#include "domain/resources.hpp"
#include "domain/points.hpp"
#include "service/route_groups.hpp"

namespace cloud {

namespace {

// Reads an integer parameter and keeps it within 1..max. std::stoi throws on text without a
// leading number and on values outside int; the catch turns both into the fallback, as does an
// absent parameter. With max 500, "9999" gives 500, "0" gives 1 and "abc" gives the fallback.
int page_of(const Request& q, const char* name, int fallback, int max) {
    try {
        if (auto v = q.query(name)) return std::clamp(std::stoi(*v), 1, max);
    } catch (...) {
    }
    return fallback;
}

// How many rows a listing's filter matches; the filter's arguments bind in order.
std::int64_t count_of(Db& db, const std::string& sql, const std::vector<DbValue>& args) {
    auto st = db.prepare(sql);
    int i = 1;
    for (auto& a : args) st.bind(i++, a);
    // COUNT(*) without GROUP BY yields one row even when nothing matches, so the result of step()
    // needs no test.
    st.step();
    return st.i64(0);
}

// Binds a listing's filter arguments, then the page's LIMIT and OFFSET.
void bind_page(Stmt& st, const std::vector<DbValue>& args, int page, int size) {
    int i = 1;
    for (auto& a : args) st.bind(i++, a);
    st.bind(i++, static_cast<std::int64_t>(size));
    // Page 3 of size 20 skips (3 - 1) * 20 = 40 rows. The product is computed in int before the
    // cast; the callers' limits of 100000 pages and 500 rows keep it below 50 million.
    st.bind(i++, static_cast<std::int64_t>((page - 1) * size));
}

// Reads the current row by column position, so the statement must select kAccountColumns and
// step() must have returned true.
json::object account_json(Stmt& st) {
    // NULL becomes JSON null, so an account without a subscription shows no start or expiry
    // instead of a time made from 0.
    auto opt_time = [&](int c) { return st.is_null(c) ? json::value(nullptr) : json::value(iso_time(st.i64(c))); };
    return json::object{{"userId", st.i64(0)},        {"username", st.text(1)},       {"phone", st.text(2)},
                        {"email", st.text(3)},         {"planType", st.text(4)},       {"planStart", opt_time(5)},
                        {"planExpires", opt_time(6)},  {"resourcePack", st.i64(7)},    {"monthlyQuota", st.i64(8)},
                        {"monthlyConsumed", st.i64(9)}, {"balance", st.i64(10)},       {"status", st.text(11)},
                        {"createdAt", iso_time(st.i64(12))}, {"nickname", st.text(13)}, {"isAdmin", st.i64(14) != 0}};
}

// The order here is a contract with account_json, which reads id as column 0 and is_admin as
// column 14. A column added or moved here must be moved there too.
const char* kAccountColumns =
    "id, username, COALESCE(phone, ''), COALESCE(email, ''), plan_type, plan_start, plan_expires, resource_pack, "
    "monthly_quota, monthly_consumed, balance, status, created_at, nickname, is_admin";

// Accepts the id under either spelling, with userId winning when both are present. The dereference
// at the end relies on refuse_field not returning.
std::int64_t user_arg(const json::value& body) {
    auto id = jnum(body, "userId");
    if (!id) id = jnum(body, "user_id");
    if (!id) refuse_field("userId", "缺少用户 userId");
    return static_cast<std::int64_t>(*id);
}

// Tests existence alone, whatever the status, so archived accounts pass. Callers run it inside
// their transaction, ahead of the UPDATE, because an UPDATE that matches no row would otherwise be
// answered as a success.
void require_user(Db& db, std::int64_t id) {
    auto st = db.prepare("SELECT 1 FROM users WHERE id = ?");
    st.args(id);
    if (!st.step()) refuse(404, "用户不存在");
}

// Exact, case-sensitive match on the stored ledger type; a type not listed here gets the generic
// last label instead of an error.
const char* type_label(const std::string& t) {
    if (t == "recharge") return "充值";
    if (t == "consume") return "消费";
    if (t == "refund") return "退款";
    if (t == "bonus") return "赠送";
    if (t == "manual_adjust") return "手动调整";
    return "其他";
}

// Extends `where` and `args` together: placeholders are positional, so each "?" needs its value
// appended in the same order. The conditions use the alias l, which the caller's FROM must give to
// ledger. Dates that do not parse are ignored, not refused.
void date_filters(const Request& q, std::string& where, std::vector<DbValue>& args) {
    if (auto d = q.query("start_date"); d && !d->empty())
        if (auto ms = parse_date(*d)) {
            where += " AND l.created_at >= ?";
            args.emplace_back(*ms);
        }
    // The end date is inclusive: one day of 86400000 ms is added and the comparison is strict. If
    // the date parses to E, a row at E + 86399999 matches and one at E + 86400000 does not.
    if (auto d = q.query("end_date"); d && !d->empty())
        if (auto ms = parse_date(*d)) {
            where += " AND l.created_at < ?";
            args.emplace_back(*ms + 86400000);
        }
    // A value with a non-digit in it, such as "-5" or "12a", adds no condition, so the listing
    // then covers all users.
    if (auto u = q.query("user_id"); u && !u->empty() && u->find_first_not_of("0123456789") == std::string::npos) {
        where += " AND l.user_id = ?";
        args.emplace_back(static_cast<std::int64_t>(std::stoll(*u)));
    }
}

}  // namespace

// The handlers share a pattern. Reads hold the database lock for as long as they step their
// statements; writes open a Tx, check, change and commit before they build the answer, so a
// refusal on the way leaves before commit. The lambdas hold `app` by reference, so it must outlive
// the router.
static void register_admin(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1/admin/points";

    r.add(V::get, b + "/stats", Access::Admin, [&app](Request&) {
        auto lock = app.db->lock();
        // A comparison counts as 1 or 0, so SUM(plan_type = 'yearly') is a row count. SUM over no
        // rows is NULL, which COALESCE turns into 0. Archived accounts are left out of these
        // figures but not out of the ledger query below.
        auto st = app.db->prepare(
            "SELECT COUNT(*), COALESCE(SUM(balance),0), COALESCE(SUM(monthly_quota),0), COALESCE(SUM(monthly_consumed),0), "
            "COALESCE(SUM(resource_pack),0), COALESCE(SUM(plan_type != ''),0), COALESCE(SUM(plan_type = 'monthly'),0), "
            "COALESCE(SUM(plan_type = 'yearly'),0) FROM users WHERE status != 'archived'");
        st.step();
        // Integer division drops the time of day: 1700000000000 / 86400000 is 19675, and
        // multiplied back gives 1699920000000. For an epoch clock that is midnight UTC, not local
        // midnight.
        auto day = (now_ms() / 86400000) * 86400000;
        // Consumption is stored as negative amounts, so the sum is negated: rows of -30 and -12
        // report 42. The count covers the same day.
        auto c = app.db->prepare("SELECT COALESCE(-SUM(amount),0), COUNT(*) FROM ledger WHERE type = 'consume' AND created_at >= ?");
        c.args(day);
        c.step();
        return json_response(json::object{{"success", true},
                                          {"totalAccounts", st.i64(0)},
                                          {"totalBalance", st.i64(1)},
                                          {"totalMonthlyQuota", st.i64(2)},
                                          {"totalMonthlyConsumed", st.i64(3)},
                                          {"totalResourcePack", st.i64(4)},
                                          {"subscribedAccounts", st.i64(5)},
                                          {"monthlySubscriptions", st.i64(6)},
                                          {"yearlySubscriptions", st.i64(7)},
                                          {"todayConsumption", c.i64(0)},
                                          {"recentConsumeCount", c.i64(1)}});
    });

    r.add(V::get, b + "/accounts", Access::Admin, [&app](Request& q) {
        int page = page_of(q, "page", 1, 100000), size = page_of(q, "page_size", 20, 500);
        // The condition that is true for every row lets each filter below append " AND ..."
        // without asking whether it is the first.
        std::string where = "WHERE 1 = 1";
        std::vector<DbValue> args;
        // "true" switches the listing to archived accounts alone; it does not add them to the
        // others.
        bool archived = lower(q.query_or("include_archived", "false")) == "true";
        where += archived ? " AND status = 'archived'" : " AND status != 'archived'";
        if (auto s = q.query("search"); s && !s->empty()) {
            where += " AND (username LIKE ? OR email LIKE ? OR phone LIKE ? OR nickname LIKE ?)";
            std::string like = "%" + *s + "%";
            // The clause has four placeholders, so the pattern is bound four times. A % or _ in
            // the search text acts as a LIKE wildcard.
            for (int i = 0; i < 4; ++i) args.emplace_back(like);
        }
        // Skipped for the archived listing, where the status is already fixed and a second,
        // different one would match nothing.
        if (auto s = q.query("status"); s && !s->empty() && !archived) {
            where += " AND status = ?";
            args.emplace_back(*s);
        }
        // One lock spans the count and the page, so `total` and the rows describe the same state
        // of the table.
        auto lock = app.db->lock();
        auto total = count_of(*app.db, "SELECT COUNT(*) FROM users " + where, args);
        // Ordering by id gives the pages a fixed sequence; without it LIMIT and OFFSET could
        // repeat or miss accounts. The filter text goes in by concatenation, but user values are
        // bound.
        auto st = app.db->prepare(std::string("SELECT ") + kAccountColumns + " FROM users " + where + " ORDER BY id LIMIT ? OFFSET ?");
        bind_page(st, args, page, size);
        json::array accounts;
        while (st.step()) accounts.push_back(account_json(st));
        return json_response(json::object{{"success", true}, {"accounts", accounts}, {"total", total}});
    });

    r.add(V::get, b + "/account/{userId}", Access::Admin, [&app](Request& q) {
        auto lock = app.db->lock();
        auto st = app.db->prepare(std::string("SELECT ") + kAccountColumns + " FROM users WHERE id = ?");
        st.args(q.param_id("userId"));
        // The row must be fetched before account_json reads it. No status is filtered here, so an
        // archived account can be looked up as well.
        if (!st.step()) refuse(404, "用户不存在");
        return json_response(json::object{{"success", true}, {"account", account_json(st)}});
    });

    // Amounts are positive; a subtraction never takes the resource pack below 0.
    r.add(V::post, b + "/adjust", Access::Admin, [&app](Request& q) {
        auto& body = q.json();
        auto uid = user_arg(body);
        std::string action = jstr(body, "action");
        auto amount = jnum(body, "amount");
        if (action != "add" && action != "subtract") refuse_field("action", "action 只能是 add 或 subtract");
        // The finiteness test is needed beside the sign test: NaN <= 0 is false, so NaN would pass
        // as positive and reach llround, which has no meaningful result for it.
        if (!amount || !std::isfinite(*amount) || *amount <= 0) refuse_field("amount", "数量必须是正数");
        // Rounds to whole points with halves away from zero, so 2.5 becomes 3.
        auto n = static_cast<std::int64_t>(std::llround(*amount));
        Tx tx(*app.db);
        require_user(*app.db, uid);
        // Must be loaded before the UPDATE: it caps the subtraction and supplies the ledger's
        // figure from before the change.
        Pots before = load_pots(*app.db, uid);
        // A subtraction is capped at what the pack holds: with 30 in the pack, subtracting 50
        // gives a delta of -30. The UPDATE, the default remark and the ledger row all use this
        // capped value, so they agree.
        std::int64_t delta = action == "add" ? n : -std::min(n, before.resource_pack);
        // total_earned grows with additions and is left alone by subtractions, for which 0 is
        // bound. The Tx keeps this row and its ledger entry together.
        app.db->prepare("UPDATE users SET resource_pack = MAX(0, resource_pack + ?), total_earned = total_earned + ? WHERE id = ?")
            .args(delta, delta > 0 ? delta : 0, uid)
            .run();
        std::string remark = jstr(body, "remark");
        // The default remark names what really moved: a subtraction stops at an empty pack.
        if (remark.empty()) remark = (action == "add" ? "资源包充值: " : "资源包扣减: ") + std::to_string(delta < 0 ? -delta : delta) + " 珀币";
        ledger_add(*app.db, uid, "manual_adjust", delta, before.available(), remark);
        // Read again inside the transaction, so the answer shows the stored result and not one
        // computed here.
        Pots after = load_pots(*app.db, uid);
        tx.commit();
        return json_response(json::object{{"success", true}, {"resourcePack", after.resource_pack}, {"points", points_json(after)}});
    });

    // `remark` "<yearly|monthly>:<points>:<count>" sets a subscription; amount 0 with "cancel" cancels it.
    r.add(V::post, b + "/set_subscription", Access::Admin, [&app](Request& q) {
        auto& body = q.json();
        auto uid = user_arg(body);
        std::string remark = jstr(body, "remark");
        // A missing amount counts as 0, which the test below takes as a cancellation. A caller
        // that sets a plan through `remark` must therefore still send a non-zero amount.
        auto amount = jnum(body, "amount").value_or(0);
        Tx tx(*app.db);
        require_user(*app.db, uid);
        // Either condition is enough: the remark "cancel" cancels whatever the amount, and amount
        // 0 cancels whatever the remark.
        if (remark == "cancel" || amount == 0) {
            // Clears the plan and its monthly quota, including what was used of it. resource_pack
            // is not in the statement, so points held there survive the cancellation.
            app.db->prepare("UPDATE users SET plan_type = '', plan_name = '', plan_start = NULL, plan_expires = NULL, "
                            "monthly_quota = 0, monthly_consumed = 0, quota_reset_at = NULL WHERE id = ?")
                .args(uid)
                .run();
            tx.commit();
            return json_response(json::object{{"success", true}, {"monthlyQuota", 0}});
        }
        // Defaults for a remark without a colon: one month, with the amount, cut to a whole
        // number, as the monthly quota.
        std::string kind = "monthly";
        std::int64_t points = static_cast<std::int64_t>(amount), count = 1;
        auto c1 = remark.find(':');
        if (c1 != std::string::npos) {
            kind = remark.substr(0, c1);
            auto c2 = remark.find(':', c1 + 1);
            try {
                // For "yearly:500:2" the colons are at 6 and 10, so this takes 3 characters from
                // position 7, "500", and the count is read from position 11. Without a second
                // colon c2 is npos, the length wraps to a huge value and substr takes the rest of
                // the text.
                points = std::stoll(remark.substr(c1 + 1, c2 - c1 - 1));
                // A count of 0 or below is raised to 1, so the plan runs for at least one period.
                if (c2 != std::string::npos) count = std::max<std::int64_t>(1, std::stoll(remark.substr(c2 + 1)));
            } catch (...) {
                // Reached when stoll finds no number or one too large for 64 bits. When the remark
                // has a colon, its points replace the amount entirely.
                refuse_field("remark", "remark 格式应为 <yearly|monthly>:<points>:<count>");
            }
        }
        if (kind != "monthly" && kind != "yearly") refuse_field("remark", "套餐类型只能是 yearly 或 monthly");
        auto now = now_ms();
        // Calendar months, as a bought plan runs: a month from the 31st of January ends on the last of February.
        auto months = static_cast<int>((kind == "yearly" ? 12 : 1) * count);
        // `points` is the quota of one month, also for a yearly plan: "yearly:500:2" expires after
        // 24 months, yet its first quota reset is due after one. Consumption returns to 0, so the
        // new plan starts with its full quota. The plan replaces the current one and starts now;
        // time left on the old plan is not added.
        app.db->prepare("UPDATE users SET plan_type = ?, plan_name = ?, plan_start = ?, plan_expires = ?, order_quantity = ?, "
                        "monthly_quota = ?, monthly_consumed = 0, quota_reset_at = ? WHERE id = ?")
            .args(kind, std::string(kind == "yearly" ? "年度套餐" : "月套餐"), now, add_months(now, months), count, points,
                  add_months(now, 1), uid)
            .run();
        tx.commit();
        return json_response(json::object{{"success", true}, {"monthlyQuota", points}});
    });

    r.add(V::get, b + "/transactions", Access::Admin, [&app](Request& q) {
        int page = page_of(q, "page", 1, 100000), size = page_of(q, "page_size", 20, 500);
        std::string where = "WHERE 1 = 1";
        std::vector<DbValue> args;
        date_filters(q, where, args);
        if (auto t = q.query("type"); t && !t->empty()) {
            where += " AND l.type = ?";
            args.emplace_back(*t);
        }
        auto lock = app.db->lock();
        // The filters name columns of l alone, so the count can run without the join to users.
        auto total = count_of(*app.db, "SELECT COUNT(*) FROM ledger l " + where, args);
        // Sorted by ledger id, highest first, so the latest entries come on page 1. The selected
        // order must match the column numbers read below.
        auto st = app.db->prepare(
            "SELECT l.id, l.created_at, l.user_id, u.username, l.type, l.amount, l.balance_after, l.remark, l.points_after "
            "FROM ledger l JOIN users u ON u.id = l.user_id " + where + " ORDER BY l.id DESC LIMIT ? OFFSET ?");
        bind_page(st, args, page, size);
        json::array rows;
        while (st.step())
            rows.push_back(json::object{{"id", st.i64(0)}, {"createdAt", iso_time(st.i64(1))}, {"userId", st.i64(2)},
                                        {"username", st.text(3)}, {"type", st.text(4)}, {"typeLabel", type_label(st.text(4))},
                                        {"amount", st.i64(5)}, {"balanceAfter", st.i64(6)}, {"remark", st.text(7)},
                                        {"pointsAfter", st.i64(8)}});
        return json_response(json::object{{"success", true}, {"transactions", rows}, {"total", total}});
    });

    r.add(V::get, b + "/consumption", Access::Admin, [&app](Request& q) {
        int page = page_of(q, "page", 1, 100000), size = page_of(q, "page_size", 20, 500);
        // The fixed condition opens the clause here, so the date and task filters can append with
        // AND as in the other listings.
        std::string where = "WHERE l.type = 'consume'";
        std::vector<DbValue> args;
        date_filters(q, where, args);
        if (auto t = q.query("task_type"); t && !t->empty()) {
            where += " AND l.task_type = ?";
            args.emplace_back(*t);
        }
        auto lock = app.db->lock();
        auto total = count_of(*app.db, "SELECT COUNT(*) FROM ledger l " + where, args);
        // The LEFT JOIN keeps charges that have no task row. For those, COALESCE supplies 0 for
        // refunded and an empty status, so the code below meets no NULL in these two columns.
        auto st = app.db->prepare(
            "SELECT l.id, l.created_at, u.username, l.task_type, l.model, l.resolution, l.amount, "
            "COALESCE(t.refunded, 0), l.points_before, l.points_after, COALESCE(t.status, '') "
            "FROM ledger l JOIN users u ON u.id = l.user_id LEFT JOIN tasks t ON t.id = l.task_id " + where +
            " ORDER BY l.id DESC LIMIT ? OFFSET ?");
        bind_page(st, args, page, size);
        json::array rows;
        while (st.step()) {
            bool refunded = st.i64(7) != 0;
            std::string ts = st.text(10);
            // The order decides: a task that failed and was refunded shows REFUNDED, not FAILED.
            // Everything else, including a charge without a task, shows COMPLETED.
            std::string status = refunded ? "REFUNDED" : ts == "failed" ? "FAILED" : "COMPLETED";
            // A task type that is no longer configured has no record, and its stored code then
            // serves as the label. The cost is negated below: an amount of -12 is shown as 12.
            auto label = find_task_type(app, st.text(3));
            rows.push_back(json::object{{"id", st.i64(0)}, {"createdAt", iso_time(st.i64(1))}, {"username", st.text(2)},
                                        {"taskType", st.text(3)},
                                        {"taskTypeLabel", label ? jstr(*label, "task_name") : st.text(3)},
                                        {"modelName", st.text(4)}, {"resolution", st.text(5)}, {"pointsCost", -st.i64(6)},
                                        {"refunded", refunded}, {"pointsBefore", st.i64(8)}, {"pointsAfter", st.i64(9)},
                                        {"status", status}});
        }
        return json_response(json::object{{"success", true}, {"records", rows}, {"total", total}});
    });

    r.add(V::put, b + "/user/{userId}/status", Access::Admin, [&app](Request& q) {
        auto uid = q.param_id("userId");
        std::string status = jstr(q.json(), "status");
        // "archived" is not accepted, since archiving has its own route. The present status is not
        // checked, so "active" also brings an archived account back.
        if (status != "active" && status != "disabled" && status != "deactivated") refuse_field("status", "无效的状态");
        // Keeps admins from locking themselves out; setting their own account to active is still
        // allowed.
        if (uid == q.user->id && status != "active") refuse(400, "不能停用自己的账号");
        Tx tx(*app.db);
        require_user(*app.db, uid);
        app.db->prepare("UPDATE users SET status = ?, status_reason = ? WHERE id = ?").args(status, jstr(q.json(), "reason"), uid).run();
        // Existing sessions end in the same transaction as the status change, so neither takes
        // effect without the other.
        if (status != "active") app.db->prepare("DELETE FROM sessions WHERE user_id = ?").args(uid).run();
        tx.commit();
        return ok_response("状态已更新");
    });

    r.add(V::post, b + "/user/{userId}/archive", Access::Admin, [&app](Request& q) {
        auto uid = q.param_id("userId");
        if (uid == q.user->id) refuse(400, "不能归档自己的账号");
        // The default text is stored when the request gives no reason.
        std::string reason = jstr(q.json(), "reason", "管理员手动归档");
        Tx tx(*app.db);
        require_user(*app.db, uid);
        // Changes status and reason alone; points and ledger stay. The account drops out of the
        // normal listing and the totals, and can be restored through the status route.
        app.db->prepare("UPDATE users SET status = 'archived', status_reason = ? WHERE id = ?").args(reason, uid).run();
        app.db->prepare("DELETE FROM sessions WHERE user_id = ?").args(uid).run();
        tx.commit();
        return ok_response("已归档");
    });

    r.add(V::get, b + "/archived", Access::Admin, [&app](Request&) {
        auto lock = app.db->lock();
        auto st = app.db->prepare(std::string("SELECT ") + kAccountColumns + " FROM users WHERE status = 'archived' ORDER BY id");
        json::array rows;
        while (st.step()) rows.push_back(account_json(st));
        // The same rows are sent under two keys, and `total` is their number, as this listing has
        // no pages.
        return json_response(json::object{{"success", true}, {"accounts", rows}, {"items", rows}, {"total", rows.size()}});
    });

    // Permanent deletion removes only the named user's data (tasks, ledger, orders, sessions cascade).
    auto purge = [&app](Request& q, bool archived_only) {
        // The two routes below name their path parameter differently, so the flag picks the name
        // as well as the archived check. A changed route pattern needs the same change here.
        auto uid = q.param_id(archived_only ? "id" : "userId");
        if (uid == q.user->id) refuse(400, "不能删除自己的账号");
        Tx tx(*app.db);
        // Read in the transaction that deletes, so the status tested is the one the account has
        // when it goes.
        auto st = app.db->prepare("SELECT status, is_admin FROM users WHERE id = ?");
        st.args(uid);
        if (!st.step()) refuse(404, "用户不存在");
        if (archived_only && st.text(0) != "archived") refuse(400, "只能永久删除已归档的账号");
        app.db->prepare("DELETE FROM users WHERE id = ?").args(uid).run();
        tx.commit();
        return json_response(json::object{{"success", true}, {"message", "用户数据已永久删除"}});
    };
    // Both routes take a copy of `purge`, because the local lambda is gone once register_admin
    // returns.
    r.add(V::delete_, b + "/archived/{id}", Access::Admin, [purge](Request& q) { return purge(q, true); });
    r.add(V::delete_, b + "/user/{userId}", Access::Admin, [purge](Request& q) { return purge(q, false); });

    r.add(V::get, "/api/v1/billing/records", Access::Admin, [&app](Request& q) {
        // Limits the answer to the newest entries, 50 by default and 500 at most; there is no
        // offset and no total.
        int size = page_of(q, "page_size", 50, 500);
        auto lock = app.db->lock();
        auto st = app.db->prepare(
            "SELECT l.id, l.created_at, l.user_id, u.username, l.type, l.amount, l.task_id, l.task_type FROM ledger l "
            "JOIN users u ON u.id = l.user_id ORDER BY l.id DESC LIMIT ?");
        st.args(size);
        json::array rows;
        while (st.step())
            rows.push_back(json::object{{"id", st.i64(0)}, {"createdAt", iso_time(st.i64(1))}, {"userId", st.i64(2)},
                                        {"username", st.text(3)}, {"type", st.text(4)}, {"amount", st.i64(5)},
                                        {"taskId", st.is_null(6) ? json::value(nullptr) : json::value(st.i64(6))},
                                        {"taskType", st.text(7)}});
        return json_response(json::object{{"success", true}, {"records", rows}});
    });
}

// Passes the function on without calling it, since it needs an App. Being static, the name
// `routes` can be used again by other endpoint files in this namespace.
static const RouteGroup routes("points-admin", register_admin);

}  // namespace cloud
