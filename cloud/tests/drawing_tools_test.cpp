// Prompt rewriting and platform-rule checks the drawing pages call.
#include "support.hpp"

using namespace test;

namespace {

// Only the prompt and the output language vary between calls. The status check is an EXPECT, so a
// refusal prints its body and the test goes on.
std::string optimized(Service& s, const std::string& token, const std::string& prompt, const std::string& lang = "zh") {
    auto r = s.post("/api/v1/prompts/optimize", json::object{{"prompt", prompt}, {"output_language", lang}, {"model", "qwen-vl-plus"}}, token);
    EXPECT_EQ(r.status, 200u) << r.body;
    return str(r.json(), "optimized_prompt");
}

json::array reasons(Service& s, const std::string& token, const std::string& query) {
    auto r = s.get("/api/v1/platform-rules/validate?" + query, token);
    EXPECT_EQ(r.status, 200u) << r.body;
    return r.json().at("reasons").as_array();
}

}  // namespace

TEST(DrawingTools, OptimizeRewritesTheSellersTextAndWeavesInTheStyleGuide) {
    Service s;
    auto token = s.user("draw-tools@example.com");
    auto refined = optimized(s, token, "你是一位专业的 AI 绘图提示词优化专家。\n\n润饰要求：\n润饰强度：中度润饰\n\n用户原始提示词：白色陶瓷杯");
    // rfind with position 0 can match only at index 0, so this is a starts-with check. The
    // full-width comma after the seller's words shows that more text was added behind them.
    EXPECT_EQ(refined.rfind("白色陶瓷杯，", 0), 0u) << refined;
    EXPECT_EQ(refined.find("润饰要求"), std::string::npos) << refined;

    // The style guide stands before the seller's text here, yet the answer must put the seller's
    // text first and drop the bracketed label.
    auto styled = optimized(s, token, "[风格指引：美食摄影风格，暖色调，浅景深]\n\n用户提示词：一碗牛肉面");
    EXPECT_EQ(styled.rfind("一碗牛肉面，美食摄影风格，暖色调，浅景深", 0), 0u) << styled;
    EXPECT_EQ(styled.find("风格指引"), std::string::npos) << styled;

    // English output joins with an ASCII comma and a space.
    EXPECT_EQ(optimized(s, token, "a red sneaker", "en").rfind("a red sneaker, ", 0), 0u);
}

TEST(DrawingTools, PlatformRulesAnswerTheSwitchedReasonsAndJudgeNoSizeWhenNoneIsNamed) {
    Service s;
    auto token = s.user("rules@example.com");
    EXPECT_TRUE(reasons(s, token, "rule_type=detail_page").empty());
    // Both sides are 500, but the answer is one reason for the size, not one per side.
    EXPECT_EQ(reasons(s, token, "width=500&height=500&rule_type=main_image").size(), 1u);
    EXPECT_TRUE(reasons(s, token, "width=1024&height=1024&rule_type=main_image").empty());

    // The same 1024 x 1024 query has just come back with no reasons, so the two expected next can
    // come only from this switch.
    auto set = s.post("/__control/faults", json::object{{"mode", "platform-reasons"}, {"reasons", json::array{"尺寸不足", "背景不是纯白"}}});
    EXPECT_EQ(set.status, 200u) << set.body;
    auto forced = reasons(s, token, "width=1024&height=1024&rule_type=main_image");
    ASSERT_EQ(forced.size(), 2u);
    EXPECT_EQ(forced[0].as_string(), "尺寸不足");

    s.call(http::verb::delete_, "/__control/faults");
    EXPECT_TRUE(reasons(s, token, "width=1024&height=1024&rule_type=main_image").empty());
}

TEST(DrawingTools, TheSeededCatalogueOffersADrawingModelThatOutpaints) {
    Service s;
    auto r = s.get("/api/v1/admin/models?model_type=image", s.admin());
    ASSERT_EQ(r.status, 200u) << r.body;
    // The search includes the JSON quotes, so a longer word that merely contains the name does not
    // match.
    EXPECT_NE(r.body.find("\"outpainting\""), std::string::npos) << r.body.substr(0, 400);
}
