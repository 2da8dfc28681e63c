// Style-inspired detail sets: product facts, one visual language of the style pictures (with the
// person they show when the request declares style pictures) and one brief per screen key.
#include <sstream>

#include "answers/registry.hpp"

namespace cloud {

namespace {

// The text after `label` on its line, or "".
std::string rest_of_line(const std::string& text, const std::string& label) {
    // The label may stand anywhere in the text, not just at the start of a line, and the first
    // occurrence is used.
    auto at = text.find(label);
    if (at == std::string::npos) return "";
    at += label.size();
    // On a last line without a line break, find gives npos; npos - at is still larger than what
    // remains, and substr stops at the end of the text.
    return text.substr(at, text.find('\n', at) - at);
}

// Splits at the ASCII comma only, so a wide comma would stay inside a key. Blank pieces are
// dropped and an empty string gives no keys.
std::vector<std::string> comma_list(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string part;
    while (std::getline(in, part, ','))
        if (auto t = trim(part); !t.empty()) out.push_back(t);
    return out;
}

// The analysis key a "key(analysisKey)：" boundary line gives the screen, else the key.
std::string analysis_key_of(const std::string& text, const std::string& key) {
    // The leading line break ties the match to a line start, so key hero does not match inside
    // subhero(. It also means a boundary line at the very beginning of the text is not found and
    // the key itself is returned. "\nhero(first view)：" gives "first view".
    const std::string open = "\n" + key + "(";
    auto at = text.find(open);
    if (at == std::string::npos) return key;
    at += open.size();
    auto close = text.find(")：", at);
    return close == std::string::npos ? key : text.substr(at, close - at);
}

// Picks the two screens whose text is a casual note instead of a headline; brief_for uses it for
// textStrategy alone.
bool buyer_show(const std::string& key) { return key == "effect1" || key == "effect2"; }

json::object brief_for(const Facts& f, const std::string& key, const std::string& analysis_key, std::size_t i) {
    // Point and scene wrap separately: with five points and three scenes, the fourth screen (i =
    // 3) takes point 3 and scene 0. Neighbouring screens thus differ in both, and the layout
    // alternates with i, which the wording about adjacent pages relies on. Neither list may be
    // empty.
    const std::string& point = f.points[i % f.points.size()];
    const std::string& scene = f.scenes[i % f.scenes.size()];
    return json::object{
        {"goal", analysis_key},
        {"consumerIntent", "想确认" + f.name + "的" + point + "是不是真的适合自己"},
        {"productFactsToUse", arr({point, f.material})},
        {"visualFocus", f.name + "的" + point},
        {"styleApplication", "沿用风格图的明亮侧窗光与" + join(f.colors, "、") + "色调，放在" + scene + "中"},
        {"compositionSuggestion", i % 2 == 0 ? "商品居中占画面六成，上方留标题区，区别于相邻页的侧角构图"
                                             : "三分之四侧角，商品偏左，右侧留白，区别于相邻页的居中构图"},
        {"textStrategy", buyer_show(key) ? "随手说明：日常使用" : "主标题：" + utf8_prefix(point, 6)},
        {"avoid", arr({"不复用相邻页的场景与机位", "不编造参数和认证"})},
    };
}

// Builds the style first, then one brief per listed key, then the product. Style, briefs and
// product read the same Facts, so colours and material agree across the three objects.
std::string inspiration_plan(const AnswerRequest& req) {
    const Facts& f = req.facts;
    json::object style{
        {"scene", f.scenes.front()},
        {"space", "通透明亮的居家空间"},
        {"lighting", "明亮的侧窗自然光，阴影柔和"},
        {"composition", "商品居中偏下，上方留白"},
        {"color", join(f.colors, "、")},
        {"emotion", "松弛、愉悦、有生活感"},
        {"photography", "50mm 生活方式摄影，浅景深"},
        {"props", "亚麻桌布、绿植、陶瓷杯"},
        {"layoutMotifs", "大面积留白与细线分隔"},
        {"cinematicScenario", "周末清晨在" + f.scenes.front() + "里慢慢开始新的一天"},
        {"premiumCues", f.finish + "的细腻质感"},
        {"productIntegrationMethod", "商品被自然使用或放在手边"},
        {"people", json::array()},
    };
    // Style pictures are declared with the "<from>-<to>=风格参考图" line.
    if (contains(req.in.prompt, "=风格参考图")) {
        // Replaces the empty array with an array of one person, so people is an array with or
        // without style pictures.
        style["people"] = json::array{json::object{{"gender", "女"},
                                                   {"age", "25-30岁"},
                                                   {"ethnicityOrRegion", "东亚"},
                                                   {"faceImpression", "温柔干净"},
                                                   {"hairstyle", "低马尾"},
                                                   {"bodyPosture", "侧坐放松"},
                                                   {"outfit", "米白色针织开衫"},
                                                   {"temperament", "松弛知性"},
                                                   {"accessories", "细金耳钉"},
                                                   {"action", "手持商品微笑"},
                                                   {"relationshipToProduct", "日常使用商品"}}};
    }
    json::object directions;
    // Both the key list and the boundary lines are read from the prompt alone. Without the label
    // there are no keys, and the reply carries an empty directions object and a count of 0.
    auto keys = comma_list(rest_of_line(req.in.prompt, "方向key必须全覆盖："));
    // The position in the list drives point, scene and layout, so reordering the keys changes
    // their briefs. A repeated key keeps the later one.
    for (std::size_t i = 0; i < keys.size(); ++i) directions[keys[i]] = brief_for(f, keys[i], analysis_key_of(req.in.prompt, keys[i]), i);
    json::object product = product_facts(f);
    // Overwrites the one-entry specs that product_facts set, so the material has to be listed
    // again beside the height. Values are strings, with the unit kept apart.
    product["specs"] = json::array{json::object{{"name", "材质"}, {"value", f.material}, {"unit", ""}},
                                   json::object{{"name", "高度"}, {"value", "12"}, {"unit", "cm"}}};
    return structured(json::object{{"product", product}, {"styleDNA", style}, {"directions", directions}}, req.facts.name + "灵感详情方案",
                      "已完成商品事实、风格DNA与" + std::to_string(keys.size()) + "个详情页方向的分析。");
}

// Ties the opening to inspiration_plan. The opening shares its first words with the one in
// detail_sets.cpp and parts from it only after 分析师, so shortening it there would make the two
// alike.
const Answer answer{opening("你是电商详情页图片分析师与高级电商视觉策划。"), inspiration_plan};

}  // namespace

}  // namespace cloud
