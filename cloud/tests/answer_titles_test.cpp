// The first line of a structured analysis answer is a title a page can name a set by: the product
// and what was planned, not a status sentence.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "results/results.hpp"
#include "service/util.hpp"

namespace json = boost::json;

TEST(AnswerTitles, StructuredAnswersOpenWithTheProductAndThePlan) {
    struct Case {
        const char* family;
        std::string system, prompt;
        json::object params;
        std::string plan;  // the title names this after the product
        bool names_product = true;  // the structured object carries the product's name
    };
    const json::object merged{{"mode", "reference_image_video"}, {"params", json::object{{"analysisKind", "image_to_video_merged_analysis"}}}};
    const Case cases[] = {
        {"fusion", "你是电商商品图片分析专家。\n枚举：angle=正面/侧面", "分析商品与背景", {}, "融合方案"},
        {"try-on", "", "分析模特与服饰", {{"business_scene", "ecommerce_model_tryon"}}, "试穿方案", false},
        {"buyer show", "你是电商买家秀图片分析师。", "分析", {}, "买家秀方案"},
        {"super detail", "你是电商详情页图片分析师、品牌视觉策略师和高级电商视觉策划。", "方向key必须全覆盖：kv,scene", {}, "详情页方案"},
        {"inspiration", "你是电商详情页图片分析师与高级电商视觉策划。", "方向key必须全覆盖：kv", {}, "灵感详情方案"},
        {"main image", "", "你是资深电商视觉策划与商品分析师。输出 product 与 visualStrategy", {}, "主图方案"},
        {"poster", "", "你是电商主图与商业海报图片分析师。方向 key 必须全覆盖：main,scene", {}, "海报方案"},
        {"storyboard", "", "【目标时长与关键帧原则】\n每个分镜表总时长约 30 秒", merged, "视频分镜"},
        {"general", "", "请输出 STRUCTURED_DATA", {}, "商品分析"},
    };
    for (const auto& c : cases) {
        cloud::TaskInput in;
        in.task_type = "image_analysis";
        in.prompt = c.prompt;
        in.params = c.params;
        if (!c.system.empty()) in.params["system_prompt"] = c.system;
        std::string answer = cloud::analysis_answer(in);
        auto marker = answer.find("【STRUCTURED_DATA】");
        ASSERT_NE(marker, std::string::npos) << c.family;
        std::string title = answer.substr(0, answer.find('\n'));
        // The product's name followed by the plan, so a set name can take it whole.
        EXPECT_EQ(title.find("完成"), std::string::npos) << c.family << ": " << title;
        ASSERT_TRUE(title.size() > c.plan.size() && title.compare(title.size() - c.plan.size(), c.plan.size(), c.plan) == 0)
            << c.family << ": " << title;
        std::string product = title.substr(0, title.size() - c.plan.size());
        if (c.names_product) EXPECT_NE(answer.find("\"" + product + "\"", marker), std::string::npos) << c.family << ": " << title;
        EXPECT_LE(title.size(), 90u) << c.family << ": " << title;  // 30 characters
    }
}
