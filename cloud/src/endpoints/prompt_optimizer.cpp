// Prompt optimisation: a charged rewrite of the seller's prompt.

#include "service/app.hpp"
#include "service/route_groups.hpp"
#include "domain/points.hpp"
#include "domain/resources.hpp"

namespace cloud {

// The seller's own text is what follows the last user marker of the instruction; a style
// guide in "[风格指引：…]" is woven into the rewrite. Without a marker the whole prompt is
// the seller's text.
static std::string rewrite_prompt(const std::string& prompt, bool english) {
    std::string user = prompt;
    for (const std::string marker : {"用户原始提示词：", "用户提示词："}) {
        auto at = prompt.rfind(marker);
        if (at != std::string::npos) {
            user = trim(prompt.substr(at + marker.size()));
            break;
        }
    }
    std::string guide;
    const std::string open = "[风格指引：";
    if (auto at = prompt.find(open); at != std::string::npos) {
        auto end = prompt.find(']', at);
        if (end != std::string::npos) guide = trim(prompt.substr(at + open.size(), end - at - open.size()));
    }
    if (!guide.empty()) return english ? user + ", " + guide + ", high detail, premium commercial look" : user + "，" + guide + "，细节清晰，质感高级";
    return english ? user + ", professional e-commerce product photography, soft studio lighting, clean composition, high detail"
                   : user + "，专业电商产品摄影，柔和棚拍光线，构图简洁，细节清晰，质感高级";
}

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
        std::string optimized = rewrite_prompt(prompt, lower(jstr(body, "output_language")) == "en");
        return json_response(json::object{{"success", true}, {"optimized_prompt", optimized}, {"points_consumed", cost}});
    });
}

static const RouteGroup routes("prompt-optimizer", register_prompt_optimizer);

}  // namespace cloud
