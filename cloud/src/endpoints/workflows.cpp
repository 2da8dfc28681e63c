// Workflows made from templates, run node by node.

#include "service/app.hpp"
#include "service/route_groups.hpp"
#include "domain/resources.hpp"

namespace cloud {

namespace {

// Copies a template into a workflow and steps it through its nodes, one at a time in array order;
// the edges are stored but do not affect the sequence. Starting sets the first PENDING node to
// RUNNING, and each completion marks the named node SUCCESS and starts the next PENDING one, until
// none is left and the workflow is COMPLETED. Both steps edit the record's JSON inside a callback
// given to change_record. The lookup here returns a reference into that JSON, takes the first node
// with a matching id and refuses with 404 if there is none.
json::object& node_of(json::object& flow, const std::string& node_id) {
    for (auto& n : flow["nodes"].as_array())
        if (jstr(n, "id") == node_id) return n.as_object();
    refuse(404, "节点不存在");
}

}  // namespace

static void register_workflows(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    auto& flows = resource_kind("workflows");
    r.add(V::post, b + "/workflows/from-template/{templateId}", Access::User, [&app, &flows](Request& q) {
        auto tpl = get_record(*app.db, "workflow_templates", q.param_id("templateId"));
        if (!tpl) refuse(404, "模板不存在");
        // Applies the template kind's own read rule, since copying a template reveals its
        // contents.
        resource_kind("workflow_templates").read_guard(q, *tpl);
        json::array nodes;
        if (auto* n = jfind(*tpl, "nodes"); n && n->is_array())
            for (auto& node : n->get_array()) {
                // A node that is not an object becomes an empty one, so the number of nodes is
                // kept. Any status saved in the template is overwritten, so the copy starts from
                // PENDING.
                json::object copy = node.is_object() ? node.get_object() : json::object{};
                copy["status"] = "PENDING";
                nodes.push_back(copy);
            }
        json::object rec{{"name", jstr(q.json(), "name", "新工作流")}, {"templateId", q.param_id("templateId")}, {"nodes", nodes},
                         {"edges", jfind(*tpl, "edges") ? *jfind(*tpl, "edges") : json::value(json::array())}};
        flows.normalise(rec, true);
        flows.on_create(q, rec);
        auto id = create_record(app, flows, rec, std::nullopt, true);
        auto view = *get_record(*app.db, "workflows", id);
        view["id"] = id;
        // The number is built from the id, which exists only once the record is created, hence the
        // second write: id 12 gives "WF-12".
        view["taskNo"] = "WF-" + std::to_string(id);
        update_record(app, flows, id, json::object{{"taskNo", view["taskNo"]}});
        return json_response(view);
    });
    // Handlers capture this helper by value because it is local to the registration function and
    // they run after that has returned.
    auto flow_action = [&app, &flows](Request& q, auto&& change) { return change_record(app, flows, q, change); };
    r.add(V::post, b + "/workflows/{id}/start", Access::User, [flow_action](Request& q) {
        return flow_action(q, [](json::object& w) {
            auto s = jstr(w, "status");
            if (s != "DRAFT" && s != "PAUSED") refuse(400, "工作流已在运行或已结束");
            w["status"] = "RUNNING";
            w["startedAt"] = iso_time(now_ms());
            auto& nodes = w["nodes"].as_array();
            // With no node to complete, the workflow would stay RUNNING for good, so it finishes
            // at once with progress 100.
            if (nodes.empty()) {
                w["status"] = "COMPLETED";
                w["progress"] = 100;
                return;
            }
            // Stops at the first PENDING node. After a pause, nodes already marked SUCCESS are
            // passed over and the run goes on from there.
            for (auto& n : nodes)
                if (jstr(n, "status") == "PENDING") {
                    n.as_object()["status"] = "RUNNING";
                    n.as_object()["startedAt"] = iso_time(now_ms());
                    w["currentNodeId"] = jstr(n, "id");
                    break;
                }
        });
    });
    r.add(V::post, b + "/workflows/{id}/nodes/{nodeId}/complete", Access::User, [flow_action](Request& q) {
        std::string node_id = q.param("nodeId");
        // Output is optional; a node completed without it stores null.
        json::value output = jfind(q.json(), "outputData") ? *jfind(q.json(), "outputData") : json::value(nullptr);
        return flow_action(q, [&](json::object& w) {
            if (jstr(w, "status") != "RUNNING") refuse(400, "工作流未在运行");
            auto& node = node_of(w, node_id);
            if (jstr(node, "status") != "RUNNING") refuse(400, "该节点未在运行");
            node["status"] = "SUCCESS";
            node["finishedAt"] = iso_time(now_ms());
            node["outputData"] = output;
            auto& nodes = w["nodes"].as_array();
            // Counted after the node above was marked, so it is included. The same pass finds the
            // earliest PENDING node.
            std::size_t done = 0;
            std::string next;
            for (auto& n : nodes) {
                if (jstr(n, "status") == "SUCCESS") ++done;
                else if (next.empty() && jstr(n, "status") == "PENDING") next = jstr(n, "id");
            }
            // Whole-number division rounds down: with three nodes, progress goes 33, 66, 100. The
            // max keeps the divisor above zero.
            w["progress"] = static_cast<std::int64_t>(done * 100 / std::max<std::size_t>(1, nodes.size()));
            // Empty means that no PENDING node with an id was found, which ends the workflow.
            if (next.empty()) {
                w["status"] = "COMPLETED";
                w["finishedAt"] = iso_time(now_ms());
                w["currentNodeId"] = nullptr;
            } else {
                auto& n = node_of(w, next);
                n["status"] = "RUNNING";
                n["startedAt"] = iso_time(now_ms());
                w["currentNodeId"] = next;
            }
        });
    });
    r.add(V::get, b + "/workflows/{id}/status", Access::User, [&app, &flows](Request& q) {
        auto id = q.param_id("id");
        auto rec = get_record(*app.db, "workflows", id);
        if (!rec) refuse(404, "记录不存在");
        flows.read_guard(q, *rec);
        json::array nodes;
        // Gives the page a short row per node; one without a status is shown as PENDING.
        if (auto* n = jfind(*rec, "nodes"); n && n->is_array())
            for (auto& node : n->get_array())
                nodes.push_back(json::object{{"nodeId", jstr(node, "id")}, {"status", jstr(node, "status", "PENDING")},
                                             {"startedAt", jstr(node, "startedAt")}, {"finishedAt", jstr(node, "finishedAt")},
                                             {"errorMessage", jstr(node, "errorMessage")}});
        json::object w = *rec;
        w["id"] = id;
        return json_response(json::object{{"success", true}, {"workflow", w}, {"nodes", nodes}});
    });
    // The predicate ties a record to its owner: administrators pass for any workflow, other users
    // only where ownerId equals their own id.
    add_resource_routes(app, flows, [](const Request& q, const json::object& rec) {
        return q.user->is_admin || jint(rec, "ownerId") == q.user->id;
    });
}

static const RouteGroup routes("workflows", register_workflows);

}  // namespace cloud
