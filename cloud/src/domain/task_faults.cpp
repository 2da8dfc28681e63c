// Test faults of submits and tasks: prompt markers and the control layer's settings.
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

// Leaves by exception in all three cases: "list" gives a 422 whose detail is an array with loc and
// msg, "object" a 400 whose detail is an object with a code, and any other kind, "text" included,
// a 400 through refuse.
void simulated_refusal(const std::string& kind) {
    if (kind == "list")
        throw ApiError{422,
                       json::object{{"detail", json::array{json::object{{"loc", json::array{"body", "prompt"}},
                                                                         {"msg", "模拟校验失败：提示词不符合要求"}}}}},
                       {}};
    if (kind == "object")
        throw ApiError{400, json::object{{"detail", json::object{{"code", "SIMULATED_REFUSAL"}, {"message", "模拟拒绝"}}}},
                       {}};
    refuse(400, "模拟拒绝：服务暂不接受该任务");
}

TaskFaults parse_faults(const std::string& text) {
    TaskFaults f;
    // The number is at most seven digits, so the later stoi cannot overflow; with eight digits the
    // whole marker fails to match and is ignored.
    static const std::regex re(R"(\[\[fault:([a-z0-9-]+)(?::(\d{1,7}))?\]\])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1];
        // "[[fault:delay:1500]]" sets delay_ms to 1500, while "[[fault:fail:20]]" records the name
        // "fail" and drops the number. Of several delays the last one wins.
        if (name == "delay" && (*it)[2].matched) f.delay_ms = std::stoi((*it)[2]);
        else f.names.insert(name);
    }
    return f;
}

// Refusal and failure faults set through the control layer apply to the next submits.
void apply_control_faults(App& app, Prepared& p, bool& drop) {
    std::string refusal;
    {
        std::lock_guard g(app.faults.mutex);
        if (!app.faults.submit_refusal.empty() && app.faults.take(app.faults.submit_refusal_count)) {
            refusal = app.faults.submit_refusal;
            if (app.faults.submit_refusal_count == 0) app.faults.submit_refusal.clear();
        }
        if (app.faults.take(app.faults.fail_count)) p.faults.names.insert("fail");
        if (app.faults.take(app.faults.drop_after_create)) drop = true;
    }
    // Prompt markers override the kind set by the control layer, and the later kind wins: with
    // refuse-text and refuse-object both present, the refusal is "object".
    for (const char* kind : {"text", "list", "object"})
        if (p.faults.has(std::string("refuse-") + kind)) refusal = kind;
    if (!refusal.empty()) simulated_refusal(refusal);
    if (p.faults.has("drop")) drop = true;
}
}  // namespace cloud
