// Poster sets, the image-analysis report and the detail-copy form.
#include "support.hpp"

using namespace test;

namespace {

// The eight-byte PNG signature followed by plain text: enough to be taken as a PNG upload by the
// form, but not a picture that can be decoded. It contains no zero byte, so converting it to
// std::string keeps all of it.
const char* kPng = "\x89PNG\r\n\x1a\n-fixture-bytes";

std::string answer_of(Service& s, const std::string& token, const json::object& body) {
    auto id = num(s.post("/api/v1/prompts/image-analysis", body, token).json(), "task_id");
    auto done = s.wait_task(id, token);
    EXPECT_EQ(str(done, "status"), "success");
    return std::string(done.at("resultLocalPaths").as_array()[0].as_string());
}

// The marker check does not stop the test by itself. If the marker is missing, the brace search
// fails too and substr throws, which ends the test after the answer has been printed.
json::value structured_of(const std::string& text) {
    auto pos = text.find("【STRUCTURED_DATA】");
    EXPECT_NE(pos, std::string::npos) << text;
    return json::parse(text.substr(text.find('{', pos)));
}

std::string data_url() { return "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg=="; }

// Builds a multipart/form-data body by hand. Parts are appended in the order of the calls, and the
// closing delimiter is added when the form is posted.
struct Form {
    // Delimiters in the body are "--" plus this text, so they start with six dashes, while the
    // header carries it with four. No field value may contain it.
    std::string boundary = "----praven-test-boundary";
    std::string body;
    void field(const std::string& name, const std::string& value) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    }
    void file(const std::string& name, const std::string& filename, const std::string& bytes) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + filename +
                "\"\r\nContent-Type: image/png\r\n\r\n" + bytes + "\r\n";
    }
    // The closing delimiter goes onto a copy, so body stays open and the same form can be posted
    // again, as the detail-copy test does without a session.
    Reply post(Service& s, const std::string& token) {
        std::string all = body + "--" + boundary + "--\r\n";
        return request(s.port(), http::verb::post, "/api/v1/submit/generate-detail-text", all,
                       {{"Authorization", "Bearer " + token}, {"Content-Type", "multipart/form-data; boundary=" + boundary}});
    }
};

}  // namespace

TEST(PosterFamily, AnalysisBriefsEveryDirectionAndDescribesTheStylePerson) {
    Service s;
    auto token = s.user("poster@example.com");
    // This local string hides the request() function for the rest of the test, so calls to the
    // service have to go through s or the helpers above.
    const std::string request =
        "图片顺序：1-2=商品图，只识别当前商品真实外观。\n"
        "3-3=风格/人物/场景图，只提取场景。\n"
        "方向 key 必须全覆盖：hero_scene,brand_kv\n"
        "方向级目标边界：\n"
        "hero_scene(hero_scene)：承担唯一完整海报图任务：完整商品。\n"
        "brand_kv(brand_kv)：承担唯一工艺细节任务：只证明一个工艺。\n";
    json::object body{{"taskType", "image_analysis"},
                      {"prompt", request},
                      {"images", json::array{data_url()}},
                      {"system_prompt", "你是电商主图与商业海报图片分析师、高级广告视觉策划和商业摄影指导。"}};
    auto o = structured_of(answer_of(s, token, body));
    auto& people = o.at("styleDNA").at("people").as_array();
    // The prompt announces one style picture, "3-3", and one person is described. The text decides
    // this, as a single picture is actually sent.
    ASSERT_EQ(people.size(), 1u);
    EXPECT_FALSE(str(people[0], "ethnicityOrRegion").empty());
    auto& dirs = o.at("directions").as_object();
    ASSERT_EQ(dirs.size(), 2u);
    // Here the goal is not the name in brackets but the phrase after "承担唯一", up to the colon.
    EXPECT_EQ(str(dirs.at("brand_kv"), "goal"), "工艺细节任务");
    EXPECT_EQ(dirs.at("hero_scene").at("productFactsToUse").as_array().size(), 4u);

    // Without style pictures nobody is described.
    body["prompt"] = "方向级目标边界：\nhero_scene(hero_scene)：承担唯一完整海报图任务：完整商品。\n无风格/人物/场景图。";
    EXPECT_TRUE(structured_of(answer_of(s, token, body)).at("styleDNA").at("people").as_array().empty());
}

TEST(PosterFamily, APictureWithoutAShapeGetsTheEightSectionReport) {
    Service s;
    auto token = s.user("report@example.com");
    // There is no system prompt and no direction list, so nothing tells the service which
    // structure to answer in, and the picture leads to the report.
    auto report = answer_of(s, token, json::object{{"taskType", "image_analysis"}, {"prompt", "看看\n\n输出不超过5000个文字"},
                                                   {"image_base64", data_url()}});
    std::size_t sections = 0;
    // Counts second-level headings. The space after "##" leaves out deeper ones, and the leading
    // newline means a heading on the very first line would not count. Stepping by one past each
    // hit keeps the loop moving.
    for (std::size_t at = report.find("\n## "); at != std::string::npos; at = report.find("\n## ", at + 1)) ++sections;
    EXPECT_EQ(sections, 8u) << report;
    // A plain chat without a picture stays a short answer.
    auto chat = answer_of(s, token, json::object{{"taskType", "image_analysis"}, {"prompt", "你好"}});
    // The eighth heading stands for the whole report: if it is absent, the long form was not used.
    EXPECT_EQ(chat.find("## 八、"), std::string::npos);
}

TEST(PosterFamily, DetailCopyComesFromThePictureAndTheText) {
    Service s;
    auto token = s.user("copy@example.com");
    Form ok;
    ok.file("image", "product.png", kPng);
    ok.field("text_content", "买一送一");
    ok.field("supplementary_mode", "true");
    ok.field("output_language", "zh");
    auto r = ok.post(s, token);
    ASSERT_EQ(r.status, 200u) << r.body;
    auto j = r.json();
    EXPECT_TRUE(j.at("success").as_bool());
    auto text = str(j, "text");
    EXPECT_NE(text.find("【商品亮点】"), std::string::npos);
    // In supplementary mode the user's text is carried over word for word, directly under its own
    // heading.
    EXPECT_NE(text.find("【补充说明】\n买一送一"), std::string::npos);

    Form none;
    none.field("text_content", "没有图");
    auto refused = none.post(s, token);
    // A form without a picture is refused, but the body keeps the same shape as a success, with
    // success set to false and a reason in error.
    EXPECT_EQ(refused.status, 400u);
    EXPECT_FALSE(refused.json().at("success").as_bool());
    EXPECT_FALSE(str(refused.json(), "error").empty());

    Form gone;
    gone.file("image", "p.png", kPng);
    gone.field("text_content", "[[fault:gone]]");
    // The cue travels in an ordinary text field, so the 404 can be provoked with an otherwise
    // complete form.
    EXPECT_EQ(gone.post(s, token).status, 404u);

    // Not a form, or without a session: refused.
    EXPECT_EQ(s.post("/api/v1/submit/generate-detail-text", json::object{{"a", 1}}, token).status, 400u);
    // The form that succeeded above is reused with an empty token, which leaves the missing
    // session as the one reason for the 401.
    EXPECT_EQ(ok.post(s, "").status, 401u);
}

TEST(PosterFamily, AFailTaskFaultCarriesTheChosenMessage) {
    Service s;
    auto token = s.user("failmsg@example.com");
    // The fault has to be set before the task is created. The task is still accepted and gets an
    // id, then ends as failed with this message unchanged.
    s.post("/__control/faults", json::object{{"mode", "fail-task"}, {"message", "积分不足，请充值"}});
    auto id = num(s.post("/api/v1/tasks/drawing", json::object{{"taskType", "drawing"}, {"prompt", "x"}, {"width", 256}, {"height", 256}}, token).json(), "task_id");
    auto done = s.wait_task(id, token);
    EXPECT_EQ(str(done, "status"), "failed");
    EXPECT_EQ(str(done, "errorMessage"), "积分不足，请充值");
}
