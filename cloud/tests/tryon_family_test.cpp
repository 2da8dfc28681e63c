// Try-on analysis answers: as many scene strategies as the request's count rule asks for.
#include "results/render.hpp"
#include "support.hpp"

#include <set>

using namespace test;

namespace {

// Checks that a try-on analysis returns as many scene strategies as the prompt demands. The helper
// submits a rendered picture with the prompt, waits for the task and parses the JSON that follows
// the marker in its text. The test then counts the strategies and checks that they differ and are
// filled in.
json::object tryon_plan(Service& s, const std::string& token, const std::string& prompt) {
    const std::string picture = "data:image/png;base64," + cloud::base64_encode(cloud::render_drawing({64, 64, "蓝色", "drawing", std::nullopt, false}));
    json::object body{{"taskType", "image_analysis"}, {"prompt", prompt}, {"images", json::array{picture}}, {"business_scene", "ecommerce_model_tryon"}};
    auto id = num(s.post("/api/v1/prompts/image-analysis", body, token).json(), "task_id");
    auto done = s.wait_task(id, token);
    EXPECT_EQ(str(done, "status"), "success");
    std::string text(done.at("resultLocalPaths").as_array()[0].as_string());
    auto pos = text.find("【STRUCTURED_DATA】");
    EXPECT_NE(pos, std::string::npos) << text;
    return json::parse(text.substr(text.find('{', pos))).as_object();
}

}  // namespace

TEST(TryonFamily, ScenePlanFollowsTheRequestedCountWithAllNineKeys) {
    Service s;
    auto token = s.user("tryon@example.com");
    // The count is stated only in the prompt's wording. 70 shows that a large number is not cut
    // short, and the last prompt states none and gets 1.
    for (auto [prompt, expected] : std::vector<std::pair<std::string, std::size_t>>{
             {"要求：\nsceneStrategies 必须严格为 3 项，每项均为对象且字段不能为空", 3},
             {"要求：\nsceneStrategies 必须严格为 4 项（每项对应一个不同商品，由同一模特展示）", 4},
             {"要求：\nsceneStrategies 必须严格为 70 项", 70},
             {"请分析这组电商展示输入图，只输出 JSON", 1}}) {
        auto plan = tryon_plan(s, token, prompt);
        auto& list = plan.at("sceneStrategies").as_array();
        ASSERT_EQ(list.size(), expected) << prompt;
        // every strategy of a plan is set somewhere else
        std::set<std::string> scenes;
        for (auto& item : list) scenes.insert(std::string(item.at("scene").as_string()));
        // A set drops duplicates, so its size equals the count only if no two scenes are the same,
        // even among 70.
        EXPECT_EQ(scenes.size(), expected) << prompt;
        for (auto& item : list) {
            auto& o = item.as_object();
            for (const char* key : {"sceneRole", "creativeMechanism", "scene", "action", "productVisibility", "camera", "lighting", "distinctFrom", "avoid"}) {
                // Stops the test on a missing key, which at would otherwise turn into an exception
                // that does not name it.
                ASSERT_TRUE(o.contains(key)) << key;
                EXPECT_FALSE(o.at(key).as_string().empty()) << key;
            }
        }
        EXPECT_TRUE(plan.at("avoidScenes").is_string());
    }
}
