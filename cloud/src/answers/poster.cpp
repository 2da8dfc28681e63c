// Poster sets: product facts, a style DNA (with the person of the style pictures when the request
// declares some) and one brief per direction, each drawn from the direction's own boundary line.
#include <sstream>

#include "answers/registry.hpp"

namespace cloud {

namespace {

// One parsed request line, held as copies that do not depend on the stream they were read from.
// key names the member in directions, and boundary is the text task_of draws the goal from.
struct DirectionLine {
    std::string key, analysis_key, boundary;
};

// "key(analysis)：boundary" lines of the request, in order.
std::vector<DirectionLine> direction_lines(const std::string& text) {
    std::vector<DirectionLine> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto open = line.find('(');
        auto close = line.find(")：");
        // Needs a bracket pair in the right order with something before it; open == 0 would mean
        // an empty key.
        if (open == std::string::npos || close == std::string::npos || close < open || open == 0) continue;
        std::string key = line.substr(0, open);
        // Keys are lower-case ASCII, digits and underscores, which drops prose that merely has
        // brackets and a colon, such as "说明(可选)：". A line with a space or bullet before the key is
        // dropped as well.
        if (key.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789") != std::string::npos) continue;
        // ")：" is 1 + 3 bytes, hence close + 4. In "hero(main)：text" open is 4 and close is 9, so
        // the middle part is 4 bytes from 5 and the boundary starts at 13.
        out.push_back({key, line.substr(open + 1, close - open - 1), trim(line.substr(close + 4))});
    }
    return out;
}

// The clause of the boundary that names the direction's task ("承担唯一…任务").
std::string task_of(const DirectionLine& d) {
    auto colon = d.boundary.find("：");
    // With no colon the position is npos and the whole boundary is taken. "承担唯一首图任务：突出商品" gives
    // "承担唯一首图任务", and dropping the prefix leaves "首图任务".
    std::string head = d.boundary.substr(0, colon);
    if (starts_with(head, "承担唯一")) head = head.substr(std::string("承担唯一").size());
    // An empty boundary, or one holding nothing but the prefix, falls back to the key so that goal
    // is not blank.
    return head.empty() ? d.key : utf8_prefix(head, 20);
}

// The index decides all variation between directions apart from the task: point and scene wrap
// over their lists, the layout alternates, and the first direction alone gets the larger product
// share.
json::object brief_for(const Facts& f, const DirectionLine& d, std::size_t index) {
    const std::string task = task_of(d);
    const std::string& point = f.points[index % f.points.size()];
    const std::string& scene = f.scenes[index % f.scenes.size()];
    return json::object{
        {"goal", task},
        {"consumerIntent", "看到" + f.name + "的" + point + "，确认值得购买"},
        {"productFactsToUse", arr({f.name, point, f.material, f.finish})},
        {"visualFocus", f.name + "的" + point},
        {"styleApplication", "沿用整套统一的" + join(f.colors, "、") + "色调与柔和侧光"},
        {"compositionSuggestion", index % 2 == 0 ? "商品居中偏下，上方留出标题区" : "三分之四侧角，商品偏左，右侧留白"},
        {"lightingStrategy", "主光45度侧光，轮廓光勾勒边缘"},
        {"colorStrategy", join(f.colors, "、") + "为主色，低饱和中性色衬底"},
        {"backgroundStrategy", scene + "的简洁环境"},
        {"layoutStrategy", "一句短标题加一行副标题，文字避开商品"},
        {"textStrategy", utf8_prefix(point, 6)},
        {"productPreservation", "保持商品外观、颜色、材质和Logo不变"},
        {"productScale", index == 0 ? "55%-65%" : "40%-55%"},
        {"categoryStrategy", f.category + "类目的清晰可信表现"},
        {"marketingPsychology", "用" + point + "建立购买理由"},
        {"avoid", arr({"杂乱背景", "夸大宣传"})},
    };
}

// The style is shared by the whole set and the briefs are drawn from the prompt's own lines, so no
// separate key list is needed. A prompt without such lines still gets product and style, with an
// empty directions object.
std::string poster_plan(const AnswerRequest& req) {
    const Facts& f = req.facts;
    json::object style{
        {"scene", f.scenes.front()},
        {"space", "通透的居家空间"},
        {"lighting", "柔和的自然侧光"},
        {"composition", "商品居中，上方留白"},
        {"color", join(f.colors, "、")},
        {"emotion", "安心、愉悦"},
        {"photography", "85mm 商业摄影，浅景深"},
        {"props", "木质托盘、绿植"},
        {"layoutMotifs", "大色块与细线分隔"},
        {"cinematicScenario", "清晨的" + f.scenes.front()},
        {"premiumCues", f.finish + "的细腻质感"},
        {"productIntegrationMethod", "商品被自然使用或放置在场景中"},
        {"people", json::array()},
    };
    // The request declares style pictures with the "=风格/人物/场景图" line.
    if (contains(req.in.prompt, "=风格/人物/场景图")) {
        // people turns from an empty array into an array of one, so its type is the same in both
        // cases.
        style["people"] = json::array{json::object{{"gender", "女"},
                                                   {"age", "25-30岁"},
                                                   {"ethnicityOrRegion", "东亚"},
                                                   {"hairstyle", "低马尾"},
                                                   {"outfit", "米白色针织开衫"},
                                                   {"action", "手持商品微笑"}}};
    }
    json::object directions;
    auto lines = direction_lines(req.in.prompt);
    // i counts accepted lines, not lines of the prompt, so prose between directions does not shift
    // points or layouts. A key that occurs twice keeps its later brief.
    for (std::size_t i = 0; i < lines.size(); ++i) directions[lines[i].key] = brief_for(f, lines[i], i);
    return structured(json::object{{"product", product_facts(f)}, {"styleDNA", style}, {"directions", directions}},
                      req.facts.name + "海报方案", "主图海报创意分析完成。");
}

// Ties the opening to poster_plan, which has no other reference in this file.
const Answer answer{opening("你是电商主图与商业海报图片分析师"), poster_plan};

}  // namespace

}  // namespace cloud
