// The main-image page: product facts and the visual strategy its size and style choices start from.
#include "answers/registry.hpp"

namespace cloud {

namespace {

std::string product_and_strategy(const AnswerRequest& req) {
    return structured(json::object{{"product", product_facts(req.facts)}, {"visualStrategy", visual_strategy(req.facts)}},
                      req.facts.name + "主图方案", "商品分析如下。");
}

const Answer answer{opening("你是资深电商视觉策划与商品分析师"), product_and_strategy};

}  // namespace

}  // namespace cloud
