// Automation runs: records of the caller's own runs and their steps.
#include <set>

#include "service/app.hpp"
#include "service/route_groups.hpp"
#include "domain/resources.hpp"

namespace cloud {

// Registers routes that move stored automation runs and their steps between statuses, on top of
// the general resource routes. Each handler checks its request, then passes run_action a small
// function that edits the run's JSON; run_action hands it to change_record together with the
// request. A run starts from PENDING and can be cancelled while PENDING or RUNNING. Step updates
// leave the run's own status untouched.
static void register_automation(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    auto& runs = resource_kind("automation_runs");
    // Handlers copy this local lambda because they outlive the registration call. The app and
    // resource kind it refers to must last as long as the router.
    auto run_action = [&app, &runs](Request& q, auto&& change) { return change_record(app, runs, q, change); };
    r.add(V::post, b + "/automation/runs/{id}/start", Access::User, [run_action](Request& q) {
        return run_action(q, [](json::object& run) {
            if (jstr(run, "status") != "PENDING") refuse(400, "只有待运行的任务可以启动");
            run["status"] = "RUNNING";
            auto& steps = run["steps"].as_array();
            // A run without steps may start; otherwise the first step alone becomes RUNNING.
            if (!steps.empty()) steps[0].as_object()["status"] = "RUNNING";
        });
    });
    r.add(V::post, b + "/automation/runs/{id}/cancel", Access::User, [run_action](Request& q) {
        return run_action(q, [](json::object& run) {
            auto s = jstr(run, "status");
            if (s != "PENDING" && s != "RUNNING") refuse(400, "运行已结束，无法取消");
            run["status"] = "CANCELLED";
            // Finished steps keep their result: SUCCESS, RUNNING, PENDING becomes SUCCESS,
            // CANCELLED, CANCELLED.
            for (auto& st : run["steps"].as_array())
                if (jstr(st, "status") == "PENDING" || jstr(st, "status") == "RUNNING") st.as_object()["status"] = "CANCELLED";
        });
    });
    r.add(V::post, b + "/automation/runs/{id}/steps", Access::User, [run_action](Request& q) {
        // Both spellings are accepted, and the name falls back to the key.
        std::string key = jstr(q.json(), "stepKey", jstr(q.json(), "step_key"));
        std::string name = jstr(q.json(), "stepName", jstr(q.json(), "step_name", key));
        if (key.empty()) refuse_field("stepKey", "缺少步骤标识");
        return run_action(q, [&](json::object& run) {
            run["steps"].as_array().push_back(json::object{{"stepKey", key}, {"stepName", name}, {"status", "PENDING"}});
        });
    });
    r.add(V::put, b + "/automation/runs/{id}/steps/{stepId}", Access::User, [run_action](Request& q) {
        std::string status = jstr(q.json(), "status");
        std::string step = q.param("stepId");
        return run_action(q, [&](json::object& run) {
            bool found = false;
            auto& steps = run["steps"].as_array();
            // A step matches by key or zero-based position, so "0" finds the first. There is no
            // break: steps sharing a key all change.
            for (std::size_t i = 0; i < steps.size(); ++i)
                if (jstr(steps[i], "stepKey") == step || std::to_string(i) == step) {
                    // An empty status changes nothing but still counts as found.
                    if (!status.empty()) {
                        static const std::set<std::string> ok = {"PENDING", "RUNNING", "SUCCESS", "FAILED", "CANCELLED", "SKIPPED"};
                        if (!ok.count(status)) refuse_field("status", "无效的状态");
                        steps[i].as_object()["status"] = status;
                    }
                    found = true;
                }
            if (!found) refuse(404, "步骤不存在");
        });
    });
    add_resource_routes(app, runs, own_or_system);
}

// Being static, this name stays private to the file.
static const RouteGroup routes("automation", register_automation);

}  // namespace cloud
