// Model try-on: the model description of a batch and the fusion plan of one try-on.
#include "answers/registry.hpp"

namespace cloud {

namespace {

std::string batch_model(const AnswerRequest&) {
    return "一位气质自然的年轻亚洲女性模特，黑色中长发，身材匀称，神态从容，适合日常通勤风格的展示。";
}

std::string tryon_plan(const AnswerRequest& req) {
    const Facts& f = req.facts;
    json::object o{
        {"productFidelity", "保持服饰版型、颜色、图案与面料纹理完全一致"},
        {"productValue", join(f.points, "；")},
        {"modelFeatures", "年轻亚洲模特，气质自然"},
        {"modelSceneFit", "模特与" + f.scenes.front() + "场景协调"},
        {"displayGoal", "展示上身效果与穿着场景"},
        {"fusionScene", f.scenes.front()},
        {"creativeCore", "真实生活感的穿搭展示"},
        {"visualWorld", "明亮自然的都市日常"},
        {"sceneStrategies", json::array{json::object{{"scene", f.scenes[0]}, {"reason", "贴近日常"}},
                                        json::object{{"scene", f.scenes[1]}, {"reason", "突出休闲感"}}}},
        {"avoidScenes", arr({"昏暗室内", "杂乱背景"})},
        {"scaleAnchor", "以模特身高为比例参照"},
        {"referenceFeatures", "参考图的光线与构图"},
    };
    return structured(o, "试穿分析完成。");
}

const Answer batch{{CueField::BusinessScene, "ecommerce_model_tryon_batch_dna"}, batch_model};
const Answer single{{CueField::BusinessScene, "ecommerce_model_tryon"}, tryon_plan};

}  // namespace

}  // namespace cloud
