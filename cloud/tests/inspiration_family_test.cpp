// Style-inspired detail sets: the analysis answer and its cut-off form.
#include "support.hpp"

using namespace test;

namespace {

// Submits the analysis, waits for the task and returns the first entry of resultLocalPaths. For
// this task type that entry holds the answer text itself, not a path to fetch.
std::string answer_of(Service& s, const std::string& token, const json::object& body) {
    auto id = num(s.post("/api/v1/prompts/image-analysis", body, token).json(), "task_id");
    auto done = s.wait_task(id, token);
    EXPECT_EQ(str(done, "status"), "success");
    return std::string(done.at("resultLocalPaths").as_array()[0].as_string());
}

std::string data_url() { return "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg=="; }

const char* kSystem = "你是电商详情页图片分析师与高级电商视觉策划。【事实来源】商品事实只能来自商品图。";

// The flag swaps the second line alone, so any difference between the two answers comes from that
// line. The three direction keys appear twice, in the coverage line and as the goal lines below
// it.
std::string request(bool style) {
    return std::string("图片顺序：1-2=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。\n") +
           (style ? "3-4=风格参考图，只提取场景/道具/模特/光影/色彩/构图/人物氛围/摄影语言。\n" : "无风格参考图。\n") +
           "当前详情页结构版本：经典版。\n"
           "方向key必须全覆盖：hero,scene1,effect1\n"
           "方向级目标边界：\n"
           "hero(hero_keyvisual)：【核心：超强视觉冲击力】海报模式首屏。\n"
           "scene1(scene_lifestyle)：主人群的典型生活。\n"
           "effect1(app_primary_function)：普通买家的手机照片。\n";
}

}  // namespace

TEST(InspirationFamily, AnswersFactsStyleAndOneBriefPerKeyWithTheStylePerson) {
    Service s;
    auto token = s.user("inspiration@example.com");
    json::object body{{"taskType", "image_analysis"}, {"prompt", request(true)}, {"images", json::array{data_url()}}, {"system_prompt", kSystem}};
    std::string text = answer_of(s, token, body);
    auto pos = text.find("【STRUCTURED_DATA】");
    ASSERT_NE(pos, std::string::npos) << text;
    // Parsing runs from the first brace after the marker to the end of the text. json::parse
    // rejects trailing characters, so nothing but whitespace may follow the object.
    auto o = json::parse(text.substr(text.find('{', pos)));
    EXPECT_FALSE(str(o.at("product"), "productName").empty());
    auto& dirs = o.at("directions").as_object();
    ASSERT_EQ(dirs.size(), 3u);
    // The goal is the name in brackets after the key: "hero(hero_keyvisual)" gives
    // "hero_keyvisual".
    EXPECT_EQ(str(dirs.at("hero"), "goal"), "hero_keyvisual");
    EXPECT_EQ(str(dirs.at("effect1"), "textStrategy"), "随手说明：日常使用");
    for (const char* k : {"consumerIntent", "visualFocus", "styleApplication", "compositionSuggestion"})
        EXPECT_FALSE(str(dirs.at("scene1"), k).empty()) << k;
    auto& people = o.at("styleDNA").at("people").as_array();
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(str(people[0], "accessories"), "细金耳钉");

    // Everything but the prompt stays the same, picture included, so the empty people list must
    // come from the line that says there is no style picture.
    body["prompt"] = request(false);
    auto plain = answer_of(s, token, body);
    auto o2 = json::parse(plain.substr(plain.find('{', plain.find("【STRUCTURED_DATA】"))));
    EXPECT_TRUE(o2.at("styleDNA").at("people").as_array().empty());
}

TEST(InspirationFamily, ATruncateCueCutsTheAnswerInsideTheNamedBrief) {
    Service s;
    auto token = s.user("inspiration-cut@example.com");
    // The cue's number picks the brief the cut falls in. With 2, hero is present, scene1 has been
    // opened and effect1 is never reached.
    json::object body{{"taskType", "image_analysis"}, {"prompt", request(false) + "[[answer:truncate:2]]"}, {"images", json::array{data_url()}}, {"system_prompt", kSystem}};
    std::string text = answer_of(s, token, body);
    EXPECT_NE(text.find("\"hero\""), std::string::npos);
    EXPECT_NE(text.find("\"scene1\""), std::string::npos);
    EXPECT_EQ(text.find("\"effect1\""), std::string::npos);
    // The cut leaves the object unclosed, so parsing has to throw.
    EXPECT_ANY_THROW(json::parse(text.substr(text.find('{', text.find("【STRUCTURED_DATA】")))));
}
