// Style presets: categories, system presets for everyone, own presets editable.

#include "service/app.hpp"
#include "service/route_groups.hpp"
#include "domain/resources.hpp"

namespace cloud {

static void register_presets(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    r.add(V::get, b + "/presets/categories", Access::User, [](Request&) {
        json::array cats;
        // Ids follow the position in the list, from 1 for "apparel" to 9 for "other". Inserting a
        // category before the end would renumber those after it.
        int id = 1;
        for (auto [name, code] : {std::pair{"服装鞋包", "apparel"}, {"美妆个护", "beauty"}, {"家居家装", "home"},
                                  {"数码家电", "digital"}, {"食品生鲜", "food"}, {"母婴玩具", "baby"},
                                  {"运动户外", "sports"}, {"珠宝配饰", "jewelry"}, {"其他", "other"}})
            cats.push_back(json::object{{"id", id++}, {"name", name}, {"code", code}});
        return json_response(json::object{{"success", true}, {"categories", cats}});
    });

    // Kept as a reference because add_resource_routes captures the kind by reference in its
    // handlers.
    auto& presets = resource_kind("presets");
    r.add(V::get, b + "/presets/list", Access::User, [&app](Request& q) {
        json::array items;
        for (auto& [id, p] : list_records(*app.db, "presets"))
            if (own_or_system(q, p)) {
                // Works on a copy, as the id is held beside the record and not taken from it.
                json::object v = p;
                v["id"] = id;
                items.push_back(v);
            }
        return json_response(json::object{{"success", true}, {"presets", items}});
    });
    // Passes the same filter as the list above, so the generic listing shows a caller the same
    // presets.
    add_resource_routes(app, presets, own_or_system);
}

static const RouteGroup routes("presets", register_presets);

}  // namespace cloud
