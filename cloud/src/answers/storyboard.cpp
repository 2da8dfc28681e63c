// Storyboards: review and optimisation of a storyboard, and the shot plans of product videos and
// video remakes.
#include "answers/registry.hpp"

namespace cloud {

namespace {

std::string review(const AnswerRequest&) {
    json::object o{{"overall_score", 86},
                   {"overall_comments", "分镜结构完整，节奏流畅，卖点表达清晰。"},
                   {"directions_review", json::array()},
                   {"global_issues", arr({"部分镜头时长偏长"})},
                   {"optimization_priority", arr({"缩短开场镜头", "加强卖点特写"})}};
    return structured(o, "分镜评审完成。");
}

std::string optimise(const AnswerRequest&) {
    return structured(json::object{{"directions", json::array()}}, "分镜优化完成。");
}

std::string shot_plan(const AnswerRequest& req) {
    const Facts& f = req.facts;
    json::array shots;
    for (int i = 0; i < 3; ++i) {
        std::string range = std::to_string(i * 3) + "-" + std::to_string(i * 3 + 3) + "s";
        shots.push_back(json::object{{"shot_id", "shot-" + std::to_string(i + 1)},
                                     {"index", i + 1},
                                     {"time_range", range},
                                     {"duration", 3},
                                     {"title", f.points[i]},
                                     {"static_prompt", f.name + "，" + f.points[i] + "，" + range},
                                     {"motion_prompt", "镜头缓慢推进，" + range},
                                     {"narration", f.points[i]}});
    }
    json::object audio{{"bgm", "轻快温暖的背景音乐"}, {"narration_style", "亲切自然"}};
    if (req.kind == "shot_list" || req.in.task_type == "video_clone_analysis") {
        json::object o{{"productAnalysis", product_facts(f)},
                       {"referenceTimelineAnalysis", json::array()},
                       {"referenceVideoAnalysis", json::object{{"style", "生活方式短片"}, {"pace", "中等"}}},
                       {"direction", json::object{{"direction_id", "d1"}, {"label", "卖点展示"}}},
                       {"storyboard_set", json::object{{"set_id", "s1"}, {"shots", shots}}},
                       {"globalAudioPlan", audio}};
        return structured(o, "视频复刻分析完成。");
    }
    json::object o{{"productFacts", product_facts(f)},
                   {"campaignDirections", arr({"卖点展示", "场景种草"})},
                   {"directions", json::array{json::object{
                                      {"direction_id", "d1"},
                                      {"direction_label", "卖点展示"},
                                      {"storyboard_sets", json::array{json::object{{"set_id", "s1"}, {"shots", shots}}}}}}},
                   {"global_audio_plan", audio}};
    return structured(o, "商品视频分析完成。");
}

const Answer reviewed{{CueField::Mode, "storyboard_review"}, review};
const Answer optimised{{CueField::Mode, "storyboard_optimize"}, optimise};
const Answer merged{{CueField::AnalysisKind, "image_to_video_merged_analysis"}, shot_plan};
const Answer shot_list{{CueField::AnalysisKind, "shot_list"}, shot_plan};
const Answer remake{{CueField::TaskType, "video_clone_analysis"}, shot_plan};

}  // namespace

}  // namespace cloud
