#pragma once
// Task lifecycle: submit with charge, queued -> running -> success/failed, channel pushes, refunds,
// cancel and retry, recovery after a restart.
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "http/api.hpp"
#include "domain/points.hpp"

namespace cloud {

class App;
struct TaskRow;
struct SubmitPlan;
struct Outcome;

// Fault markers of a prompt ("[[fault:fail]]", "[[fault:delay:3000]]"); honoured only in test mode.
struct TaskFaults {
    std::set<std::string> names;
    std::optional<int> delay_ms;
    bool has(const std::string& n) const { return names.count(n) > 0; }
};
TaskFaults parse_faults(const std::string& text);

struct Submitted {
    std::int64_t id = 0;
    std::int64_t points = 0;
    bool drop = false;  // fault: answer by dropping the connection
};

class TaskEngine {
public:
    explicit TaskEngine(App& app);

    // Creates and charges one task of the endpoint's kind; throws ApiError for refusals.
    // `key` (the request's idempotency key, or "") is recorded on the task.
    // Checked and priced at once (refusals are thrown here); the task and its charge are then written
    // by submit_then, which tells `done` once they are committed (or with the write's error), on any
    // thread, without a thread waiting for the commit meanwhile.
    std::shared_ptr<SubmitPlan> plan_submit(const User& user, const std::string& endpoint, const json::object& body,
                                            const std::string& key = "");
    void submit_then(std::shared_ptr<SubmitPlan> plan, std::function<void(std::exception_ptr, const Submitted&)> done);
    // Re-queues tasks that were queued at the last stop; fails and refunds those that were running.
    void recover();
    // Own task (or any for an administrator) or 404.
    void check_access(const User& user, std::int64_t id);
    void cancel(const User& user, std::int64_t id);
    void retry(const User& user, std::int64_t id);

    json::object poll_json(std::int64_t id);
    std::optional<std::string> channel_message(std::int64_t id);
    json::object task_json(std::int64_t id);
    void publish(std::int64_t id);
    // Queued for half the delay, then running for the rest (at least the time the result takes).
    void schedule(std::int64_t id, int delay_ms);
    // The same for a task just created, whose faults the caller already knows.
    void schedule_new(std::int64_t id, int delay_ms, const TaskFaults& faults);
    // Ends a queued or running task with that status and error, refunding its charge.
    void fail_and_refund(std::int64_t id, const std::string& error, const std::string& final_status);
    // Test control: while held, tasks stay queued when their queued time is over; a release starts
    // the held ones, so a test decides when a task moves on instead of racing a delay.
    void set_hold(bool on);
    void release_held();
    std::size_t held_count();

private:
    void start_timer(std::int64_t id, int delay_ms);
    // Tasks whose queued time is over wait here a moment, so that one write starts them all.
    void start_soon(std::int64_t id, int rest_ms);
    void start_due();
    void run_task(std::int64_t id, int rest_ms, std::chrono::steady_clock::time_point started, const TaskRow& row);
    // Results that are due wait here a moment too, so that one write ends them all.
    void finish_soon(std::int64_t id, std::shared_ptr<Outcome> result);
    void finish_due();
    // Runs a write that moves tasks on (start, finish, refund); a store error (a full disk, say)
    // tries it again a little later until the store takes it, so no task stays queued or running
    // with its points held.
    void persist(const std::string& what, std::function<void()> write, int attempt = 0);
    App& app_;
    struct DueStart {
        std::int64_t id;
        int rest_ms;
    };
    void start_now(const std::vector<DueStart>& due);
    std::mutex due_mutex_;
    std::vector<DueStart> due_;
    bool start_pending_ = false;  // a start_due is on its way
    struct DueFinish {
        std::int64_t id;
        std::shared_ptr<Outcome> result;
    };
    std::vector<DueFinish> finishing_;
    bool finish_pending_ = false;  // a finish_due is on its way (both under due_mutex_)
    std::mutex hold_mutex_;
    bool hold_ = false;
    std::vector<DueStart> held_;
};

}  // namespace cloud
