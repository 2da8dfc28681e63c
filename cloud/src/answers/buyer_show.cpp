// Buyer-show pictures: product facts, the look of a real buyer's photo and platform advice.
#include "answers/registry.hpp"

namespace cloud {

namespace {

// All that varies comes from req.facts; the prompt is not read here, so requests with equal facts
// get the same text. f.scenes must not be empty because front() is read twice, and each row of the
// table in facts.cpp keeps that rule.
std::string buyer_show(const AnswerRequest& req) {
    const Facts& f = req.facts;
    json::object o{{"product", product_facts(f)},
                   {"styleDNA", json::object{{"scene", f.scenes.front()},
                                             {"space", "温馨居家"},
                                             {"lighting", "自然窗光"},
                                             {"composition", "随手拍视角"},
                                             {"color", join(f.colors, "、")},
                                             {"emotion", "真实、轻松"},
                                             {"photography", "手机拍摄质感"},
                                             {"peopleInteraction", "手持或使用中的自然姿态"}}},
                   {"platformAdvice", json::object{{"platform", "淘宝"},
                                                   {"shootingStyle", "真实买家视角"},
                                                   {"composition", "主体占画面一半"},
                                                   {"suggestedScene", f.scenes.front()},
                                                   {"realismLevel", "高"},
                                                   {"interactionStyle", "日常使用"}}}};
    // structured puts the marker and the object last, so the title and lead stay plain text above
    // them.
    return structured(o, req.facts.name + "买家秀方案", "买家秀分析完成。");
}

// This object ties the opening to buyer_show; nothing else in the file refers to the function.
const Answer answer{opening("你是电商买家秀图片分析师"), buyer_show};

}  // namespace

}  // namespace cloud
