// Prompt optimisation: a charged rewrite of the seller's prompt.

#include "service/app.hpp"
#include "service/route_groups.hpp"
#include "domain/points.hpp"
#include "domain/resources.hpp"

namespace cloud {

static void register_prompt_optimizer(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    r.add(V::post, b + "/prompts/optimize", Access::User, [&app](Request& q) {
        auto& body = q.json();
        std::string prompt = trim(jstr(body, "prompt"));
        if (prompt.empty()) refuse_field("prompt", "提示词不能为空");
        ChargeInput ci;
        ci.task_type = "creative";
        if (auto m = find_model_by_name(app, jstr(body, "model"))) ci.model_id = jint(*m, "id");
        auto cost = compute_charge(app, ci);
        if (cost > 0) {
            Tx tx(*app.db);
            auto c = charge_points(*app.db, q.user->id, cost, std::nullopt, "creative", jstr(body, "model"), "");
            if (!c) refuse(400, "积分不足：本次需要 " + std::to_string(cost) + " 珀币");
            tx.commit();
        }
        bool english = lower(jstr(body, "output_language")) == "en";
        std::string optimized = english
            ? prompt + ", professional e-commerce product photography, soft studio lighting, clean composition, high detail"
            : prompt + "，专业电商产品摄影，柔和棚拍光线，构图简洁，细节清晰，质感高级";
        return json_response(json::object{{"success", true}, {"optimized_prompt", optimized}, {"points_consumed", cost}});
    });
}

static const RouteGroup routes("prompt-optimizer", register_prompt_optimizer);

}  // namespace cloud
