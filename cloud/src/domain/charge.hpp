#pragma once
// The price rule of a task: the same steps as the client's estimate, so that the price shown
// before a click is what the click charges. The plain functions read only the tables they are
// given, so a test can run the rule on a table of cases without a store.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/util.hpp"

namespace cloud {

class App;

struct ChargeInput {
    std::string task_type;  // billed type: the run's own, or a variant the run may be billed as
    std::optional<std::int64_t> model_id;
    int width = 0, height = 0;
    std::string resolution;
    int count = 1;
    double duration = 1;
};

// A model's kind as callers name it ("drawing", "language", ...).
std::string caller_kind_model_type(const json::object& m);

// Look-ups answer the tables' own records (nullptr when there is none): pricing copies nothing.
struct ChargeModels {
    std::vector<json::object> all;  // with "id", in display order
    const json::object* by_id(std::int64_t id) const {
        for (auto& m : all)
            if (jint(m, "id") == id) return &m;
        return nullptr;
    }
    const json::object* default_of(const std::string& kind) const {
        for (auto& m : all)
            if (caller_kind_model_type(m) == kind && jbool(m, "is_default")) return &m;
        return nullptr;
    }
    const json::object* first_of(const std::string& kind) const {
        for (auto& m : all)
            if (caller_kind_model_type(m) == kind) return &m;
        return nullptr;
    }
    const json::object* default_or_first(const std::string& kind) const {
        auto* m = default_of(kind);
        return m ? m : first_of(kind);
    }
};

// The points of one task type `t` on one model (task-type records with their "id"s as `cfgs`).
std::int64_t estimated_points(const std::vector<json::object>& cfgs, const ChargeModels& models, double llm_per_call,
                              const std::string& t, std::optional<std::int64_t> model_id, const ChargeInput& in);
// The charge of a submit: the billed type's own model (or its default) and its language surcharge.
// Throws ApiError when the billed type has no price rule.
std::int64_t compute_charge(const std::vector<json::object>& cfgs, const ChargeModels& models, double llm_per_call,
                            const ChargeInput& in);
// The same on the store's current task types, models and billing rules.
std::int64_t compute_charge(App& app, const ChargeInput& in);

}  // namespace cloud
