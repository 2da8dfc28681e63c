// The generic routes of a configuration kind: list, read, create, update, delete.
#include "domain/resources.hpp"
#include "domain/resources_internal.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "service/app.hpp"
#include "domain/model_sizes.hpp"
#include "domain/points.hpp"
#include "service/route_groups.hpp"

namespace cloud {

// ---- routes ----

static json::object present(App& app, const ResourceKind& k, const json::object& r, std::int64_t id, bool full) {
    // `full` is true for reading one record and false for lists and for the answers to writes.
    return k.present(app, r, id, full);
}

// Reads the record back, so the answer shows what was stored and not what was sent.
static json::object item_answer(App& app, const ResourceKind& k, std::int64_t id) {
    auto r = get_record(*app.db, k.name, id);
    if (!r) refuse(404, "记录不存在");
    auto view = present(app, k, *r, id, false);
    json::object out{{"success", true}, {"id", id}};
    out[k.item_key.empty() ? "item" : k.item_key] = view;
    // The view also goes out as "item" when the kind has its own key: with the key "preset" both
    // "preset" and "item" carry it.
    if (k.item_key != "item") out["item"] = view;
    return out;
}

using Filter = RecordFilter;

// Handlers keep references to `app` and `k`, so both must outlive the router; the filter is
// copied. It applies to the list alone: reading or changing a record by id depends on read_guard
// and write_guard. An empty filter lists everything.
void add_resource_routes(App& app, const ResourceKind& k, Filter filter, bool list_route) {
    using V = http::verb;
    auto& r = app.router;
    if (list_route)
        r.add(V::get, k.base, k.access, [&app, &k, filter](Request& q) {
            json::array items;
            for (auto& [id, rec] : list_records(*app.db, k.name))
                if (!filter || filter(q, rec)) items.push_back(present(app, k, rec, id, false));
            // Such kinds answer with the plain array, without success, total or list key.
            if (k.bare_list) return json_response(items);
            json::object out{{"success", true}, {"total", items.size()}};
            out[k.list_key] = items;
            return json_response(out);
        });
    r.add(V::get, k.base + "/{id}", k.access, [&app, &k](Request& q) {
        auto id = q.param_id("id");
        auto rec = get_record(*app.db, k.name, id);
        if (!rec) refuse(404, "记录不存在");
        if (k.read_guard) k.read_guard(q, *rec);
        auto view = present(app, k, *rec, id, true);
        // The fields appear at the top level and again under "data". Both keys are set after the
        // copy, so they win over record fields of the same names.
        json::object out = view;
        out["success"] = true;
        out["data"] = view;
        return json_response(out);
    });
    r.add(V::post, k.base, k.access, [&app, &k](Request& q) {
        auto& body = q.json();
        if (!body.is_object()) refuse(400, "请求体必须是 JSON 对象");
        json::object record = body.get_object();
        std::int64_t id;
        if (k.on_create) {
            // Checked as the caller sent it, before on_create can change the record.
            kind_check_create(k, record);
            k.on_create(q, record);
            id = create_record(app, k, std::move(record), std::nullopt, true);
        } else {
            id = create_record(app, k, std::move(record));
        }
        return json_response(item_answer(app, k, id));
    });
    auto update = [&app, &k](Request& q) {
        auto id = q.param_id("id");
        auto& body = q.json();
        if (!body.is_object()) refuse(400, "请求体必须是 JSON 对象");
        // The guard needs the stored record, so it is loaded first. Kinds without a guard go
        // straight to update_record.
        if (k.write_guard) {
            auto rec = get_record(*app.db, k.name, id);
            if (!rec) refuse(404, "记录不存在");
            k.write_guard(q, *rec);
        }
        update_record(app, k, id, body.get_object());
        return json_response(item_answer(app, k, id));
    };
    r.add(k.update_verb, k.base + "/{id}", k.access, update);
    r.add(V::delete_, k.base + "/{id}", k.access, [&app, &k](Request& q) {
        auto id = q.param_id("id");
        if (k.write_guard) {
            auto rec = get_record(*app.db, k.name, id);
            if (!rec) refuse(404, "记录不存在");
            k.write_guard(q, *rec);
        }
        // Also answers for kinds without a guard, and for a record that vanished after the guard
        // read it.
        if (!delete_record(*app.db, k.name, id)) refuse(404, "记录不存在");
        return ok_response("已删除");
    });
}
}  // namespace cloud
