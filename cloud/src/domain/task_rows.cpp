// Task rows as stored, and the answer forms built from them.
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

// read_row addresses these columns by position, 0 for t.id up to 27 for t.idem_key, so a column
// added or moved here must be added or moved there too. The t and u prefixes require a query that
// joins tasks as t with users as u.
const char* const kRowColumns =
    "t.id, t.user_id, t.task_no, t.task_type, t.billing_type, t.endpoint, t.model, t.model_id, t.prompt, t.params, "
    "t.status, t.created_at, t.started_at, t.finished_at, t.result_paths, t.result_base64, t.direct_download, "
    "t.error_message, t.cost_points, t.charged_monthly, t.charged_pack, t.charged_balance, t.refunded, t.batch_id, "
    "t.delay_ms, t.faults, u.username, t.idem_key";

// Expects a statement that has already stepped onto a row selected with kRowColumns. The nullable
// columns are tested first and leave their optional empty, so "not started yet" stays distinct
// from a time of 0.
Row read_row(Stmt& st) {
    Row r;
    r.id = st.i64(0);
    r.user_id = st.i64(1);
    r.task_no = st.text(2);
    r.task_type = st.text(3);
    r.billing_type = st.text(4);
    r.endpoint = st.text(5);
    r.model = st.text(6);
    if (!st.is_null(7)) r.model_id = st.i64(7);
    r.prompt = st.text(8);
    r.params = st.text(9);
    r.status = st.text(10);
    r.created_at = st.i64(11);
    if (!st.is_null(12)) r.started_at = st.i64(12);
    if (!st.is_null(13)) r.finished_at = st.i64(13);
    r.result_paths = st.text(14);
    r.result_base64 = st.text(15);
    r.direct_download = st.i64(16) != 0;
    r.error_message = st.text(17);
    r.cost_points = st.i64(18);
    // The order is monthly, pack, balance, as in the column list; a swap would make a refund go
    // back to the wrong pots.
    r.charge = Charge{st.i64(19), st.i64(20), st.i64(21)};
    r.refunded = st.i64(22) != 0;
    if (!st.is_null(23)) r.batch_id = st.text(23);
    r.delay_ms = static_cast<int>(st.i64(24));
    r.faults = st.text(25);
    r.user_name = st.text(26);
    r.idem_key = st.text(27);
    return r;
}

// The inner join means that a task without its user row reads as absent, just like an unknown id.
std::optional<Row> load_row(Db& db, std::int64_t id) {
    auto st = db.prepare(std::string("SELECT ") + kRowColumns + " FROM tasks t JOIN users u ON u.id = t.user_id WHERE t.id = ?");
    st.args(id);
    if (!st.step()) return std::nullopt;
    return read_row(st);
}

// Parses without throwing: text that is not valid JSON, the empty string included, gives the
// fallback, so one damaged column does not fail the whole answer.
json::value parse_or(const std::string& text, json::value fallback) {
    boost::system::error_code ec;
    auto v = json::parse(text, ec);
    return ec ? fallback : v;
}

// Both sides are padded with spaces so that whole names are compared: with faults "wait
// slow-poll", "slow-poll" is found but "poll" is not.
bool has_fault(const Row& r, const std::string& name) {
    return (" " + r.faults + " ").find(" " + name + " ") != std::string::npos;
}

// Several values go out under two names, such as resultLocalPaths and result_local_paths, and both
// spellings must keep carrying the same value.
json::object poll_of(const Row& r) {
    auto paths = parse_or(r.result_paths, json::array());
    auto b64 = parse_or(r.result_base64, json::array());
    return json::object{
        {"task_id", r.id},
        {"id", r.id},
        {"status", r.status},
        {"resultLocalPaths", paths},
        {"result_local_paths", paths},
        {"base64Data", b64},
        {"base64_data", b64},
        {"directDownload", r.direct_download},
        {"errorMessage", r.error_message},
        {"error", r.error_message},
        {"points_consumed", r.cost_points},
        {"refunded", r.refunded},
    };
}

// Falls back to the raw type when the type is not configured or its task_name is empty, so the
// label is blank only for a blank type.
std::string task_label(App& app, const std::string& type) {
    if (auto t = find_task_type(app, type)) {
        auto name = jstr(*t, "task_name");
        if (!name.empty()) return name;
    }
    return type;
}

json::object ai_task(App& app, const Row& r) {
    auto params = parse_or(r.params, json::object());
    auto paths = parse_or(r.result_paths, json::array());
    auto b64 = parse_or(r.result_base64, json::array());
    auto ts = [](const std::optional<std::int64_t>& v) { return v ? json::value(iso_time(*v)) : json::value(nullptr); };
    json::value result = nullptr;
    // The single result is the first path of a successful task. A task in another state, or a
    // success without paths, answers null here.
    if (r.status == "success" && paths.is_array() && !paths.get_array().empty()) result = paths.get_array().front();
    return json::object{
        {"id", r.id},
        {"taskNo", r.task_no},
        {"taskType", r.task_type},
        {"taskName", task_label(app, r.task_type)},
        {"status", r.status},
        {"prompt", r.prompt},
        {"params", params},
        {"model", r.model},
        {"createdAt", iso_time(r.created_at)},
        {"startedAt", ts(r.started_at)},
        {"finishedAt", ts(r.finished_at)},
        {"resultLocalPaths", paths},
        {"resultBase64", b64},
        {"directDownload", r.direct_download},
        {"result", result},
        {"errorMessage", r.error_message},
        {"productName", jstr(params, "product_name", jstr(params, "productName"))},
        {"presetName", jstr(params, "preset_name", jstr(params, "presetName"))},
        {"costPoints", r.cost_points},
        {"pointsConsumed", r.cost_points},
        {"refunded", r.refunded},
        {"projectId", jstr(params, "project_id", jstr(params, "projectId"))},
        {"batchId", r.batch_id ? json::value(*r.batch_id) : json::value(nullptr)},
        {"userId", r.user_id},
        {"userName", r.user_name},
        {"idempotencyKey", r.idem_key},
    };
}

// A shorter form than ai_task: it leaves out prompt, params and results, so a page of records
// needs no JSON column parsed. Times not reached yet are null.
json::object task_record(App& app, const Row& r) {
    return json::object{
        {"id", r.id},
        {"taskNo", r.task_no},
        {"createdAt", iso_time(r.created_at)},
        {"taskName", task_label(app, r.task_type)},
        {"taskType", r.task_type},
        {"model", r.model},
        {"pointsCost", r.cost_points},
        {"refunded", r.refunded},
        {"status", r.status},
        {"finishedAt", r.finished_at ? json::value(iso_time(*r.finished_at)) : json::value(nullptr)},
        {"startedAt", r.started_at ? json::value(iso_time(*r.started_at)) : json::value(nullptr)},
        {"userId", r.user_id},
        {"userName", r.user_name},
    };
}
}  // namespace cloud
