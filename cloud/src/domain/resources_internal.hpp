#pragma once
// What the configuration files share among themselves: record helpers, the kinds and the cached
// records. Not for use outside the configuration layer.
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "domain/resources.hpp"

namespace cloud {

json::object parse_object(const std::string& text);
std::string mask_key(const std::string& k);
bool placeholder_secret(const std::string& v);
void require_text(const json::object& r, const char* field, const char* msg);
template <typename T>
void default_to(json::object& r, const char* key, T v) {
    if (!jfind(r, key)) r[key] = v;
}
// Takes each camelCase key under its snake_case name; a snake_case key already given wins.
void snake_keys(json::object& r, std::initializer_list<std::pair<const char*, const char*>> names);
void one_of(const json::object& r, const char* key, std::initializer_list<const char*> values);
json::array capability_names(const json::object& m);

const std::vector<ResourceKind>& kinds();
json::object present_model(App& app, const json::object& r, std::int64_t id, bool full);
json::object present_task_type(App& app, const json::object& r, std::int64_t id, bool full);

using Records = std::vector<std::pair<std::int64_t, json::object>>;
// The parsed records of a kind, cached until the kind changes (see records.cpp).
std::shared_ptr<const Records> shared_records(Db& db, const std::string& kind);
// Whether users see a model: active and public.
bool visible_to_users(const json::object& m);
// Validates a record as a create would (refuses with ApiError).
void kind_check_create(const ResourceKind& kind, json::object& record);
// Models in display order.
std::vector<std::pair<std::int64_t, json::object>> sorted_models(App& app);

// Seeds: the built-in task types ([id, task_id, name, primary model type] rows), the seed models
// (answers created and skipped counts) and the plan seeds' counts.
extern const char* const kSeedTaskTypes;
std::pair<int, int> seed_models(App& app, bool force);
json::object plan_seed_counts(App& app, bool force);

}  // namespace cloud
