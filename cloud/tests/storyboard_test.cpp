// The studio's storyboard answers: product storyboards of every direction fit the asked length in
// keyframes of 6-15 s with continuous beats and evidence for each beat; remakes follow the measured
// video; reviews score each direction sent; rewrites change one motion prompt; test markers break
// answers the ways real models do.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <regex>

#include "results/results.hpp"
#include "service/util.hpp"

namespace json = boost::json;

namespace {

const char* kDirections[] = {"ugc_seed", "drama_sell", "product_demo", "product_talk", "tvc_ad", "pain_solution", "unboxing", "reaction_show"};

// Builds the input that the tests hand straight to cloud::analysis_answer, with no server between.
// test_markers is switched on so that "[[studio:...]]" in a prompt takes effect; prompts without a
// marker are unaffected.
cloud::TaskInput analysis(const std::string& prompt, json::object params) {
    cloud::TaskInput in;
    in.task_type = "image_analysis";
    in.prompt = prompt;
    in.params = std::move(params);
    in.test_markers = true;
    return in;
}

json::object product_request_params(const std::string& direction) {
    return json::object{{"mode", "reference_image_video"},
                        {"params", json::object{{"analysisKind", "image_to_video_merged_analysis"}, {"directionIds", json::array{json::value(direction)}}}}};
}

// The wanted length travels in the wording of the prompt and not in a parameter, so this sentence
// is what the answer has to read it from. extra goes at the very end and carries the markers.
std::string storyboard_prompt(int seconds, const std::string& extra = "") {
    return "你是商品广告创意总监。\n【目标时长与关键帧原则】\n每个分镜表总时长约 " + std::to_string(seconds) + " 秒，允许上下浮动 2 秒。\n" + extra;
}

// An answer is free text, then a marker line, then JSON up to the end. The newline belongs to the
// marker, and parse throws if anything but white space follows the JSON.
json::object data_of(const std::string& answer) {
    auto at = answer.find("【STRUCTURED_DATA】\n");
    EXPECT_NE(at, std::string::npos) << answer.substr(0, 200);
    return json::parse(answer.substr(at + std::string("【STRUCTURED_DATA】\n").size())).as_object();
}

// The result refers into data, so the caller must keep the parsed object in a variable for as long
// as it uses the shots. It looks at the first direction and its first set, which is enough because
// each request names one direction.
const json::array& shots_of(const json::object& data) {
    return data.at("directions").as_array()[0].at("storyboard_sets").as_array()[0].at("shots").as_array();
}

}  // namespace

TEST(Storyboard, ProductStoryboardsFitTheLengthWithContinuousBeatsForEveryDirection) {
    for (const char* direction : kDirections) {
        // The lengths lie around the 15 s limit of one keyframe: 15 still fits in one, 16 needs a
        // second, and 7 is close to the 6 s minimum.
        for (int target : {30, 15, 16, 60, 7, 120}) {
            auto data = data_of(cloud::analysis_answer(analysis(storyboard_prompt(target), product_request_params(direction))));
            const auto& d = data.at("directions").as_array()[0].as_object();
            EXPECT_EQ(cloud::jstr(d, "direction_id"), direction);
            int total = 0;
            const auto& shots = shots_of(data);
            for (auto& s : shots) {
                int seconds = static_cast<int>(s.at("duration").as_int64());
                if (target >= 6) {
                    EXPECT_GE(seconds, 6) << direction << " " << target;
                    EXPECT_LE(seconds, 15) << direction << " " << target;
                }
                total += seconds;
                const auto& beats = s.at("frame_contract").at("beats").as_array();
                // at and state walk along the beats: each beat must start at the second and in the
                // state where the one before ended. Time counts from 0 inside each shot and not
                // from the start of the video.
                std::int64_t at = 0;
                std::string state = std::string(s.at("frame_contract").at("start_state").as_string());
                for (auto& b : beats) {
                    EXPECT_EQ(b.at("start_second").as_int64(), at) << direction << " " << target;
                    // The end must be strictly later, so a beat of no length fails even though it
                    // would leave no gap.
                    EXPECT_GT(b.at("end_second").as_int64(), at);
                    EXPECT_EQ(std::string(b.at("from_state").as_string()), state);
                    at = b.at("end_second").as_int64();
                    state = std::string(b.at("to_state").as_string());
                }
                // The last beat must end exactly with the shot. This also catches an empty list of
                // beats, since at would still be 0.
                EXPECT_EQ(at, seconds);
                EXPECT_EQ(state, std::string(s.at("frame_contract").at("end_state").as_string()));
                // The prompt must open with its own time range, such as "0-10s ", again counted
                // from the start of the shot.
                EXPECT_TRUE(std::regex_search(std::string(s.at("motion_prompt").as_string()), std::regex(R"(^0-\d+s )")));
                // A leftover "{name}" would mean that a template was sent out without the
                // product's name filled in.
                EXPECT_EQ(std::string(s.at("static_prompt").as_string()).find("{name}"), std::string::npos);
            }
            // The prompt allows two seconds either way, but the sum has to hit the asked length
            // exactly.
            EXPECT_EQ(total, target) << direction;
            if (target == 30) EXPECT_EQ(shots.size(), 3u) << direction;
            if (target <= 15) EXPECT_EQ(shots.size(), 1u) << direction << " " << target;
            // 16 s is over the limit for one shot, and two shots of at least 6 s each fit into it,
            // so the answer has to be 2.
            if (target == 16) EXPECT_EQ(shots.size(), 2u) << direction;
            for (auto& e : d.at("semantic_evidence").as_array()) {
                EXPECT_EQ(e.at("status").as_string(), "satisfied");
                EXPECT_FALSE(e.at("evidence").as_string().empty());
            }
            std::string script(data.at("global_audio_plan").at("ttsFullScript").as_string());
            // 10 to 20 s of speech at about four characters a second.
            auto chars = json::string(script).size() / 3;
            EXPECT_GE(chars, 40u) << direction;
            EXPECT_LE(chars, 80u) << direction;
        }
    }
}

TEST(Storyboard, UnboxingOpensSealedAndTvcNamesItsProposition) {
    auto unboxing = data_of(cloud::analysis_answer(analysis(storyboard_prompt(30), product_request_params("unboxing"))));
    std::string first(shots_of(unboxing)[0].at("static_prompt").as_string());
    EXPECT_NE(first.find("封口未拆"), std::string::npos);
    auto& evidence = unboxing.at("directions").as_array()[0].at("semantic_evidence").as_array();
    // The count is asserted because the lines below index into the array; going on with fewer
    // entries would read past its end.
    ASSERT_EQ(evidence.size(), 4u);
    EXPECT_EQ(evidence[0].at("beat_id").as_string(), "sealed");
    // The ranges count from the start of the whole video, unlike beats, and follow the three 10 s
    // keyframes of a 30 s storyboard.
    EXPECT_EQ(evidence[0].at("time_range").as_string(), "0~10s");
    EXPECT_EQ(evidence[1].at("time_range").as_string(), "10~20s");
    EXPECT_EQ(evidence[2].at("time_range").as_string(), "20~30s");

    auto tvc = data_of(cloud::analysis_answer(analysis(storyboard_prompt(30), product_request_params("tvc_ad"))));
    const auto& d = tvc.at("directions").as_array()[0].as_object();
    std::string proposition(d.at("tvc_creative_contract").at("brand_proposition").as_string());
    // Writing all the shots out as one text finds the proposition in whichever field carries it;
    // serialize leaves Chinese characters as they are, so a plain search works.
    EXPECT_NE(json::serialize(shots_of(tvc)).find(proposition), std::string::npos);
}

TEST(Storyboard, RemakeFollowsTheMeasuredLength) {
    // Here the length comes from video_duration_seconds in the parameters, as measured on the
    // source video, and the prompt names none.
    auto in = analysis("你是世界级电商广告导演", json::object{{"mode", "video_clone"}, {"params", json::object{{"analysisKind", "shot_list"}, {"video_duration_seconds", 12}}}});
    // The helper fills in image_analysis, so the type is replaced before the first call.
    in.task_type = "video_clone_analysis";
    auto data = data_of(cloud::analysis_answer(in));
    EXPECT_EQ(data.at("referenceTimelineAnalysis").at("estimatedTotalDurationSeconds").as_int64(), 12);
    std::int64_t total = 0;
    // A remake has one storyboard_set at the top level and writes motionPrompt in camel case, so
    // shots_of, which expects directions and sets, does not fit it.
    for (auto& s : data.at("storyboard_set").at("shots").as_array()) {
        total += s.at("duration").as_int64();
        EXPECT_TRUE(std::regex_search(std::string(s.at("motionPrompt").as_string()), std::regex(R"(\d+-\d+s)")));
    }
    EXPECT_EQ(total, 12);

    // The same input is used again with the marker added, so any difference in the answer comes
    // from the marker. The pattern below allows spaces round the dash, to catch a range written in
    // a looser form too.
    in.prompt += " [[studio:no-time-range]]";
    auto bare = data_of(cloud::analysis_answer(in));
    for (auto& s : bare.at("storyboard_set").at("shots").as_array())
        EXPECT_FALSE(std::regex_search(std::string(s.at("motionPrompt").as_string()), std::regex(R"(\d+\s*-\s*\d+)")));
}

TEST(Storyboard, ReviewScoresEachDirectionAndRewriteChangesOneMotion) {
    json::object payload{{"directions", json::array{json::object{{"direction_id", "product_demo"}, {"direction_label", "产品演示"}, {"shots", json::array{json::object{}, json::object{}}}},
                                                    json::object{{"direction_id", "unboxing"}, {"direction_label", "开箱种草"}, {"shots", json::array{json::object{}}}}}}};
    // The directions to score are embedded in the prompt as JSON between two headings, and the
    // answer has to find them there. Two go in, so two must come back, in the same order.
    auto review = data_of(cloud::analysis_answer(analysis("你是电商商品视频分镜质量总监。\n\n# 待评审分镜\n" + json::serialize(payload) + "\n\n# 评审标准\n1. …", json::object{{"mode", "storyboard_review"}})));
    const auto& list = review.at("directions_review").as_array();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].at("direction_id").as_string(), "unboxing");
    EXPECT_GT(review.at("overall_score").as_int64(), 0);

    // The two shots have different prompts, so the checks below can tell which was rewritten: "a"
    // must come back word for word and "b" must not.
    json::object original{{"original_directions", json::array{json::object{
                                                      {"direction_id", "product_demo"},
                                                      {"storyboard_set_duration_summaries", json::array()},
                                                      {"shots", json::array{json::object{{"shot_id", "a"}, {"motion_prompt", "0-10s 推近"}},
                                                                            json::object{{"shot_id", "b"}, {"motion_prompt", "0-10s 收束"}}}}}}}};
    auto rewrite = data_of(cloud::analysis_answer(analysis("基于之前的分镜评审结果\n\n# 原始分镜数据\n" + json::serialize(original) + "\n\n# 输出要求\n", json::object{{"mode", "storyboard_optimize"}})));
    const auto& shots = rewrite.at("directions").as_array()[0].at("shots").as_array();
    EXPECT_EQ(shots[0].at("motion_prompt").as_string(), "0-10s 推近");
    EXPECT_NE(shots[1].at("motion_prompt").as_string(), "0-10s 收束");
    // The summaries were sent in with the direction but must not come back, although the rest of
    // the direction does.
    EXPECT_FALSE(rewrite.at("directions").as_array()[0].as_object().contains("storyboard_set_duration_summaries"));
}

TEST(Storyboard, MarkersBreakTheAnswerAsAsked) {
    auto answer = [](const std::string& marker) { return cloud::analysis_answer(analysis(storyboard_prompt(30, marker), product_request_params("product_demo"))); };
    // This answer is searched as text because data_of would fail on it. With no brace anywhere, a
    // reader hunting for an object in the text finds none either.
    EXPECT_EQ(answer("[[studio:not-json]]").find('{'), std::string::npos);
    EXPECT_FALSE(data_of(answer("[[studio:no-directions]]")).contains("directions"));
    EXPECT_EQ(data_of(answer("[[studio:thin-facts]]")).at("productFacts").as_object().size(), 1u);
    std::string cut = answer("[[studio:truncated]]");
    auto at = cut.find("【STRUCTURED_DATA】\n");
    // Passing an error code makes parse report the failure there instead of throwing, so the
    // broken JSON can be the expected result.
    boost::system::error_code ec;
    (void)json::parse(cut.substr(at + std::string("【STRUCTURED_DATA】\n").size()), ec);
    EXPECT_TRUE(ec) << "the cut answer is no complete JSON";
    // A 30 s storyboard has three shots. The cut must fall after the second is named and before
    // the third, so the answer breaks off partway and is not just empty.
    EXPECT_NE(cut.find("\"shot-02\""), std::string::npos);
    EXPECT_EQ(cut.find("\"shot-03\""), std::string::npos);
}
