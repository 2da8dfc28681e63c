// The video studio's models on a fresh store: the clip models the studio knows by name, a model
// that reads videos, the two music models, the task models its pickers default to, a price above
// zero for every button, and the browser refusal of the film composition.
#include <set>

#include "support.hpp"

using namespace test;

namespace {

// Scans the list in order and returns a copy of the first entry whose model_name matches. A
// missing name gives a null value, so callers check is_object() before they read a field, since
// at() on null would throw.
json::value find_model(const json::value& init, const std::string& name) {
    for (auto& m : init.at("models").as_array())
        if (m.at("model_name").as_string() == name) return m;
    return nullptr;
}

// A missing capabilities field, one that is not an array, and non-string entries inside it count
// as not having the capability. The model itself must be an object, because as_object() throws on
// anything else.
bool has_capability(const json::value& m, const std::string& cap) {
    auto* caps = m.as_object().if_contains("capabilities");
    if (!caps || !caps->is_array()) return false;
    for (auto& c : caps->as_array())
        if (c.is_string() && c.as_string() == cap) return true;
    return false;
}

}  // namespace

TEST(StudioModels, AFreshStoreOffersTheStudioModels) {
    Service s;
    auto token = s.user("studio-models@example.com");
    auto init = s.get("/api/v1/admin/models/system/init", token).json();
    // Must come before find_model, whose at("models") would throw on an error reply; here the
    // failure shows the first 300 characters of the answer instead.
    ASSERT_TRUE(init.is_object() && init.as_object().contains("models")) << json::serialize(init).substr(0, 300);
    int reference_labels = 0;
    for (const char* name : {"runninghub-sora2-image-to-video", "runninghub-voe3.1-pro-image-to-video",
                             "runninghub-grok1.5-reference-image-video", "runninghub-seedance-2.0-multimodal-video",
                             "runninghub-seedance-2.0-mini-multimodal-video", "runninghub-h3-ref2v"}) {
        SCOPED_TRACE(name);
        auto m = find_model(init, name);
        ASSERT_TRUE(m.is_object());
        EXPECT_EQ(str(m, "model_type"), "video");
        // Counts the display names containing the words for "reference image". Exactly one of the
        // six models may carry them, so a second labelled model fails the test just as none does.
        if (str(m, "display_name").find("参考图") != std::string::npos) ++reference_labels;
    }
    EXPECT_EQ(reference_labels, 1);
    auto reader = find_model(init, "qwen-vl-max-video");
    ASSERT_TRUE(reader.is_object());
    EXPECT_EQ(str(reader, "model_type"), "language");
    EXPECT_TRUE(has_capability(reader, "video_analysis"));
    for (const char* name : {"suno-v5.5-single", "suno-v5.5-custom"}) {
        auto m = find_model(init, name);
        ASSERT_TRUE(m.is_object()) << name;
        EXPECT_EQ(str(m, "icon_type"), "suno");
    }

    auto types = s.get("/api/v1/task-types", token).json();
    ASSERT_TRUE(types.is_object() && types.as_object().contains("items")) << json::serialize(types).substr(0, 300);
    std::set<std::string> with_model;
    auto& list = types.at("items").as_array();
    for (auto& t : list) {
        auto& o = t.as_object();
        // Either spelling of the key is accepted, but the camelCase one is read only when the
        // snake_case one is absent: an llm_model_id that is present and null still counts as no
        // model.
        const json::value* llm = o.if_contains("llm_model_id");
        if (!llm) llm = o.if_contains("llmModelId");
        const json::value* id = o.if_contains("task_id");
        if (!id) id = o.if_contains("taskId");
        if (llm && !llm->is_null() && id && id->is_string()) with_model.insert(std::string(id->as_string()));
    }
    for (const char* t : {"image_analysis", "video_clone_analysis", "drawing"}) EXPECT_TRUE(with_model.count(t)) << t;
}

TEST(StudioModels, EveryStudioButtonCostsSomething) {
    Service s;
    auto token = s.user("studio-price@example.com");
    struct Case {
        const char* path;
        json::object body;
    } cases[] = {
        {"/api/v1/tasks/submit/image-to-video", {{"taskType", "image_to_video"}, {"prompt", "推进"}, {"model_id", 1024}, {"duration", 10}, {"resolution", "720p"}}},
        {"/api/v1/tasks/submit/image-to-video", {{"taskType", "image_to_video"}, {"prompt", "推进"}, {"model_id", 1021}, {"duration", 5}}},
        {"/api/v1/tasks/drawing", {{"taskType", "drawing"}, {"prompt", "关键帧"}, {"model_id", 1001}, {"resolution", "1K"}, {"width", 1820}, {"height", 1024}}},
        {"/api/v1/tasks/submit/tts-speech", {{"taskType", "tts_speech"}, {"prompt", "口播"}, {"model_id", 1011}}},
        {"/api/v1/tasks/submit/tts-speech", {{"taskType", "tts_speech"}, {"prompt", "音乐"}, {"billing_task_id", "music_generation"}, {"model_id", 1028}}},
    };
    for (auto& c : cases) {
        // The cases share one user and so one balance. A submit refused for lack of points would
        // fail the status check, which also guards num() from reading a reply without
        // points_consumed.
        auto r = s.post(c.path, c.body, token);
        ASSERT_EQ(r.status, 200u) << r.body;
        EXPECT_GT(num(r.json(), "points_consumed"), 0) << json::serialize(c.body);
    }
}

TEST(StudioModels, TheBrowserIsToldToComposeInTheDesktopClient) {
    Service s;
    auto token = s.user("studio-compose@example.com");
    auto r = s.post("/api/v1/media/compose-final-video", json::object{{"root_path", "/x"}, {"shots", json::array{}}}, token);
    // The expected refusal does not depend on the shots, which are empty here. Its detail is a
    // plain string, which str() requires.
    EXPECT_EQ(r.status, 501u);
    EXPECT_EQ(str(r.json(), "detail"), "网页端不支持合成完整视频，请使用桌面客户端");
}
