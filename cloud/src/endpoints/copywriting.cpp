// Main-image copywriting: title, subtitle, selling tags and call to action.

#include "service/app.hpp"
#include "service/route_groups.hpp"

namespace cloud {

// Answers a copywriting request with a ready set of texts, built from the request body and fixed
// phrases without touching the database. Title, tags and mood come from the body when given; the
// subtitle and call to action depend on the language.
static void register_copywriting(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    r.add(V::post, b + "/main-image/copywriting", Access::User, [](Request& q) {
        auto& body = q.json();
        std::string name = trim(jstr(body, "product_name"));
        // A name made of blanks is empty after trimming and gets the default too.
        if (name.empty()) name = "好物推荐";
        std::vector<std::string> tags;
        // Keeps the first three non-empty points: "", A, B, C, D gives A, B, C.
        if (auto* sp = jfind(body, "selling_points"); sp && sp->is_array())
            for (auto& v : sp->get_array())
                if (tags.size() < 3 && !as_text(v).empty()) tags.push_back(as_text(v));
        if (tags.empty()) tags = {"品质之选", "限时优惠"};
        json::array tag_list;
        for (auto& t : tags) tag_list.push_back(json::value(t));
        // Only "en" in any letter case selects English; "en-US" does not.
        bool en = lower(jstr(body, "language")) == "en";
        return json_response(json::object{
            {"success", true},
            {"copywriting", json::object{{"mainTitle", name},
                                         {"subTitle", en ? "Quality you can feel" : "品质生活 从这里开始"},
                                         {"sellingTags", tag_list},
                                         {"cta", en ? "Shop now" : "立即抢购"},
                                         {"mood", jstr(body, "mood", "温暖")},
                                         {"position", "top_left"}}}});
    });
}

static const RouteGroup routes("copywriting", register_copywriting);

}  // namespace cloud
