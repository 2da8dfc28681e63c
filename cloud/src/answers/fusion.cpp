// Product-and-background fusion: the product record, a fusion plan, the style of the background
// photos (none without them) and the twelve fusion parameters, each one of the values the
// request enumerates.
#include "answers/registry.hpp"

#include <vector>

namespace cloud {

namespace {

std::vector<std::string> pieces(const std::string& text, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (auto at = text.find(sep); at != std::string::npos; at = text.find(sep, from)) {
        out.push_back(text.substr(from, at - from));
        from = at + sep.size();
    }
    out.push_back(text.substr(from));
    return out;
}

// "…枚举：preservation=a/b/c；angle=d/e" -> {{"preservation", {a,b,c}}, {"angle", {d,e}}}.
std::vector<std::pair<std::string, std::vector<std::string>>> enumeration_of(const std::string& text) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    const std::string cue = "枚举：";
    auto at = text.rfind(cue);
    if (at == std::string::npos) return out;
    std::string rest = text.substr(at + cue.size());
    auto line_end = rest.find('\n');
    if (line_end != std::string::npos) rest = rest.substr(0, line_end);
    for (const std::string& item : pieces(rest, "；")) {
        auto eq = item.find('=');
        if (eq == std::string::npos) continue;
        std::vector<std::string> values;
        for (const std::string& v : pieces(item.substr(eq + 1), "/"))
            if (!trim(v).empty()) values.push_back(trim(v));
        if (!values.empty()) out.emplace_back(trim(item.substr(0, eq)), values);
    }
    return out;
}

std::string fusion(const AnswerRequest& req) {
    const Facts& f = req.facts;
    // The request says "无背景图" when only product photos were sent.
    bool backgrounds = !contains(req.in.prompt, "无背景图");
    json::object product{{"productName", f.name},
                         {"category", f.category},
                         {"targetAudience", f.audience},
                         {"sellingPoints", arr(f.points)},
                         {"materials", arr({f.material})},
                         {"surfaceFinish", f.finish},
                         {"reflectivity", "中等反光"},
                         {"edgeSharpness", "边缘清晰利落"},
                         {"brandTone", "简约品质"},
                         {"weight", "轻便"},
                         {"scale", "中等尺寸，单手可持"},
                         {"scenes", arr(f.scenes)},
                         {"colorScheme", join(f.colors, "、")}};
    json::object plan{{"recommendMode", backgrounds ? "reuse" : "pure_ai"},
                      {"reasons", backgrounds ? "背景图空间完整、光线统一，直接复用背景植入商品最真实"
                                              : "未提供背景图，按商品特点自动规划场景"}};
    json::object style;
    if (backgrounds)
        style = json::object{{"scene", f.scenes.front()},   {"space", "开阔明亮的室内空间"}, {"lighting", "左侧窗光柔和漫射"},
                             {"composition", "三分法中景"}, {"color", join(f.colors, "、")},  {"emotion", "温馨放松"},
                             {"photography", "商业静物摄影"}, {"props", "绿植与木质托盘"},      {"atmosphere", "自然生活感"}};
    // The last option of each parameter, so a prefilled selector visibly differs from the mode defaults.
    json::object controls;
    for (auto& [key, values] : enumeration_of(req.system)) controls[key] = values.back();
    return structured(json::object{{"product", product}, {"fusionPlan", plan}, {"styleDNA", style}, {"fusionControls", controls}},
                      req.facts.name + "融合方案", "商品融合分析完成。");
}

const Answer answer{opening("你是电商商品图片分析专家。"), fusion};

}  // namespace

}  // namespace cloud
