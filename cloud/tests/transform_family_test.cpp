// Replica and replace detail sets: the product facts, the page plans and the replaced page that
// shows its template behind the product.
#include <vips/vips.h>

#include "results/render.hpp"
#include "support.hpp"

using namespace test;

namespace {

// Checks the analysis answers that plan a detail set and the page picture drawn from a template
// and a product. The analysis tests send a system prompt through analysis, which posts the body,
// waits for the task and parses its text as JSON. The picture test uploads its images, submits a
// drawing that refers to them by URL, and compares single pixels of the result with the sources.
// The last test covers a submit whose answer is lost on the way.
std::string data_url_of(const std::string& png) { return "data:image/png;base64," + cloud::base64_encode(png); }

std::string answer_of(Service& s, const std::string& token, const json::object& body) {
    auto id = num(s.post("/api/v1/prompts/image-analysis", body, token).json(), "task_id");
    auto done = s.wait_task(id, token);
    EXPECT_EQ(str(done, "status"), "success");
    return std::string(done.at("resultLocalPaths").as_array()[0].as_string());
}

// The entries of extra are written last, so they add to the default body or replace parts of it.
// The whole answer is parsed as one JSON object, so any text around the JSON makes this throw.
json::object analysis(Service& s, const std::string& token, const std::string& system, const std::string& prompt, json::object extra = {}) {
    json::object body{{"taskType", "image_analysis"}, {"prompt", prompt}, {"system_prompt", system},
                      {"images", json::array{data_url_of(cloud::render_drawing({64, 64, "棕色", "drawing", std::nullopt, false}))}}};
    for (auto& [k, v] : extra) body[k] = v;
    return json::parse(answer_of(s, token, body)).as_object();
}

// Both role texts lead to an answer with a pages list, unlike the plain product analyst's prompt
// in the first test.
const std::string kReplica = "你是一名资深电商运营专家、品牌视觉总监、商业摄影指导、电商详情页架构师、AI视觉分析专家。\n规则……";
const std::string kReplace = "你是一名资深电商详情页模板分析师、品牌视觉总监、商品替换设计专家。\n规则……";

struct Pixel {
    double r, g, b;
};

// libvips reads from the caller's buffer without copying it, so png has to outlive the image. The
// values are copied into the result before g_free releases the array that vips_getpoint allocated.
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

// The largest gap on any one channel, not a sum: (10, 20, 30) against (12, 50, 30) gives 30.
double distance(Pixel a, Pixel b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

}  // namespace

TEST(TransformFamily, FirstPassAnswersTheBareProductFactsWithNoEmptyText) {
    Service s;
    auto token = s.user("facts@example.com");
    auto o = analysis(s, token, "你是一名电商商品分析师。分析用户提供的商品图……", "分析以下 1 张商品图，提取商品核心事实。");
    for (const char* key : {"cat", "name", "look", "mat"}) EXPECT_FALSE(str(o, key).empty()) << key;
    EXPECT_FALSE(str(o.at("facts"), "结构特征").empty());
    for (const char* key : {"points", "scenes", "words"}) {
        ASSERT_TRUE(o.at(key).is_array()) << key;
        EXPECT_FALSE(o.at(key).as_array().empty()) << key;
        // as_string throws on any other type, so this also checks that the lists hold plain
        // strings.
        for (auto& v : o.at(key).as_array()) EXPECT_FALSE(v.as_string().empty()) << key;
    }
    // The facts stand at the top level here; the page plans below wrap theirs in product instead.
    EXPECT_FALSE(o.contains("product"));
}

TEST(TransformFamily, SecondPassPlansOnePagePerReferenceWithPeopleOnlyWhereThePageHasThem) {
    Service s;
    auto token = s.user("plan@example.com");
    // analysis sends a single picture, so the three pages cannot come from counting images; the
    // number is in the field and in the prompt.
    auto o = analysis(s, token, kReplica, "所有图均为参考优秀详情页（共 3 张），按上传顺序逐页对应。", {{"reference_detail_image_count", 3}});
    auto& pages = o.at("pages").as_array();
    ASSERT_EQ(pages.size(), 3u);
    std::vector<std::string> types;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        auto& p = pages[k].as_object();
        // Pages are numbered from 1, while k starts at 0.
        EXPECT_EQ(num(p, "i"), static_cast<std::int64_t>(k + 1));
        types.push_back(str(p, "type"));
        // Each page must name the category found for the product, which ties the plan to the
        // seller's own goods.
        EXPECT_NE(str(p, "target_object").find(str(o.at("product"), "cat")), std::string::npos);
        auto& slots = p.at("text_slots").as_array();
        ASSERT_FALSE(slots.empty());
        for (const char* key : {"slot", "position", "role", "lines", "value"}) EXPECT_FALSE(str(slots[0], key).empty()) << key;
        for (const char* key : {"layout", "optimization_goal", "lighting_strategy", "old_product_region", "new_product_pose", "replace_boundary"})
            EXPECT_FALSE(str(p, key).empty()) << key;
    }
    // The page types come in a fixed order, and the checks on people below rely on it: the poster
    // has none, the scene page has one person.
    EXPECT_EQ(types, (std::vector<std::string>{"首屏海报", "场景展示", "核心卖点"}));
    EXPECT_TRUE(pages[0].at("people").as_array().empty());
    auto& people = pages[1].at("people").as_array();
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].as_object().size(), 12u);
    EXPECT_FALSE(str(people[0], "body_orientation").empty());

    // The seller's marker asks for fewer pages than references; the replace prompt answers too.
    auto two = analysis(s, token, kReplace, "总页数:3。补充:[[answer:pages:2]]", {{"reference_detail_image_count", 3}});
    // The marker's 2 wins over the 3 given both in the prompt and in the count field.
    EXPECT_EQ(two.at("pages").as_array().size(), 2u);
}

TEST(TransformFamily, AReplacedPageShowsTheTemplateBehindTheFittedProduct) {
    Service s;
    auto token = s.user("replace@example.com");
    // A product picture and two templates of clearly different colours.
    std::string product = cloud::render_drawing({60, 60, "红色", "drawing", std::nullopt, false});
    std::string green = cloud::render_drawing({60, 60, "绿色", "drawing", std::nullopt, false});
    std::string blue = cloud::render_drawing({60, 60, "蓝色", "drawing", std::nullopt, false});
    // Uploads a picture and returns the URL under which a task can refer to it.
    auto up = [&](const std::string& png) {
        return std::string(s.post("/api/v1/materials/upload-base64", json::object{{"data_url", data_url_of(png)}}, token).json().at("url").as_string());
    };
    std::string p = up(product), g = up(green), b = up(blue);
    // template_index counts from 1: with the product first and the template second it is 2.
    auto draw = [&](const json::array& refs, int template_index) {
        json::object body{{"taskType", "detail_replace"}, {"prompt", "替换"}, {"width", 400}, {"height", 400},
                          {"reference_images", refs}, {"template_image_index", template_index}};
        auto id = num(s.post("/api/v1/tasks/drawing", body, token).json(), "task_id");
        auto done = s.wait_task(id, token);
        EXPECT_EQ(str(done, "status"), "success");
        std::string path(done.at("resultLocalPaths").as_array()[0].as_string());
        return request(s.port(), http::verb::get, path.substr(path.find("/media/"))).body;
    };
    // Both references get the same type, so only the index tells the template from the product.
    auto ref = [](const std::string& url) { return json::object{{"url", url}, {"type", "style"}}; };
    std::string withGreen = draw(json::array{ref(p), ref(g)}, 2);
    std::string withBlue = draw(json::array{ref(p), ref(b)}, 2);
    // A corner shows the template (the first pixels of the template picture), the box centre the product.
    EXPECT_LT(distance(pixel_at(withGreen, 4, 4), pixel_at(green, 0, 0)), 24);
    EXPECT_LT(distance(pixel_at(withBlue, 4, 4), pixel_at(blue, 0, 0)), 24);
    // Guards the two checks above: the corner has to change with the template, which one fixed
    // background colour could not do.
    EXPECT_GT(distance(pixel_at(withGreen, 4, 4), pixel_at(withBlue, 4, 4)), 40);
    // The box is centred across the page but sits above its middle, at 156 rather than 200. The
    // colour there is compared with the centre of the product picture.
    EXPECT_LT(distance(pixel_at(withGreen, 200, 156), pixel_at(product, 30, 30)), 24);
    // A template named first in the order is the one shown.
    std::string swapped = draw(json::array{ref(g), ref(p)}, 1);
    EXPECT_LT(distance(pixel_at(swapped, 4, 4), pixel_at(green, 0, 0)), 24);
}

TEST(TransformFamily, APromptThatLosesItsAnswerLosesTheRepeatsToo) {
    Service s;
    auto token = s.user("drop@example.com");
    // The marker in the prompt makes the service drop the connection without answering, which the
    // client reports as status 0.
    json::object body{{"taskType", "detail_replica"}, {"prompt", "第2页 [[fault:drop]]"}, {"width", 512}, {"height", 512}};
    // A browser repeats a request whose connection closed unanswered; the repeat must not bring the answer back.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(s.call(http::verb::post, "/api/v1/tasks/drawing", body, token, {{"Idempotency-Key", "k-lost-1"}}).status, 0u) << attempt;
    auto list = s.get("/api/v1/tasks/list?page=1&page_size=30&idempotency_keys=k-lost-1", token).json();
    int found = 0;
    for (auto& t : list.at("tasks").as_array())
        if (str(t, "prompt") == "第2页 [[fault:drop]]") ++found;
    // Exactly one task means that the first attempt did create it and that the repeat with the
    // same key did not add another.
    EXPECT_EQ(found, 1);
}
