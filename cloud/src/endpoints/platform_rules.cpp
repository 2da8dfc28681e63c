// Platform size rules: whether a picture meets a platform's main-image or detail-page limits.

#include "service/app.hpp"
#include "service/route_groups.hpp"

namespace cloud {

// The reasons a picture of this size breaks the rule type; a check naming no size judges none.
static json::array size_reasons(const Request& q) {
    json::array reasons;
    std::string ws = q.query_or("width", ""), hs = q.query_or("height", "");
    if (ws.empty() && hs.empty()) return reasons;
    int w = 0, h = 0;
    try {
        w = std::stoi(ws);
        h = std::stoi(hs);
    } catch (...) {
    }
    std::string type = q.query_or("rule_type", "main_image");
    if (w <= 0 || h <= 0) reasons.push_back(json::value("尺寸无效"));
    else if (type == "main_image") {
        if (w < 800 || h < 800) reasons.push_back(json::value("主图尺寸不能小于 800×800"));
    } else if (type == "detail_page") {
        if (w < 480 || w > 1920) reasons.push_back(json::value("详情页宽度需在 480-1920 像素之间"));
    }
    return reasons;
}

static void register_platform_rules(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    r.add(V::get, b + "/platform-rules/validate", Access::User, [&app](Request& q) {
        json::array reasons;
        {
            std::lock_guard g(app.faults.mutex);
            if (app.faults.rule_reasons)
                for (auto& s : *app.faults.rule_reasons) reasons.push_back(json::value(s));
        }
        if (reasons.empty()) reasons = size_reasons(q);
        return json_response(json::object{{"success", true}, {"reasons", reasons}});
    });
}

static const RouteGroup routes("platform-rules", register_platform_rules);

}  // namespace cloud
