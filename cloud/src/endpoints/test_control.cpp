// Test control under /__control/ (only with --enable-test-control): fault injection, payment,
// captcha solutions, the mail outbox, account figures and the status document.
#include <fstream>

#include "service/app.hpp"
#include "http/channels.hpp"
#include "domain/accounts.hpp"
#include "domain/orders.hpp"
#include "domain/points.hpp"
#include "domain/tasks.hpp"
#include "endpoints/system_status.hpp"
#include "service/route_groups.hpp"

namespace cloud {

// Adds HTTP routes with which a test run arranges the state of the service: armed faults, task
// timing, paid orders, account figures, ageing of sessions and tasks. Without the configuration
// flag the function returns before adding a route, and since no route here asks for a login, that
// check has to stay first. Handlers act on the shared App: fault settings change under
// faults.mutex, held tasks go through the engine, and account or task rows are edited directly in
// the database. Armed faults, the delay and the hold stay in force after the request that set
// them.
static void register_control(App& app) {
    if (!app.cfg.test_control) return;
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/__control";

    r.add(V::get, b + "/health", Access::None, [&app](Request&) {
        return json_response(json::object{{"ok", true}, {"port", app.port}, {"task_delay_ms", app.task_delay_ms.load()}});
    });

    r.add(V::get, b + "/routes", Access::None, [&app](Request&) {
        json::array out;
        for (auto& line : app.router.describe()) out.push_back(json::value(line));
        return json_response(json::object{{"routes", out}});
    });

    // {mode, count?, delay_ms?, task_id?, message?}; modes: refuse-text, refuse-list, refuse-object, fail-task,
    // drop-after-create, slow-batch-poll, task-404, close-channel, unauthorized, platform-reasons {reasons}.
    r.add(V::post, b + "/faults", Access::None, [&app](Request& q) {
        auto& body = q.json();
        std::string mode = jstr(body, "mode");
        int count = static_cast<int>(jint(body, "count", 1));
        // Held across the whole chain, so that a reader taking the same mutex sees a fault
        // together with its count, not one without the other.
        std::lock_guard g(app.faults.mutex);
        auto& f = app.faults;
        if (mode == "refuse-text" || mode == "refuse-list" || mode == "refuse-object") {
            // "refuse-" is seven characters long, so "refuse-text" is stored as "text" and
            // "refuse-object" as "object".
            f.submit_refusal = mode.substr(7);
            f.submit_refusal_count = count;
        } else if (mode == "fail-task") {
            f.fail_count = count;
            f.fail_message = jstr(body, "message");
        } else if (mode == "drop-after-create") {
            f.drop_after_create = count;
        } else if (mode == "slow-batch-poll") {
            f.batch_poll_delay_ms = static_cast<int>(jint(body, "delay_ms", 16000));
            f.batch_poll_delay_count = count;
        } else if (mode == "task-404") {
            // Ids add up over several calls, whereas the modes that assign a setting replace the
            // earlier one. The DELETE route empties the set.
            f.gone_tasks.insert(jint(body, "task_id"));
        } else if (mode == "close-channel") {
            // Takes effect at once and arms nothing, so count has no meaning for this mode.
            app.hub.close_all(task_channel_key(jint(body, "task_id")));
        } else if (mode == "unauthorized") {
            f.unauthorized_count = count;
        } else if (mode == "platform-reasons") {
            std::vector<std::string> reasons;
            if (auto* list = jfind(body, "reasons"); list && list->is_array())
                for (auto& r : list->as_array())
                    if (r.is_string()) reasons.emplace_back(r.as_string());
            // A missing or non-array "reasons" still stores an empty list. That is a different
            // state from the unset one which the DELETE route restores with reset().
            f.rule_reasons = std::move(reasons);
        } else {
            refuse(400, "unknown fault mode");
        }
        return ok_response("fault set");
    });
    r.add(V::delete_, b + "/faults", Access::None, [&app](Request&) {
        std::lock_guard g(app.faults.mutex);
        auto& f = app.faults;
        // Clears what the POST route can arm. The task delay, the hold switch and the captcha mode
        // are separate settings and keep their values.
        f.submit_refusal.clear();
        f.submit_refusal_count = f.fail_count = f.drop_after_create = f.batch_poll_delay_ms = f.batch_poll_delay_count =
            f.unauthorized_count = 0;
        f.gone_tasks.clear();
        f.fail_message.clear();
        f.rule_reasons.reset();
        return ok_response("faults cleared");
    });

    r.add(V::post, b + "/task-delay", Access::None, [&app](Request& q) {
        // A negative delay counts as none: {"ms": -5} stores 0, as does a body without "ms".
        app.task_delay_ms = static_cast<int>(std::max<std::int64_t>(0, jint(q.json(), "ms", 0)));
        return ok_response("task delay set");
    });

    // {on, keep?}: while on, started tasks stay running. Turning it off also releases the held
    // tasks unless keep is true; /release releases them and leaves the switch as it is.
    r.add(V::post, b + "/hold", Access::None, [&app](Request& q) {
        bool on = jbool(q.json(), "on", true);
        app.engine->set_hold(on);
        // {"on": false} releases the held tasks, {"on": false, "keep": true} leaves them held, and
        // a body without "on" switches the hold on. The count in the answer is read after the
        // release.
        if (!on && !jbool(q.json(), "keep", false)) app.engine->release_held();
        return json_response(json::object{{"ok", true}, {"held", app.engine->held_count()}});
    });
    r.add(V::post, b + "/release", Access::None, [&app](Request&) {
        app.engine->release_held();
        return json_response(json::object{{"ok", true}, {"held", app.engine->held_count()}});
    });

    r.add(V::post, b + "/orders/{orderNo}/pay", Access::None, [&app](Request& q) {
        // An order that exists but is no longer pending gets the same 404 as an unknown one.
        if (!mark_order_paid(app, q.param("orderNo"))) refuse(404, "order unknown or not pending");
        return ok_response("order paid");
    });

    r.add(V::post, b + "/captcha", Access::None, [&app](Request& q) {
        app.captcha_whitelisted = jbool(q.json(), "whitelisted", true);
        return ok_response("captcha mode set");
    });
    r.add(V::get, b + "/captcha/{key}", Access::None, [](Request& q) {
        auto x = captcha_solution(q.param("key"));
        if (!x) refuse(404, "unknown captcha");
        return json_response(json::object{{"x", *x}});
    });

    r.add(V::get, b + "/outbox", Access::None, [&app](Request&) {
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(app.outbox_dir())) files.push_back(e.path());
        // Directory iteration has no defined order; sorting by path gives callers the same
        // sequence for the same files.
        std::sort(files.begin(), files.end());
        json::array mails;
        for (auto& f : files) {
            std::ifstream in(f);
            // Stream buffer iterators copy the mail byte for byte; reading with >> would drop its
            // white space.
            mails.push_back(json::value(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())));
        }
        return json_response(json::object{{"mails", mails}});
    });

    // {username, balance?, resource_pack?, monthly_quota?, monthly_consumed?}
    r.add(V::post, b + "/points", Access::None, [&app](Request& q) {
        auto& body = q.json();
        std::string name = jstr(body, "username");
        // Lookup, updates and the reload share one transaction, so the figures in the answer are
        // the ones committed.
        Tx tx(*app.db);
        // One name is tried against three columns, so a test can pass whichever of them it knows.
        // The session route below matches the username only.
        auto st = app.db->prepare("SELECT id FROM users WHERE username = ? OR email = ? OR phone = ?");
        st.args(name, name, name);
        if (!st.step()) refuse(404, "unknown user");
        auto id = st.i64(0);
        // A field left out keeps its column: {"balance": 50} touches the balance alone. SQL cannot
        // bind a column name, so k is joined into the text while the value and id stay bound.
        for (const char* k : {"balance", "resource_pack", "monthly_quota", "monthly_consumed"})
            if (auto v = jnum(body, k))
                app.db->prepare(std::string("UPDATE users SET ") + k + " = ? WHERE id = ?")  // k is one of four fixed names
                    .args(static_cast<std::int64_t>(*v), id)
                    .run();
        // Only a JSON true grants the flag. Any other value that is present, such as 1 or "true",
        // clears it.
        if (auto* admin = jfind(body, "is_admin"))
            app.db->prepare("UPDATE users SET is_admin = ? WHERE id = ?").args(admin->is_bool() && admin->get_bool(), id).run();
        Pots p = load_pots(*app.db, id);
        tx.commit();
        return json_response(points_json(p));
    });

    r.add(V::post, b + "/sessions/expire", Access::None, [&app](Request& q) {
        std::string name = jstr(q.json(), "username");
        auto lock = app.db->lock();
        // An expiry of 0 lies before any current time. An unknown username matches no row and is
        // still answered with success.
        app.db->prepare("UPDATE sessions SET expires_at = 0 WHERE user_id IN (SELECT id FROM users WHERE username = ?)")
            .args(name)
            .run();
        return ok_response("sessions expired");
    });

    // {minutes}: moves a task's creation time back, so that it counts as waiting that long.
    r.add(V::post, b + "/tasks/{id}/backdate", Access::None, [&app](Request& q) {
        auto id = q.param_id("id");
        auto minutes = std::max<std::int64_t>(0, jint(q.json(), "minutes", 31));
        // changes() reports on the latest write of the connection, so the lock has to span both
        // the UPDATE and that call; a write in between would alter the count.
        auto lock = app.db->lock();
        // created_at is in milliseconds: the default 31 minutes becomes 31 * 60 * 1000 = 1860000.
        // Negative input was raised to 0 above, so a task cannot be moved forward.
        app.db->prepare("UPDATE tasks SET created_at = created_at - ? WHERE id = ?").args(minutes * 60 * 1000, id).run();
        if (app.db->changes() == 0) refuse(404, "unknown task");
        return ok_response("task backdated");
    });

    r.add(V::post, b + "/system-status", Access::None, [](Request& q) {
        set_status_override(jstr(q.json(), "check"), jstr(q.json(), "status"));
        return ok_response("status set");
    });
}

// Constructed during static initialisation, this object hands over the group name and function;
// nothing in this file calls register_control directly.
static const RouteGroup routes("test-control", register_control);

}  // namespace cloud
