// The task engine: submit commits, scheduling, starts and finishes, refunds, cancel and retry.
#include "domain/tasks.hpp"
#include "domain/tasks_internal.hpp"

#include <fstream>
#include <regex>

#include "domain/idempotency.hpp"
#include "domain/resources.hpp"
#include "http/channels.hpp"
#include "results/render.hpp"
#include "results/results.hpp"
#include "service/app.hpp"
#include "service/route_groups.hpp"

namespace cloud {

// Carries a task from its committed row through "queued" and "running" to "success", "failed" or
// "cancelled". Timers collect due starts and finishes into batches, workers draw in between, and
// each batch is saved through persist, which tries again after an error. The row's status is the
// arbiter: updates apply only from the state they expect, so a cancel can race a start or a
// finish. Waiting entries live in lists under due_mutex_ and hold_mutex_, and publish tells
// subscribers once a change is stored.
TaskEngine::TaskEngine(App& app) : app_(app) {}

// What one submit needs after its checks, held by shared pointer because the database write and
// the later handler both use it.
struct SubmitPlan {
    User user;
    Prepared p;
    std::string key;
    // Negative means the service's current delay, looked up when the timer is set.
    int delay = -1;
    // Handed on to the caller in Submitted; submit_then does not act on it.
    bool drop = false;
};

// Refusals from prepare surface here as exceptions, before a write is queued. The delay is read
// last, from the plan as apply_control_faults left it.
std::shared_ptr<SubmitPlan> TaskEngine::plan_submit(const User& user, const std::string& endpoint,
                                                    const json::object& body, const std::string& key) {
    auto plan = std::make_shared<SubmitPlan>();
    plan->user = user;
    plan->p = prepare(app_, endpoint, body);
    plan->key = key;
    apply_control_faults(app_, plan->p, plan->drop);
    plan->delay = effective_delay(app_, plan->p);
    return plan;
}

void TaskEngine::submit_then(std::shared_ptr<SubmitPlan> plan,
                             std::function<void(std::exception_ptr, const Submitted&)> done) {
    // Shared because the write fills in the id and the later handler reads it.
    auto s = std::make_shared<Submitted>();
    s->drop = plan->drop;
    s->points = plan->p.cost;
    // Answered only once committed, so a restart finds every task a client was told of; a keyed
    // submit's answer is committed with its task, so a repeat after a crash finds that task.
    app_.db->write_then(
        [this, plan, s] {
            // Both statements belong to one write, so an error in either reaches done as the
            // exception. An empty key stores no answer.
            s->id = insert_task(app_, plan->user, plan->p, std::nullopt, plan->delay, plan->key);
            if (!plan->key.empty()) remember_answer(*app_.db, plan->user.id, plan->key, submit_answer(s->id, plan->p.cost));
        },
        // The store's writer thread only hands the outcome on: the rest runs on a request thread.
        [this, plan, s, done = std::move(done)](std::exception_ptr error) {
            asio::post(app_.ioc, [this, plan, s, done, error] {
                if (!error) {
                    // The file must be in place before the timer is set, since run_task reads it
                    // and would otherwise draw without the reference.
                    write_reference(app_, s->id, plan->p.reference);
                    schedule_new(s->id, plan->delay, plan->p.faults);
                }
                done(error, *s);
            });
        });
}

// For tasks already stored, as in retry and recover: the markers are read from the row.
// schedule_new has them in hand and saves the load.
void TaskEngine::schedule(std::int64_t id, int delay_ms) {
    {
        auto lock = app_.db->lock();
        auto row = load_row(*app_.db, id);
        if (!row) return;
        if (has_fault(*row, "wait")) return;  // stays queued until the next start
    }
    start_timer(id, delay_ms);
}

void TaskEngine::schedule_new(std::int64_t id, int delay_ms, const TaskFaults& faults) {
    if (faults.has("wait")) return;
    start_timer(id, delay_ms);
}

// Splits the delay into a queued half and a rest spent running: 3001 ms gives 1500 queued and 1501
// running. The rest travels with the task to run_task.
void TaskEngine::start_timer(std::int64_t id, int delay_ms) {
    if (delay_ms < 0) delay_ms = app_.task_delay_ms.load();
    int queued = std::max(0, delay_ms / 2);
    auto timer = std::make_shared<asio::steady_timer>(app_.ioc, std::chrono::milliseconds(queued));
    // The handler captures its own timer, which keeps it alive; destroying it earlier would cancel
    // the wait.
    timer->async_wait([this, id, timer, rest = delay_ms - queued](boost::system::error_code ec) {
        if (ec) return;
        {
            std::lock_guard g(hold_mutex_);
            if (hold_) {
                // Parked with its remaining time, and still "queued" in the database until
                // release_held passes it on.
                held_.push_back({id, rest});
                return;
            }
        }
        start_soon(id, rest);
    });
}

// The first entry of a batch sets the flag and the timer; later ones just join the list until
// start_due empties it.
void TaskEngine::start_soon(std::int64_t id, int rest_ms) {
    std::lock_guard g(due_mutex_);
    due_.push_back({id, rest_ms});
    if (start_pending_) return;
    start_pending_ = true;
    // Under a stream of submits a start is due every fraction of a millisecond; one write per
    // tick starts them together instead of each taking the store for itself.
    auto timer = std::make_shared<asio::steady_timer>(app_.ioc, kStartTick);
    timer->async_wait([this, timer](boost::system::error_code ec) {
        if (!ec) start_due();
    });
}

void TaskEngine::start_due() {
    std::vector<DueStart> due;
    {
        // List and flag change under one lock. An entry added afterwards finds the flag down and
        // sets a new timer; with separate locks it could be left in the list with no timer to
        // fetch it.
        std::lock_guard g(due_mutex_);
        due.swap(due_);
        start_pending_ = false;
    }
    // The list is captured by value, so a repeated try works on the same tasks.
    persist("start of " + std::to_string(due.size()) + " tasks", [this, due] { start_now(due); });
}

void TaskEngine::start_now(const std::vector<DueStart>& due) {
    std::vector<std::pair<DueStart, Row>> taken;
    app_.db->write([&] {
        // Emptied inside the write, so that a repeat of this function would not list a task twice.
        taken.clear();
        auto now = now_ms();
        for (auto& d : due) {
            // Only a task still queued starts (a cancel may have ended it meanwhile).
            app_.db->prepare("UPDATE tasks SET status = 'running', started_at = ? WHERE id = ? AND status = 'queued'")
                .args(now, d.id)
                .run();
            // No row changed means the task had left "queued", so it is neither announced nor
            // drawn.
            if (app_.db->changes() == 0) continue;
            if (auto row = load_row(*app_.db, d.id)) taken.emplace_back(d, std::move(*row));
        }
    });
    for (auto& [d, row] : taken) {
        publish(d.id);
        if (has_fault(row, "hold")) continue;  // stays running until the next start
        // Taken before the post, so time spent waiting for a free worker counts towards the
        // running half.
        auto started = std::chrono::steady_clock::now();
        asio::post(*app_.workers, [this, id = d.id, rest_ms = d.rest_ms, started, row = std::move(row)] {
            // Once the service stops, no result can be delivered (its timers no longer run): the
            // queue of drawings is dropped instead of drawn, and the next start ends these tasks.
            if (app_.ioc.stopped()) return;
            try {
                run_task(id, rest_ms, started, row);
            } catch (const std::exception& e) {
                app_.log("task " + std::to_string(id) + " could not finish: " + e.what());
                // Without this a task whose run threw would stay "running"; here it is failed and
                // refunded instead.
                persist("task " + std::to_string(id), [this, id] { fail_and_refund(id, "生成失败：服务内部错误", "failed"); });
            }
        });
    }
}

// Switching it off does not start what is already parked; that takes release_held.
void TaskEngine::set_hold(bool on) {
    std::lock_guard g(hold_mutex_);
    hold_ = on;
}

void TaskEngine::release_held() {
    std::vector<DueStart> released;
    {
        std::lock_guard g(hold_mutex_);
        released.swap(held_);
    }
    // A task cancelled while held is no longer queued, and start_due passes it over.
    for (auto& d : released) start_soon(d.id, d.rest_ms);
}

std::size_t TaskEngine::held_count() {
    std::lock_guard g(hold_mutex_);
    // Includes tasks cancelled while parked, since cancel leaves this list alone.
    return held_.size();
}

// Runs on a worker. Drawing errors become an Outcome with ok false, so success and failure take
// the same way through the timer to finish_due.
void TaskEngine::run_task(std::int64_t id, int rest_ms, std::chrono::steady_clock::time_point started, const Row& row) {
    {
        TaskInput in;
        in.id = id;
        in.task_type = row.task_type;
        in.endpoint = row.endpoint;
        in.prompt = row.prompt;
        in.model = row.model;
        auto params = parse_or(row.params, json::object());
        // Unreadable params leave an empty object, and the size then comes from the reference or
        // the default.
        if (params.is_object()) in.params = params.get_object();
        in.reference = read_reference(app_, id);
        // Worked out afresh, as the row loaded here is not asked for a size.
        auto [w, h] = result_size(in.params, in.reference);
        in.width = w;
        in.height = h;
        in.direct_download = row.direct_download;
        in.test_markers = app_.cfg.test_control;
        Outcome out;
        if (has_fault(row, "fail")) {
            out.ok = false;
            // The message can be changed while tasks run, so it is read under the lock.
            std::lock_guard g(app_.faults.mutex);
            out.error = app_.faults.fail_message.empty() ? "模拟失败：生成服务返回错误" : app_.faults.fail_message;
        } else {
            try {
                out = produce_result(app_, in);
            } catch (const std::exception& e) {
                out.ok = false;
                out.error = std::string("生成失败：") + e.what();
            }
        }
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        // Drawing time is taken off the rest: with 1500 ms left and 400 spent, 1100 remain; after
        // 2000 the result is due at once.
        auto wait = std::max<std::int64_t>(0, rest_ms - elapsed.count());
        auto timer = std::make_shared<asio::steady_timer>(app_.ioc, std::chrono::milliseconds(wait));
        auto result = std::make_shared<Outcome>(std::move(out));
        timer->async_wait([this, id, timer, result](boost::system::error_code ec) {
            if (!ec) finish_soon(id, result);
        });
    }
}

// Batches results as start_soon does starts, with its own list and flag but the same mutex.
void TaskEngine::finish_soon(std::int64_t id, std::shared_ptr<Outcome> result) {
    std::lock_guard g(due_mutex_);
    finishing_.push_back({id, std::move(result)});
    if (finish_pending_) return;
    finish_pending_ = true;
    auto timer = std::make_shared<asio::steady_timer>(app_.ioc, kStartTick);
    timer->async_wait([this, timer](boost::system::error_code ec) {
        if (!ec) finish_due();
    });
}

void TaskEngine::finish_due() {
    std::vector<DueFinish> due;
    {
        std::lock_guard g(due_mutex_);
        due.swap(finishing_);
        finish_pending_ = false;
    }
    std::vector<DueFinish> failed;
    // The results are turned into text here, before the write, which keeps that work out of the
    // time the store is busy.
    std::vector<std::pair<std::int64_t, std::pair<std::string, std::string>>> succeeded;
    for (auto& d : due) {
        if (!d.result->ok) failed.push_back(d);
        else succeeded.push_back({d.id, {json::serialize(d.result->paths), json::serialize(d.result->base64)}});
    }
    // Successes share one write, while each failure below is saved by itself, because its refund
    // needs a transaction and a retry of its own.
    if (!succeeded.empty())
        persist("results of " + std::to_string(succeeded.size()) + " tasks", [this, succeeded] {
            std::vector<std::int64_t> finished;
            app_.db->write([&] {
                finished.clear();
                auto now = now_ms();
                for (auto& [id, texts] : succeeded) {
                    // Only a task still running takes its result (a cancel may have ended it meanwhile).
                    app_.db->prepare(
                               "UPDATE tasks SET status = 'success', finished_at = ?, result_paths = ?, result_base64 = ?, "
                               "error_message = '' WHERE id = ? AND status = 'running'")
                        .args(now, texts.first, texts.second, id)
                        .run();
                    if (app_.db->changes() > 0) finished.push_back(id);
                }
            });
            // Announces just the tasks whose row took the result; one cancelled meanwhile is left
            // out.
            for (auto id : finished) publish(id);
        });
    for (auto& d : failed)
        persist("task " + std::to_string(d.id),
                [this, id = d.id, result = d.result] { fail_and_refund(id, result->error, "failed"); });
}

// Tries at once on the caller's thread and later from a timer, with no limit on attempts. The
// write may therefore run several times and must tolerate that, which the status conditions in the
// updates provide.
void TaskEngine::persist(const std::string& what, std::function<void()> write, int attempt) {
    try {
        write();
    } catch (const std::exception& e) {
        // Waits run 100, 200, 400 up to 3200 ms, then 5000. Capping the shift at 6 keeps a high
        // attempt number from overflowing it.
        int wait_ms = std::min(5000, 100 << std::min(attempt, 6));
        app_.log(what + " could not be saved (try " + std::to_string(attempt + 1) + ", again in " +
                 std::to_string(wait_ms) + " ms): " + e.what());
        auto timer = std::make_shared<asio::steady_timer>(app_.ioc, std::chrono::milliseconds(wait_ms));
        timer->async_wait([this, what, timer, write = std::move(write), attempt](boost::system::error_code ec) mutable {
            if (!ec) persist(what, std::move(write), attempt + 1);
        });
    }
}

// Refund and final status are one transaction, so a stored failure cannot lack its refund.
void TaskEngine::fail_and_refund(std::int64_t id, const std::string& error, const std::string& final_status) {
    {
        Tx tx(*app_.db);
        auto row = load_row(*app_.db, id);
        // This makes a second call harmless: when a cancel has already ended the task, a late
        // failure returns here and refunds nothing.
        if (!row || (row->status != "running" && row->status != "queued")) return;
        std::string message = error;
        if (row->cost_points > 0 && !row->refunded) {
            // The stored split of the charge is passed along, not just the total.
            refund_points(*app_.db, row->user_id, row->charge, id, row->task_type,
                          "任务" + std::string(final_status == "cancelled" ? "取消" : "失败") + "退还 " +
                              std::to_string(row->cost_points) + " 珀币");
        }
        app_.db->prepare(
                   "UPDATE tasks SET status = ?, finished_at = ?, error_message = ?, "
                   "refunded = CASE WHEN cost_points > 0 THEN 1 ELSE refunded END WHERE id = ?")
            .args(final_status, now_ms(), message, id)
            .run();
        tx.commit();
    }
    // Called after the transaction's scope ends. publish takes channel_mutex and then the database
    // lock, so calling it with the database held would reverse that order and could deadlock.
    publish(id);
}

// For the start of the service: a "running" task has lost its worker and is failed with a refund,
// a "queued" one is scheduled again.
void TaskEngine::recover() {
    std::vector<std::pair<std::int64_t, int>> queued;
    std::vector<std::int64_t> running;
    {
        auto lock = app_.db->lock();
        // Ids are collected first and handled after the lock is released, since the steps below
        // write and publish.
        auto st = app_.db->prepare("SELECT id, status, delay_ms FROM tasks WHERE status IN ('queued', 'running')");
        while (st.step()) {
            if (st.text(1) == "queued") queued.emplace_back(st.i64(0), static_cast<int>(st.i64(2)));
            else running.push_back(st.i64(0));
        }
        // A "wait" task is held only for one run of the service.
        app_.db->prepare("UPDATE tasks SET faults = TRIM(REPLACE(' ' || faults || ' ', ' wait ', ' ')) WHERE status = 'queued'")
            .run();
    }
    for (auto id : running) {
        std::int64_t cost = 0;
        {
            // Read for the wording of the message only; fail_and_refund decides on the refund
            // itself.
            auto lock = app_.db->lock();
            if (auto row = load_row(*app_.db, id)) cost = row->cost_points;
        }
        std::string msg = "服务重启，任务已中断";
        if (cost > 0) msg += "，已退还 " + std::to_string(cost) + " 珀币";
        fail_and_refund(id, msg, "failed");
    }
    // Comes after the "wait" markers were removed, as schedule would otherwise leave those tasks
    // unscheduled. The delay starts over in full.
    for (auto [id, delay] : queued) schedule(id, delay);
    if (!running.empty() || !queued.empty())
        app_.log("recovered tasks: " + std::to_string(queued.size()) + " queued resumed, " +
                 std::to_string(running.size()) + " interrupted and refunded");
}

void TaskEngine::check_access(const User& user, std::int64_t id) {
    auto lock = app_.db->lock();
    auto row = load_row(*app_.db, id);
    // A stranger's task gets the same answer as a missing one, so its existence is not given away.
    if (!row || (row->user_id != user.id && !user.is_admin)) refuse(404, kGoneText);
    std::lock_guard g(app_.faults.mutex);
    if (has_fault(*row, "gone") || app_.faults.gone_tasks.count(id)) refuse(404, kGoneText);
}

void TaskEngine::cancel(const User& user, std::int64_t id) {
    check_access(user, id);
    {
        auto lock = app_.db->lock();
        auto row = load_row(*app_.db, id);
        // Gives the user a clear refusal. The task may still end before the next call, which is
        // why fail_and_refund tests the status again.
        if (row->status != "queued" && row->status != "running") refuse(400, "任务已结束，无法取消");
    }
    // A drawing in progress is not interrupted; finish_due finds the row no longer "running" and
    // drops its result.
    fail_and_refund(id, "任务已取消", "cancelled");
}

void TaskEngine::retry(const User& user, std::int64_t id) {
    check_access(user, id);
    int delay;
    {
        // Charge and return to "queued" commit together; a refusal leaves before the commit.
        Tx tx(*app_.db);
        auto row = load_row(*app_.db, id);
        if (row->status != "failed" && row->status != "cancelled") refuse(400, "只有失败或已取消的任务可以重试");
        Charge c;
        if (row->cost_points > 0) {
            // The task's owner pays, also when an administrator retries, and the price is the
            // stored one, not a new calculation.
            auto got = charge_points(*app_.db, row->user_id, row->cost_points, id, row->task_type, row->model, "");
            if (!got) {
                Pots pots = load_pots(*app_.db, row->user_id);
                refuse(400, "积分不足：本次需要 " + std::to_string(row->cost_points) + " 珀币，当前可用 " +
                                std::to_string(pots.available()) + " 珀币");
            }
            c = *got;
        }
        // The retried run keeps the id; injected failures do not repeat.
        app_.db->prepare(
                   "UPDATE tasks SET status = 'queued', started_at = NULL, finished_at = NULL, result_paths = '[]', "
                   "result_base64 = '[]', error_message = '', refunded = 0, charged_monthly = ?, charged_pack = ?, "
                   "charged_balance = ?, faults = TRIM(REPLACE(' ' || faults || ' ', ' fail ', ' ')) WHERE id = ?")
            .args(c.monthly, c.pack, c.balance, id)
            .run();
        delay = row->delay_ms;
        tx.commit();
    }
    // Subscribers hear "queued" before the new timer is set, so this message precedes the one for
    // the new start.
    publish(id);
    schedule(id, delay);
}

json::object TaskEngine::poll_json(std::int64_t id) {
    auto lock = app_.db->lock();
    auto row = load_row(*app_.db, id);
    // An unknown id gives an empty object, which callers have to tell from a real answer.
    return row ? poll_of(*row) : json::object{};
}

json::object TaskEngine::task_json(std::int64_t id) {
    auto lock = app_.db->lock();
    auto row = load_row(*app_.db, id);
    return row ? ai_task(app_, *row) : json::object{};
}

// Also supplies the first message of a new subscriber, so both see the same fields. No row gives
// no message.
std::optional<std::string> TaskEngine::channel_message(std::int64_t id) {
    auto lock = app_.db->lock();
    auto row = load_row(*app_.db, id);
    if (!row) return std::nullopt;
    // Only this task's status and result addresses: the channel carries no credential.
    json::object m{
        {"type", "task_status"},
        {"task_id", row->id},
        {"status", row->status},
        {"errorMessage", row->error_message},
        {"resultLocalPaths", parse_or(row->result_paths, json::array())},
        {"resultBase64", parse_or(row->result_base64, json::array())},
        {"directDownload", row->direct_download},
    };
    return json::serialize(m);
}

void TaskEngine::publish(std::int64_t id) {
    std::lock_guard g(app_.channel_mutex);
    // A peer that subscribes later reads the state in its first message (under the same lock).
    if (app_.hub.count(task_channel_key(id)) == 0) return;
    if (auto m = channel_message(id)) app_.hub.publish(task_channel_key(id), *m);
}
}  // namespace cloud
