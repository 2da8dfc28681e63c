// Client updates: no installer has been published to this stand-in.

#include "service/app.hpp"
#include "service/route_groups.hpp"

namespace cloud {

static void register_updates(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    r.add(V::get, b + "/ambercove/update/info", Access::User, [](Request&) {
        return json_response(json::object{{"success", true}, {"current_version", "0.1.0"}});
    });
    r.add(V::get, b + "/ambercove/update/check", Access::User, [](Request&) {
        return json_response(json::object{{"success", true}, {"version", "0.1.0"}, {"date", iso_date(now_ms())},
                                          {"body", "当前已是最新版本"}, {"download_url", ""}, {"history", json::array()}});
    });
    r.add(V::get, b + "/ambercove/update/files", Access::Admin, [](Request&) {
        return json_response(json::object{{"success", true}, {"files", json::array()}});
    });
    r.add(V::post, b + "/ambercove/update/config/clear", Access::Admin, [](Request&) { return ok_response("更新配置已清除"); });
}

static const RouteGroup routes("updates", register_updates);

}  // namespace cloud
