// Fusion analysis answers and extended (outpaint) pictures.
#include <vips/vips.h>

#include "results/render.hpp"
#include "support.hpp"

using namespace test;

namespace {

// Each key lists its permitted values separated by slashes. The braces at the start name only two
// keys, but the list defines twelve, and the answer is expected to fill all twelve. The values
// checked below are the last ones listed for their keys.
const char* kEnumeration =
    "fusionControls={preservation,angle}。每项从预定义枚举选取。枚举：preservation=absolute_lock/commercial_enhance/creative；"
    "angle=auto/lock_original/lock_45；position=auto/center/left/right；scale=auto/small/medium/large/extreme；"
    "placement=flat/standing/auto；realism=studio/lifestyle；lighting=auto/soft/golden_hour；shadow=auto/weak/strong；"
    "reflection=auto/glass_enhanced；dof=none/shallow/deep；tone=auto/warm/brand；strength=full_fusion/balanced";

std::string data_url_of(const std::string& png) { return "data:image/png;base64," + cloud::base64_encode(png); }

// Submits an analysis with one small generated picture and returns the JSON part of the answer.
// The picture order and the presence of a background are told by the request text alone, so
// callers vary only that.
json::value structured_answer(Service& s, const std::string& token, const std::string& request) {
    json::object body{{"taskType", "image_analysis"},
                      {"prompt", request},
                      {"images", json::array{data_url_of(cloud::render_drawing({64, 64, "红色", "drawing", std::nullopt, false}))}},
                      {"mode", "reuse"},
                      {"system_prompt", std::string("你是电商商品图片分析专家。商品事实只能来自商品图。\n") + kEnumeration}};
    auto id = num(s.post("/api/v1/prompts/image-analysis", body, token).json(), "task_id");
    auto done = s.wait_task(id, token);
    EXPECT_EQ(str(done, "status"), "success");
    std::string text(done.at("resultLocalPaths").as_array()[0].as_string());
    auto pos = text.find("【STRUCTURED_DATA】");
    EXPECT_NE(pos, std::string::npos) << text;
    // Prose may stand before the record, so parsing begins at the first brace after the marker.
    // The JSON must run to the end of the text, since the parser rejects anything that follows it.
    return json::parse(text.substr(text.find('{', pos)));
}

struct Pixel {
    double r, g, b;
};

// Decodes the PNG and reads one pixel, which must lie inside the picture and have at least three
// bands. vips_getpoint allocates the value array, so it is freed here along with the image
// reference.
Pixel pixel_at(const std::string& png, int x, int y) {
    VipsImage* img = vips_image_new_from_buffer(png.data(), png.size(), "", nullptr);
    EXPECT_NE(img, nullptr);
    double* v = nullptr;
    int n = 0;
    EXPECT_EQ(vips_getpoint(img, &v, &n, x, y, nullptr), 0);
    Pixel p{v[0], v[1], v[2]};
    g_free(v);
    g_object_unref(img);
    return p;
}

// The largest difference in a single channel, not a sum: (10, 20, 30) and (12, 50, 30) are 30
// apart.
double distance(Pixel a, Pixel b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

}  // namespace

TEST(FusionFamily, AnalysisFillsTheRecordAndPicksEveryParameterFromTheEnumeration) {
    Service s;
    auto token = s.user("fusion@example.com");
    auto with = structured_answer(s, token, "图片顺序:1-2=商品图。\n3-5=背景图,只提取场景。\n\n请输出 JSON。");
    auto& product = with.at("product").as_object();
    // Together with the thirteen names below, the size check makes the key set exact: none missing
    // and none extra.
    EXPECT_EQ(product.size(), 13u);
    for (const char* key : {"productName", "category", "targetAudience", "sellingPoints", "materials", "surfaceFinish", "reflectivity",
                            "edgeSharpness", "brandTone", "weight", "scale", "scenes", "colorScheme"})
        EXPECT_TRUE(product.contains(key)) << key;
    EXPECT_EQ(str(with.at("fusionPlan"), "recommendMode"), "reuse");
    EXPECT_FALSE(with.at("styleDNA").as_object().empty());
    auto& controls = with.at("fusionControls").as_object();
    EXPECT_EQ(controls.size(), 12u);
    EXPECT_EQ(str(with.at("fusionControls"), "preservation"), "creative");
    EXPECT_EQ(str(with.at("fusionControls"), "angle"), "lock_45");
    EXPECT_EQ(str(with.at("fusionControls"), "strength"), "balanced");

    // The mode field sent is still "reuse", so the change to pure_ai and the empty styleDNA come
    // from the request text saying that there is no background picture.
    auto without = structured_answer(s, token, "图片顺序:1-1=商品图。\n无背景图;建议 fusionPlan.recommendMode = pure_ai。\n\n请输出 JSON。");
    EXPECT_TRUE(without.at("styleDNA").as_object().empty());
    EXPECT_EQ(str(without.at("fusionPlan"), "recommendMode"), "pure_ai");
}

TEST(FusionFamily, AnOutpaintResultHoldsTheSourceAtItsScaledOffsets) {
    Service s;
    auto token = s.user("outpaint@example.com");
    // 200 x 160 source, 50 added on the left and 40 on top: canvas 250 x 200, submitted at twice that.
    std::string source = cloud::render_drawing({200, 160, "绿色", "drawing", std::nullopt, false});
    // The offsets and original sizes are in source pixels, while width and height are in output
    // pixels. The factor is 500 / (50 + 200 + 0) = 2 across and 400 / (40 + 160 + 0) = 2 down.
    json::object body{{"taskType", "outpaint"},  {"prompt", "蓝色天空"}, {"image_url", data_url_of(source)},
                      {"width", 500},            {"height", 400},       {"left", 50},
                      {"top", 40},               {"right", 0},          {"bottom", 0},
                      {"originalWidth", 200},    {"originalHeight", 160}};
    auto id = num(s.post("/api/v1/tasks/submit/outpaint", body, token).json(), "task_id");
    auto done = s.wait_task(id, token);
    ASSERT_EQ(str(done, "status"), "success");
    std::string png;
    // The picture is delivered either as a stored file or inline as base64; both lead to the same
    // PNG bytes.
    if (!done.at("resultLocalPaths").as_array().empty()) {
        std::string path(done.at("resultLocalPaths").as_array()[0].as_string());
        png = request(s.port(), http::verb::get, path.substr(path.find("/media/"))).body;
    } else {
        png = *cloud::base64_decode(done.at("base64Data").as_array()[0].as_string());
    }
    ASSERT_EQ(cloud::probe_image(png), (std::pair{500, 400}));
    // Source pixel (10, 10) lands at (100 + 20, 80 + 20); the added strip above it is ground, not source.
    Pixel src = pixel_at(source, 10, 10);
    // The limit of 24 leaves room for the small colour changes that enlarging brings.
    EXPECT_LT(distance(pixel_at(png, 120, 100), src), 24);
    // Traced back from the output: (450 - 100) / 2 = 175 and (300 - 80) / 2 = 110. A second point
    // far from the first also catches a wrong scale, which a single point near the corner could
    // miss.
    EXPECT_LT(distance(pixel_at(png, 450, 300), pixel_at(source, 175, 110)), 24);
    EXPECT_GT(distance(pixel_at(png, 120, 20), src), 40);
    // x = 20 lies left of the source's edge at 100, so this is the strip added on the left.
    EXPECT_GT(distance(pixel_at(png, 20, 300), src), 40);
}
