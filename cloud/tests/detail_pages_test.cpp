// The super detail page's endpoints and answers: the analysis answer and its test forms, captioned
// screens, the template catalogue, the per-image video and the caller's own saved sets.
#include <functional>
#include <set>

#include "support.hpp"

using namespace test;

namespace {

// Sent with every request made by answer_of, so the answers in these tests differ only through the
// prompt.
const char* kSuperSystem = "你是电商详情页图片分析师、品牌视觉策略师和高级电商视觉策划。\n事实来源规则：……";

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns one. A refusal is thus reported with its body, and the function still goes on to
// read task_id.
std::int64_t submit_to(Service& s, const std::string& token, const std::string& path, const json::object& body) {
    auto r = s.post(path, body, token);
    EXPECT_EQ(r.status, 200u) << r.body;
    return num(r.json(), "task_id");
}

// Submits an analysis, waits for it and returns the text. For this task type the first entry of
// resultLocalPaths holds the answer itself, not a path or address.
std::string answer_of(Service& s, const std::string& token, const std::string& prompt) {
    auto id = submit_to(s, token, "/api/v1/prompts/image-analysis",
                        json::object{{"taskType", "image_analysis"}, {"prompt", prompt}, {"system_prompt", kSuperSystem}});
    auto done = s.wait_task(id, token);
    return std::string(done.at("resultLocalPaths").as_array()[0].as_string());
}

// Lists the allowed values for five fields, then the direction keys, then a goal for each key. The
// tests depend on these contents: three keys in the order kv, scene, params, and the option lists
// repeated in the first test.
const std::string kPrompt =
    "图片顺序：1-1=商品图。\n\n候选项限制：productType=通用、3C数码、家具家居；audience=通用、女性、白领；style=通用、Apple极简；"
    "lens=通用、微距；lighting=通用、自然光。\n\n方向key必须全覆盖：kv,scene,params\n方向级目标边界：\n"
    "kv(hero_keyvisual)：首屏品牌主视觉：只消费名称\nscene(scene_lifestyle)：主场景：真实生活\nparams(specs_table)：参数页：只用规格\n";

// Finds the marker and parses from the first brace after it to the end of the text. Trailing text
// after the object would make the parse fail, so this also checks that the object comes last.
json::value object_after_marker(const std::string& text) {
    auto at = text.find("【STRUCTURED_DATA】");
    EXPECT_NE(at, std::string::npos) << text;
    boost::system::error_code ec;
    auto v = json::parse(text.substr(text.find('{', at)), ec);
    EXPECT_FALSE(ec) << text;
    return v;
}

}  // namespace

// The answer has to follow the prompt: one direction for each listed key, and selected values
// taken from the lists that the prompt offers.
TEST(DetailPages, SuperAnswerCoversEveryListedKeyAndPicksOnlyOfferedValues) {
    Service s;
    auto token = s.user("dt-answer@example.com");
    auto o = object_after_marker(answer_of(s, token, kPrompt));
    auto& product = o.at("product").as_object();
    // Sixteen fields in total and sixteen names checked below, so together they allow neither a
    // missing nor an extra field.
    EXPECT_EQ(product.size(), 16u);
    for (const char* k : {"productName", "category", "targetAudience", "designStyle", "brandStory", "packaging", "afterSalePolicy",
                          "colorScheme", "specs", "sellingPoints", "materials", "craftDetails", "detailFeatures", "scenes",
                          "functions", "comparisonPoints"})
        EXPECT_TRUE(product.contains(k)) << k;
    EXPECT_EQ(o.at("brandDNA").as_object().size(), 8u);
    auto& dirs = o.at("directions").as_object();
    // With the loop below this fixes the key set exactly: the three keys of kPrompt and nothing
    // beyond them.
    EXPECT_EQ(dirs.size(), 3u);
    for (const char* k : {"kv", "scene", "params"}) {
        ASSERT_TRUE(dirs.contains(k)) << k;
        EXPECT_EQ(dirs.at(k).as_object().size(), 8u);
    }
    // Repeats the option lists of kPrompt; change both together, or valid picks will be reported
    // as wrong.
    std::map<std::string, std::set<std::string>> offered{{"productType", {"通用", "3C数码", "家具家居"}}, {"audience", {"通用", "女性", "白领"}},
                                                         {"style", {"通用", "Apple极简"}}, {"lens", {"通用", "微距"}}, {"lighting", {"通用", "自然光"}}};
    auto& sel = o.at("selectedParams").as_object();
    EXPECT_EQ(sel.size(), 5u);
    // str gives the chosen value and count looks it up among the offered ones, so an invented
    // value fails under its field name.
    for (auto& [field, values] : offered) EXPECT_TRUE(values.count(str(o.at("selectedParams"), field.c_str()))) << field;
}

// A tag in the prompt selects how the answer is shaped, so tests can produce the untidy replies a
// real model might give. Each case checks the trait that sets its form apart.
TEST(DetailPages, AnswerFormsShapeAnyStructuredAnswer) {
    Service s;
    auto token = s.user("dt-forms@example.com");
    struct Case {
        const char* form;
        std::function<void(const std::string&)> check;
    };
    // prose keeps the JSON but drops the marker, and raw has no brace at all. In the think case,
    // rfind with position 0 is a starts-with test, so the thinking block must open the text.
    std::vector<Case> cases = {
        {"prose", [](const std::string& t) { EXPECT_EQ(t.find("【STRUCTURED_DATA】"), std::string::npos); EXPECT_NE(t.find("{\"product\""), std::string::npos); }},
        {"fenced", [](const std::string& t) { EXPECT_NE(t.find("```json\n{"), std::string::npos); }},
        {"think", [](const std::string& t) { EXPECT_EQ(t.rfind("<think>", 0), 0u); EXPECT_NE(t.find("【STRUCTURED_DATA】"), std::string::npos); }},
        {"stray-brace", [](const std::string& t) { EXPECT_GT(t.rfind('}'), t.rfind("}}")); }},
        {"raw", [](const std::string& t) { EXPECT_EQ(t.find('{'), std::string::npos); }},
        {"truncate:2", [](const std::string& t) {
             // cut inside the second direction: the first is whole, the third never starts
             EXPECT_NE(t.find("\"kv\":{"), std::string::npos);
             // Looked up without an opening brace, unlike kv, because the cut may fall anywhere
             // inside this second direction.
             EXPECT_NE(t.find("\"scene\":"), std::string::npos);
             EXPECT_EQ(t.find("\"params\":"), std::string::npos);
             boost::system::error_code ec;
             // Parsing must fail here: the object was cut off before its closing braces, and a
             // complete one would mean that nothing was truncated.
             json::parse(t.substr(t.find('{')), ec);
             EXPECT_TRUE(ec);
         }},
    };
    for (auto& c : cases) {
        // Adds the form's name to any failure below, since the checks themselves do not mention
        // it.
        SCOPED_TRACE(c.form);
        // The tag goes at the end of an otherwise unchanged prompt, for example
        // [[answer:truncate:2]].
        c.check(answer_of(s, token, kPrompt + "用户/模板补充：[[answer:" + c.form + "]]"));
    }
    // Without a form the answer is the plain marker form.
    object_after_marker(answer_of(s, token, kPrompt));
}

TEST(DetailPages, ScreensAreDrawnWithTheirLabel) {
    Service s;
    auto token = s.user("dt-draw@example.com");
    // Draws one screen and returns the image bytes. Prompt and size are the same each time, so a
    // difference between two results comes from the label.
    auto draw = [&](const std::string& label) {
        json::object body{{"taskType", "detail_page_generate"}, {"prompt", "同一段提示词"}, {"width", 300}, {"height", 400}};
        // An empty label is left out of the body altogether, which gives the plain picture for
        // comparison.
        if (!label.empty()) body["position_label"] = label;
        auto done = s.wait_task(submit_to(s, token, "/api/v1/tasks/drawing", body), token);
        auto url = std::string(done.at("resultLocalPaths").as_array()[0].as_string());
        // Cuts the address down to its path from /media/ and fetches that from the port of this
        // test's own service.
        return request(s.port(), http::verb::get, url.substr(url.find("/media/"))).body;
    };
    auto a = draw("首屏KV"), b = draw("参数页"), plain = draw("");
    // The outer parentheses keep the commas inside the braces from being read as macro arguments.
    EXPECT_EQ(cloud::probe_image(a), (std::pair{300, 400}));
    EXPECT_NE(a, b);
    EXPECT_NE(a, plain);
}

TEST(DetailPages, TemplateCatalogueOffersFiveFunctionsAndAnEmptyWarmOption) {
    Service s;
    auto token = s.user("dt-tpl@example.com");
    auto fns = s.get("/api/v1/detail-page/templates/functions", token).json().at("items").as_array();
    std::vector<std::string> keys;
    for (auto& f : fns) keys.push_back(str(f, "functionKey"));
    // Comparing vectors checks the order as well as the names.
    EXPECT_EQ(keys, (std::vector<std::string>{"detail_product", "detail_brand", "detail_lighting", "detail_composition", "detail_color"}));
    auto colours = s.get("/api/v1/detail-page/templates/options/detail_color", token).json().at("options").as_array();
    EXPECT_EQ(colours.size(), 10u);
    // The option key is Chinese text, percent-encoded as UTF-8 for the query. This option is
    // offered without templates, and the answer is a normal one with an empty list.
    auto warm = s.get("/api/v1/detail-page/templates/option-templates?functionKey=detail_color&optionKey=%E6%B8%A9%E6%9A%96%E6%9A%96%E8%89%B2", token).json();
    EXPECT_TRUE(warm.at("templates").as_array().empty());
    auto cold = s.get("/api/v1/detail-page/templates/option-templates?functionKey=detail_color&optionKey=%E5%86%B7%E9%9D%99%E5%86%B7%E8%89%B2", token).json();
    auto& list = cold.at("templates").as_array();
    ASSERT_EQ(list.size(), 1u);
    // With a single template on offer, the active id must point to it.
    EXPECT_EQ(num(cold, "activeTemplateId"), num(list[0], "id"));
    EXPECT_FALSE(str(list[0], "prompt").empty());
    EXPECT_TRUE(list[0].at("isSystem").as_bool());
    // The catalogue needs a signed-in caller: the same request without a token is refused.
    EXPECT_EQ(s.get("/api/v1/detail-page/templates/functions").status, 401u);
}

TEST(DetailPages, VideoOnlyFromOurOwnPicturesOrDataUrls) {
    Service s;
    auto token = s.user("dt-video@example.com");
    // A real picture made in memory, so the accepted case needs no file or network.
    std::string png = cloud::render_drawing({120, 160, "视频", "drawing", std::nullopt, false, ""});
    auto from = [&](const std::string& address) {
        return s.post("/api/v1/detail-page/generate-video",
                      json::object{{"image_url", address}, {"prompt", ""}, {"position_id", "kv"}, {"position_label", "首屏KV"}, {"model", ""}}, token);
    };
    auto ok = from("data:image/png;base64," + cloud::base64_encode(png));
    ASSERT_EQ(ok.status, 200u) << ok.body;
    EXPECT_TRUE(ok.json().at("success").as_bool());
    auto video = str(ok.json(), "video_url");
    auto clip = request(s.port(), http::verb::get, video.substr(video.find("/media/"))).body;
    // An MP4 file opens with a four-byte box size followed by the box type ftyp, so offset 4 tells
    // a video from an error page or a still image.
    EXPECT_EQ(clip.substr(4, 4), "ftyp");
    // the loopback file server of the seller's machine, another host, a file address: all refused
    for (const char* bad : {"http://127.0.0.1:1/%2Fhome%2Fseller%2Fa.png", "http://example.com/a.png", "file:///etc/passwd", ""}) {
        auto r = from(bad);
        // The empty address takes the same refusal as the foreign ones, so a missing picture never
        // leads to a video.
        EXPECT_EQ(r.status, 400u) << bad;
        EXPECT_TRUE(r.json().as_object().contains("detail")) << bad;
    }
}

TEST(DetailPages, SavedSetsAreTheCallersOwn) {
    Service s;
    auto mine = s.user("dt-sets@example.com");
    auto other = s.user("dt-sets2@example.com");
    // Submits one screen of a set. Screens belong together through group_id alone; the product
    // title is the same in every set.
    auto screen = [&](const std::string& token, const std::string& group, const std::string& pos) {
        return submit_to(s, token, "/api/v1/tasks/drawing",
                         json::object{{"taskType", "detail_page_generate"}, {"prompt", "p"}, {"width", 300}, {"height", 400},
                                      {"group_id", group}, {"product_title", "静音风扇"}, {"position_id", pos}, {"position_label", pos + "页"}});
    };
    auto a = screen(mine, "dt-1-aaa", "kv");
    screen(mine, "dt-1-aaa", "params");
    screen(mine, "dt-2-bbb", "kv");
    screen(other, "dt-9-zzz", "kv");
    // Only the first screen is waited for, because its status and result are the only ones checked
    // below.
    s.wait_task(a, mine);
    auto sets = s.get("/api/v1/detail-page/saved-sets?limit=30&offset=0", mine).json().at("sets").as_array();
    // Three screens of this user fall into two groups, so there are two sets; the other user's
    // group must not add a third.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(str(sets[0], "taskNo"), "dt-2-bbb");  // newest first
    // Sent as product_title with each screen and returned as the set's productName.
    EXPECT_EQ(str(sets[1], "productName"), "静音风扇");
    // Two sets with offset 1 leave exactly one for the second page.
    EXPECT_EQ(s.get("/api/v1/detail-page/saved-sets?limit=1&offset=1", mine).json().at("sets").as_array().size(), 1u);
    auto tasks = s.get("/api/v1/detail-page/tasks/dt-1-aaa", mine).json().at("tasks").as_array();
    ASSERT_EQ(tasks.size(), 2u);
    // kv was submitted before params, and the set lists its screens in that order.
    EXPECT_EQ(str(tasks[0], "position_id"), "kv");
    EXPECT_EQ(str(tasks[0], "status"), "success");
    EXPECT_NE(str(tasks[0], "result_url").find("/media/"), std::string::npos);
    // another seller's set is not reachable by its id
    EXPECT_TRUE(s.get("/api/v1/detail-page/tasks/dt-9-zzz", mine).json().at("tasks").as_array().empty());
    // Asked without limit and offset, so this covers the defaults too.
    EXPECT_EQ(s.get("/api/v1/detail-page/saved-sets", other).json().at("sets").as_array().size(), 1u);
}

TEST(DetailPages, SetNumbersOutsideTheIdRuleAreRefused) {
    Service s;
    auto token = s.user("dt-ids@example.com");
    // Each entry breaks the rule in its own way: a dot, an encoded space, encoded slashes,
    // non-ASCII text, a newline at the very end, and 129 characters. The newline case shows that
    // the rule must cover the whole decoded text, last character included.
    for (const std::string& bad : std::vector<std::string>{"dt-1.aaa", "dt%201", "..%2F..%2Fsecret", "%E5%A5%97%E5%9B%BE", "dt-1-aaa%0A",
                                                           std::string(129, 'a')}) {
        auto r = s.get("/api/v1/detail-page/tasks/" + bad, token);
        ASSERT_EQ(r.status, 422u) << bad << " " << r.body;
        // Kept in a local because d refers into it.
        auto body = r.json();
        const auto& d = body.at("detail").as_array();
        ASSERT_EQ(d.size(), 1u);
        // Comparing the serialized form fixes both the place (path) and the parameter name in one
        // check.
        EXPECT_EQ(json::serialize(d[0].at("loc")), R"(["path","taskNo"])");
        EXPECT_FALSE(d[0].at("msg").as_string().empty());
    }
    // No such sets exist, yet the answer is 200: the rule judges the form of the number, not
    // whether it is known. The last one has 128 characters, the longest accepted, since 129 is
    // refused above.
    for (const std::string& good : std::vector<std::string>{"dt-1712345678901-a1b2c3", "Set_2", std::string(128, 'z')})
        EXPECT_EQ(s.get("/api/v1/detail-page/tasks/" + good, token).status, 200u) << good;
}
