/*
 * Declares the stored form of a task, the checked form of a submission and the free functions that
 * work on them. A request body goes through prepare into a Prepared, which insert_task takes
 * together with the user, delay and key to give back an id. From then on load_row returns the task
 * as a Row, the form that poll_of, ai_task and task_record turn into JSON.
 */
#pragma once
// What the task files share among themselves: the stored row, the submit's checked form and the
// helpers between submit, engine, channels and routes. Not for use outside them.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "domain/tasks.hpp"
#include "store/db.hpp"

namespace cloud {

constexpr int kSlowPollMs = 16000;
constexpr std::size_t kMaxBatchItems = 100;
constexpr std::size_t kMaxPollIds = 500;
// Due tasks are started together once per this tick.
constexpr auto kStartTick = std::chrono::milliseconds(10);

constexpr const char* kGoneText = "任务不存在";

// The optional members can be absent, which is different from 0 or an empty string. Everything
// else has a default, so a fresh row has id 0 and a size of 1024 by 1024.
struct TaskRow {
    std::int64_t id = 0, user_id = 0;
    std::string task_no, task_type, billing_type, endpoint, model;
    std::optional<std::int64_t> model_id;
    std::string prompt, params, status;
    std::int64_t created_at = 0;
    std::optional<std::int64_t> started_at, finished_at;
    std::string result_paths, result_base64;
    bool direct_download = true;
    std::string error_message;
    std::int64_t cost_points = 0;
    Charge charge;
    bool refunded = false;
    std::optional<std::string> batch_id;
    int delay_ms = 0;
    std::string faults;
    std::string user_name;
    int width = 1024, height = 1024;
    std::string idem_key;
};

using Row = TaskRow;

extern const char* const kRowColumns;
Row read_row(Stmt& st);
// The result can be empty, so test it before use.
std::optional<Row> load_row(Db& db, std::int64_t id);
json::value parse_or(const std::string& text, json::value fallback);
bool has_fault(const Row& r, const std::string& name);
json::object poll_of(const Row& r);
std::string task_label(App& app, const std::string& type);
json::object ai_task(App& app, const Row& r);
json::object task_record(App& app, const Row& r);

// Has no id, status or timestamps, as a submission has none before insert_task. `reference` has no
// counterpart in TaskRow: write_reference and read_reference handle it by task id.
struct Prepared {
    std::string endpoint, type, billing_type, prompt, model, params;
    std::optional<std::int64_t> model_id;
    std::optional<std::string> reference;
    int width = 1024, height = 1024;
    bool direct_download = true;
    std::int64_t cost = 0;
    std::string resolution;
    TaskFaults faults;
};

// The submitted body without inline data, for the record's `params`.
json::value strip_inline(const json::value& v, int depth = 0);
std::pair<int, int> result_size(const json::object& body, const std::optional<std::string>& reference);
Prepared prepare(App& app, const std::string& endpoint, const json::object& body);
std::int64_t insert_task(App& app, const User& user, const Prepared& p, const std::optional<std::string>& batch_id,
                         int delay, const std::string& key);
void write_reference(App& app, std::int64_t id, const std::optional<std::string>& ref);
std::optional<std::string> read_reference(App& app, std::int64_t id);
int effective_delay(App& app, const Prepared& p);
// Takes `p` and `drop` by reference and may change both, so values copied out of `p` before the
// call can be stale.
void apply_control_faults(App& app, Prepared& p, bool& drop);
json::object submit_answer(std::int64_t id, std::int64_t points);

}  // namespace cloud
