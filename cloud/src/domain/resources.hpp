#pragma once
// The generic configuration resource layer: every configuration record (models, task types,
// provider keys, billing rules, function entries, announcements, plans, prompt templates) is a
// JSON record of a named kind, stored, validated and answered by the same code.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/charge.hpp"
#include "http/api.hpp"

namespace cloud {

class App;
class Db;

struct ResourceKind {
    std::string name;                        // store kind, e.g. "models"
    std::string base;                        // admin path, e.g. "/api/v1/admin/models"
    std::string list_key = "items";          // list answer field
    std::string item_key;                    // create/update answer field ("" = none)
    std::string unique_field;                // must be unique when set
    std::vector<std::string> secret_fields;  // stored sealed, never listed
    std::vector<std::string> fixed_fields;   // cannot change once created
    http::verb update_verb = http::verb::patch;
    std::int64_t first_id = 1;
    // Validates and fills defaults; `creating` tells create from update (then only changed keys are given).
    std::function<void(json::object& record, bool creating)> normalise;
    // The answer form of a record for an administrator; `full` for a single-record read.
    std::function<json::object(App& app, const json::object& record, std::int64_t id, bool full)> present;
    Access access = Access::Admin;  // who may call the generic routes
    bool bare_list = false;         // the list answer is the array itself
    // Called before an update or delete by a caller (refuses with ApiError); may be empty.
    std::function<void(const Request& req, const json::object& record)> write_guard;
    // Called before a single-record read; may be empty.
    std::function<void(const Request& req, const json::object& record)> read_guard;
    // Called on create with the caller, to stamp ownership; may be empty.
    std::function<void(const Request& req, json::object& record)> on_create;
};

const ResourceKind& resource_kind(const std::string& name);

// The generic routes of a kind: list (unless `list_route` is false), read, create, update, delete.
using RecordFilter = std::function<bool(const Request&, const json::object&)>;
void add_resource_routes(App& app, const ResourceKind& kind, RecordFilter filter = {}, bool list_route = true);

// Caller filter of shared records: system records for everyone, own records, everything for an administrator.
bool own_or_system(const Request& req, const json::object& record);

// A state change on one of the caller's records ({id} of the path): the kind's write guard decides,
// `change` edits the stored record, and the answer carries the record as stored.
Response change_record(App& app, const ResourceKind& kind, Request& req, const std::function<void(json::object&)>& change);

// Store access (callers need not hold the lock).
std::vector<std::pair<std::int64_t, json::object>> list_records(Db& db, const std::string& kind);
std::optional<json::object> get_record(Db& db, const std::string& kind, std::int64_t id);
std::int64_t create_record(App& app, const ResourceKind& kind, json::object record, std::optional<std::int64_t> id = {},
                           bool normalised = false);
json::object update_record(App& app, const ResourceKind& kind, std::int64_t id, json::object patch);
bool delete_record(Db& db, const std::string& kind, std::int64_t id);
std::optional<json::object> record_secrets(App& app, const std::string& kind, std::int64_t id);

// Model and task-type views.
json::object model_public_view(const json::object& m, std::int64_t id);
std::vector<json::object> active_models(App& app);         // users' view, sorted
std::vector<json::object> all_task_types(App& app);
std::optional<json::object> find_task_type(App& app, const std::string& task_id);
std::optional<json::object> find_model_by_id(App& app, std::int64_t id);
// `model_name`, display name, alias or brand alias (or the id as text).
std::optional<json::object> find_model_by_name(App& app, const std::string& name);
// What a submit reads of the model it names, without copying the model's record.
struct ModelChoice {
    std::int64_t id = 0;
    std::string model_name;
    bool direct_download = true;
};
std::optional<ModelChoice> choose_model_by_id(App& app, std::int64_t id);
std::optional<ModelChoice> choose_model_by_name(App& app, const std::string& name);
bool task_type_known(App& app, const std::string& task_id);
// LLM points per call from the billing rules (default 5).
double llm_points_per_call(App& app);

}  // namespace cloud
