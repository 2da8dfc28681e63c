// Model try-on: the model description of a batch and the fusion plan of one try-on.
#include <algorithm>
#include <iterator>
#include <regex>
#include <vector>

#include "answers/registry.hpp"

namespace cloud {

namespace {

std::string batch_model(const AnswerRequest&) {
    return "一位气质自然的年轻亚洲女性模特，黑色中长发，身材匀称，神态从容，适合日常通勤风格的展示。";
}

// The plan has as many scene strategies as the request's count rule asks for (one when it names none).
std::size_t strategy_count(const std::string& text) {
    static const std::regex rule("sceneStrategies 必须严格为 (\\d+) 项");
    std::smatch m;
    if (!std::regex_search(text, m, rule)) return 1;
    return std::clamp<std::size_t>(std::stoul(m[1].str()), 1, 500);
}

// Scene i of a plan: the product's own scenes first, then further places, each place at several
// times of day; past those, numbered camera spots, so no two strategies of a plan share a scene.
std::string scene_of(const Facts& f, std::size_t i) {
    static const std::vector<std::string> more = {"城市街角咖啡店门口", "公园林荫步道", "美术馆白色展厅", "海边木栈道",
                                                  "书店靠窗座位", "屋顶露台", "花市街巷", "老城石板路",
                                                  "商场中庭", "滨江步道", "园林月洞门", "山间民宿庭院"};
    static const char* times[] = {"白天的", "清晨的", "傍晚的", "雨后的"};
    std::vector<std::string> places = f.scenes;
    places.insert(places.end(), more.begin(), more.end());
    std::size_t per_round = places.size() * std::size(times);
    std::string scene = std::string(times[(i / places.size()) % std::size(times)]) + places[i % places.size()];
    if (i >= per_round) scene += "（第 " + std::to_string(i / per_round + 1) + " 个机位）";
    return scene;
}

json::object strategy(const Facts& f, std::size_t i) {
    const std::string n = std::to_string(i + 1);
    return json::object{
        {"sceneRole", "情景 " + n + " 展示"},
        {"creativeMechanism", i % 2 == 0 ? "纪实生活：抓拍日常瞬间" : "品牌叙事：以一次出行串联人物与商品"},
        {"scene", scene_of(f, i) + "，自然光充足"},
        {"action", "模特自然走动并整理衣角，第 " + n + " 个动作瞬间"},
        {"productVisibility", "商品位于画面中心，完整清晰露出"},
        {"camera", i % 2 == 0 ? "中景平视，50mm" : "全身低机位，35mm"},
        {"lighting", "午后柔和侧光"},
        {"distinctFrom", "与其它情景在场景、动作和镜头上不同"},
        {"avoid", "夜景与杂乱背景"},
    };
}

std::string tryon_plan(const AnswerRequest& req) {
    const Facts& f = req.facts;
    json::array strategies;
    for (std::size_t i = 0, n = strategy_count(req.all); i < n; ++i) strategies.push_back(strategy(f, i));
    json::object o{
        {"productFidelity", "保持服饰版型、颜色、图案与面料纹理完全一致"},
        {"productValue", join(f.points, "；")},
        {"modelFeatures", "年轻亚洲模特，气质自然"},
        {"modelSceneFit", "模特与" + (f.scenes.empty() ? std::string("日常") : f.scenes.front()) + "场景协调"},
        {"displayGoal", "展示上身效果与穿着场景"},
        {"fusionScene", f.scenes.empty() ? std::string("日常街景") : f.scenes.front()},
        {"creativeCore", "真实生活感的穿搭展示"},
        {"visualWorld", "明亮自然的都市日常"},
        {"sceneStrategies", std::move(strategies)},
        {"avoidScenes", "昏暗室内、杂乱背景"},
        {"scaleAnchor", "以 170cm 模特身高为比例参照"},
        {"referenceFeatures", "黑色中长发的年轻亚洲女性，神态从容"},
    };
    return structured(o, req.facts.name + "试穿方案", "试穿分析完成。");
}

const Answer batch{{CueField::BusinessScene, "ecommerce_model_tryon_batch_dna"}, batch_model};
const Answer single{{CueField::BusinessScene, "ecommerce_model_tryon"}, tryon_plan};

}  // namespace

}  // namespace cloud
