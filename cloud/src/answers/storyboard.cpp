// Storyboards of the product video studio: the merged product analysis (facts, campaign role, one
// direction's storyboard and the film's audio plan), the remake of a reference video, and the review
// and rewrite of storyboards. Product storyboards come from the written films of
// storyboard_films.hpp, cut into keyframes of 6-15 s that add up to the asked length.
#include "answers/registry.hpp"
#include "answers/storyboard_films.hpp"

#include <algorithm>
#include <cmath>
#include <regex>

namespace cloud {

namespace {

// A film is written as nine segments, three to each authored shot, which is why film_shot divides
// a segment number by 3 to reach titles, statics and spoken lines. States are read at the
// boundaries 0 to 9, one more than there are segments.
constexpr int kSegments = 9;

// Parsed on the first call and kept for the life of the process, so references into it stay valid.
// A parse error throws, and the next call would try again.
const json::object& films() {
    static const json::object o = json::parse(kStoryboardFilms).as_object();
    return o;
}

// The search resumes behind the inserted name. A product name that itself contains the placeholder
// is therefore not expanded again, and the loop ends.
std::string with_name(std::string s, const std::string& name) {
    const std::string key = "{name}";
    for (auto at = s.find(key); at != std::string::npos; at = s.find(key, at + name.size())) s.replace(at, key.size(), name);
    return s;
}

// An index past the end or an entry that is not a string gives an empty string, so a short list in
// a film leaves a blank field instead of failing the whole answer.
std::string text_at(const json::value& v, std::size_t i) {
    const auto& a = v.as_array();
    return i < a.size() && a[i].is_string() ? std::string(a[i].as_string()) : std::string();
}

// The markers text is empty unless the task has test control, so for ordinary requests this is
// false whatever the prompt contains.
bool marker(const AnswerRequest& req, const std::string& name) { return contains(req.markers, "[[studio:" + name + "]]"); }

// Null stands both for a missing "params" and for one that is not an object; callers then keep
// their defaults. The pointer refers into the task and is valid as long as the task is.
const json::object* inner_params(const AnswerRequest& req) {
    const json::value* p = jfind(req.in.params, "params");
    return p && p->is_object() ? &p->as_object() : nullptr;
}

// The first whole number after a heading of the prompt, or the fallback.
int number_after(const std::string& text, const std::string& heading, int fallback) {
    auto at = text.find(heading);
    if (at == std::string::npos) return fallback;
    static const std::regex digits(R"((\d+))");
    std::smatch m;
    // The remainder needs a variable of its own: the match keeps iterators into it, and they are
    // read after the search. The search is not limited to the heading's line, so the number may
    // stand further down.
    std::string rest = text.substr(at + heading.size());
    return std::regex_search(rest, m, digits) ? std::stoi(m[1]) : fallback;
}

// The JSON block that follows a "# heading" line of a prompt, up to the next blank line and "#".
std::optional<json::value> block_after(const std::string& text, const std::string& heading) {
    // The line break is part of the search, so the heading's words followed by other text on the
    // same line do not count.
    auto at = text.find(heading + "\n");
    if (at == std::string::npos) return std::nullopt;
    auto from = at + heading.size() + 1;
    auto end = text.find("\n\n#", from);
    boost::system::error_code ec;
    // This overload reports bad JSON through the error code instead of throwing. Prose between the
    // JSON and the next heading also counts as an error, and the caller then sees no block at all.
    auto v = json::parse(text.substr(from, end == std::string::npos ? std::string::npos : end - from), ec);
    if (ec) return std::nullopt;
    return v;
}

// Sizes of `parts` consecutive groups over `total` items, as even as possible.
std::vector<int> even_split(int total, int parts) {
    // The remainder goes to the first groups, one each: 20 over 3 gives 7, 7, 6. The number of
    // parts must be above zero, and a total below it leaves groups of size zero.
    std::vector<int> out(parts, total / parts);
    for (int i = 0; i < total % parts; ++i) out[i]++;
    return out;
}

std::string seconds_range(int a, int b) { return std::to_string(a) + "-" + std::to_string(b) + "s"; }

// The thin form keeps the category alone, so a test can see how a caller copes with missing
// product facts.
json::object product_facts_of(const Facts& f, bool thin) {
    if (thin) return json::object{{"category", f.category}};
    return json::object{
        {"productName", f.name},
        {"category", f.category},
        {"structure", f.shape + "外形，结构完整清晰"},
        {"color", join(f.colors, "、")},
        {"material", f.material + "，" + f.finish},
        {"sellingPoints", arr(f.points)},
        {"mainView", "正面45度"},
        {"detectedViews", arr({"正面", "侧面"})},
        {"missingViews", arr({"底部"})},
        {"usableMotionLanguage", arr({"手持转动", "缓推特写", "桌面摆放"})},
        {"motionRiskWarning", "避免商品变形或改变比例"},
        {"mustKeep", arr({"外形比例", "颜色", "LOGO位置"})},
        {"mustNotChange", arr({"商品结构", "材质质感"})},
        {"modelPersona", json::object{{"presence", "无"}, {"notes", "图片中没有人物"}}},
        {"sceneContext", json::object{{"sceneType", "室内桌面"}, {"setting", f.scenes.front()}, {"lighting", "柔和自然光"}, {"palette", join(f.colors, "、")}, {"props", json::array()}, {"atmosphere", "干净明亮"}, {"notes", ""}}},
    };
}

// One keyframe's share of the film, measured twice: in authored segments and in seconds. Cuts
// follow one another without gaps in both measures.
struct Cut {
    int first = 0;  // first segment of the shot
    int count = 0;  // segments it holds
    int start = 0;  // seconds into the film
    int seconds = 0;
};

// Keyframes of 6-15 s adding up to the target: one for a film of 15 s or less (the prompt asks for
// that), else three when that fits, else as few or as many as needed.
std::vector<Cut> cut_film(int target) {
    // The lower bound is the target divided by 15, rounded up, the upper one the target divided by
    // 6, rounded down. For 20 s they are 2 and 3, so three shots of 7, 7 and 6 s; for 46 s they
    // are 4 and 7, so four shots of 12, 12, 11 and 11 s.
    int fewest = (target + 14) / 15, most = std::max(1, target / 6);
    int n = target <= 15 ? 1 : std::clamp(3, std::min(fewest, most), std::max(fewest, most));
    // Each shot needs at least one segment, so there can be no more shots than segments. Targets
    // up to 120 s need at most 8 and stay below this cap.
    n = std::min(n, kSegments);
    std::vector<Cut> cuts;
    auto lengths = even_split(target, n);
    // Segments are shared out apart from the seconds. Three shots get 3, 3, 3 and line up with the
    // authored shots; four get 3, 2, 2, 2, so some begin in the middle of an authored shot.
    auto counts = even_split(kSegments, n);
    int seg = 0, at = 0;
    for (int i = 0; i < n; ++i) {
        cuts.push_back(Cut{seg, counts[i], at, lengths[i]});
        seg += counts[i];
        at += lengths[i];
    }
    return cuts;
}

json::object film_shot(const json::object& film, const Cut& cut, int index, const std::string& name) {
    const json::value& segs = film.at("segments");
    const json::value& states = film.at("states");
    // The authored shot that holds the first segment supplies the static, title, shot type and
    // mode, even when the cut runs on into the next one. With four cuts, the third starts at
    // segment 5 and takes these from authored shot 1, counting from 0.
    int authored = cut.first / 3;
    // A shot never has more beats than seconds: neighbouring segments share a beat when it is short.
    int beats_n = std::min(cut.count, cut.seconds);
    // A film of 4 s is one shot with nine segments, which gives four beats holding 3, 2, 2 and 2
    // segments.
    auto per_beat = even_split(cut.count, beats_n);
    json::array beats, tempo;
    std::vector<std::string> motion;
    int seg = cut.first;
    for (int b = 0; b < beats_n; ++b) {
        // Both ends come from the same formula, so a beat ends exactly where the next begins and
        // the last one ends on the shot's length. Three beats over 7 s run 0-2, 2-5 and 5-7.
        // Seconds count from the start of the shot, not of the film.
        int from = static_cast<int>(std::lround(static_cast<double>(cut.seconds) * b / beats_n));
        int to = static_cast<int>(std::lround(static_cast<double>(cut.seconds) * (b + 1) / beats_n));
        std::string action;
        for (int k = 0; k < per_beat[b]; ++k) action += (k ? "，" : "") + with_name(text_at(segs, seg + k), name);
        std::string from_state = with_name(text_at(states, seg), name);
        // The state behind this beat's last segment is also the state the next beat starts from,
        // so the two texts agree and the action stays continuous.
        std::string to_state = with_name(text_at(states, seg + per_beat[b]), name);
        motion.push_back(seconds_range(from, to) + " " + action);
        beats.push_back(json::object{{"start_second", from}, {"end_second", to}, {"from_state", from_state}, {"trigger_action", action},
                                     {"camera_action", b == 0 ? "稳定机位缓推" : "跟随主体平稳运镜"}, {"cut_reason", ""},
                                     {"visual_focus", name}, {"visible_evidence", action}, {"to_state", to_state}});
        // Just the very first beat of the film is fast and marked as the hook; later shots open at
        // medium tempo.
        bool first_beat = index == 1 && b == 0;
        tempo.push_back(json::object{{"start_second", from}, {"end_second", to}, {"tempo", first_beat ? "快" : "中"}, {"intensity", "中"},
                                     {"information_density", "中"}, {"pause_after", b + 1 == beats_n ? "短停顿" : "无"},
                                     {"motion_function", first_beat ? "钩子" : "动作推进"}});
        seg += per_beat[b];
    }
    std::string static_prompt = with_name(text_at(film.at("statics"), authored), name);
    // Two cuts may share one authored static. The cut that starts inside it gets its own starting
    // state added, so its first frame differs from that of the cut before.
    if (cut.first % 3 != 0) static_prompt += "，画面从「" + with_name(text_at(states, cut.first), name) + "」开始";
    std::string tts;
    json::array roles;
    // A spoken line belongs to the cut that holds the first segment of its authored shot, so it is
    // spoken once however the film is cut. With four cuts holding segments 0-2, 3-4, 5-6 and 7-8,
    // the lines fall to the first three and the last stays silent.
    for (int s = cut.first; s < cut.first + cut.count; ++s) {
        if (s % 3 == 0) tts += with_name(text_at(film.at("shot_tts"), s / 3), name);
        // Roles are gathered from all authored shots the cut touches, in order of first appearance
        // and without repeats.
        for (auto& r : film.at("roles").as_array()[s / 3].as_array())
            if (std::find(roles.begin(), roles.end(), r) == roles.end()) roles.push_back(r);
    }
    std::string title = text_at(film.at("shot_titles"), authored) + (cut.first % 3 ? "（续）" : "");
    // The two-digit form matters beyond display: product_storyboard looks for the serialized
    // "shot-03" to break off a truncated answer. The id must also stay the first key of the shot
    // object for that search to hit.
    std::string id = "shot-" + std::string(index < 10 ? "0" : "") + std::to_string(index);
    std::string mode = text_at(film.at("modes"), authored);
    // This is the same boundary state that the next cut uses as its start state. It is written out
    // twice, as the shot's end and as the handoff, so neighbouring shots agree.
    std::string end_state = with_name(text_at(states, cut.first + cut.count), name);
    return json::object{
        {"shot_id", id},
        {"shot_index", index},
        {"shot_title", title},
        {"duration", cut.seconds},
        {"shot_type", text_at(film.at("shot_types"), authored)},
        {"timeline_roles", roles},
        {"shot_target", title + "：" + with_name(text_at(film.at("statics"), authored), name)},
        {"frame_description", static_prompt},
        {"static_prompt", static_prompt},
        {"motion_prompt", join(motion, "，")},
        {"tts_text", tts},
        {"background_music", jstr(film, "music")},
        {"director_modes", json::array{json::object{{"mode", mode}, {"priority", 1}, {"evidence_from_images", "商品图可见的外观与结构"},
                                                    {"proof_goal", title}, {"safe_motion_boundary", "不改变商品结构与比例"}}}},
        {"proof_strategy", json::object{{"primary_mode", mode}, {"supporting_modes", json::array()}, {"purchase_question", jstr(film, "ad_copy")},
                                        {"visible_proof", ""}, {"unsupported_claims", ""}}},
        {"frame_contract", json::object{{"start_state", with_name(text_at(states, cut.first), name)}, {"beats", beats}, {"end_state", end_state},
                                        {"next_shot_handoff", json::object{{"anchor_type", "action"}, {"anchor_description", end_state}, {"handoff_purpose", "承接下一镜头的首帧状态"}}}}},
        {"tempo_plan", json::object{{"curve", ""}, {"beats", tempo}, {"fast_moment", ""}, {"proof_pause", ""}, {"close_moment", ""}}},
        {"camera_strategy", "稳定机位为主，关键动作缓推特写"},
        {"lighting_strategy", "明亮柔和的电商光，商品主体清晰"},
        {"timeline_strategy", "按动作顺序连续推进，段落首尾相接"},
        {"timeline", json::object{{"start", std::to_string(cut.start) + "s"},
                                  {"end", std::to_string(cut.start + cut.seconds) + "s"}, {"duration", cut.seconds}, {"transition", index == 1 ? "" : "动作衔接"}}},
        {"model_routing", json::object{{"shot_class", mode == "interaction_operation" ? "B_human_interaction" : "A_simple"}, {"reason", "按镜头动作复杂度路由"}}},
        {"quality_summary", "商品外观、结构、比例、颜色材质与LOGO文字与参考图一致，镜头之间状态连续"},
    };
}

std::string product_storyboard(const AnswerRequest& req) {
    const Facts& f = req.facts;
    // Returned before any film is read, as plain prose without structured data, to test callers
    // against a model that ignores the format.
    if (marker(req, "not-json")) return "分镜编排暂时无法完成：模型没有返回结构化结果，请稍后重试。";
    // Only the first direction id sent is used. A missing list, a first entry that is not a
    // string, and an id without a film all end at this default, which must therefore exist among
    // the films.
    std::string id = "product_demo";
    if (const json::object* p = inner_params(req))
        if (auto* ids = jfind(*p, "directionIds"); ids && ids->is_array() && !ids->as_array().empty() && ids->as_array()[0].is_string())
            id = std::string(ids->as_array()[0].as_string());
    if (!films().contains(id)) id = "product_demo";
    const json::object& film = films().at(id).as_object();
    // The length is read from the prompt's own section, with 15 s when the section or its number
    // is missing. The limits keep odd numbers from giving an empty film or more shots than
    // segments: 2 becomes 4, and 500 becomes 120.
    int target = std::clamp(number_after(req.all, "【目标时长与关键帧原则】", 15), 4, 120);
    const std::string& name = f.name;

    json::array shots;
    auto cuts = cut_film(target);
    for (std::size_t i = 0; i < cuts.size(); ++i) shots.push_back(film_shot(film, cuts[i], static_cast<int>(i) + 1, name));

    json::array evidence;
    // A row holds the beat id, the number of the segment that proves it, and where the proof is
    // found. It names a segment and not a shot, because the shot depends on how the film was cut.
    for (auto& e : film.at("evidence").as_array()) {
        const auto& row = e.as_array();
        int seg = static_cast<int>(row[1].as_int64());
        std::string source(row[2].as_string());
        // Walks to the cut that holds the segment and stops at the last one at the latest. For 20
        // s in three cuts, segment 4 lies in the second, so its time range reads 7~14s.
        std::size_t shot = 0;
        while (shot + 1 < cuts.size() && seg >= cuts[shot].first + cuts[shot].count) ++shot;
        const json::object& s = shots[shot].as_object();
        // Static evidence is quoted from the finished shot, so it includes a starting state that
        // film_shot added. A source that is neither "static" nor "tts" quotes the segment's
        // action.
        std::string quote = source == "static" ? jstr(s, "static_prompt")
                            : source == "tts"  ? with_name(text_at(film.at("shot_tts"), seg / 3), name)
                                               : with_name(text_at(film.at("segments"), seg), name);
        evidence.push_back(json::object{{"beat_id", row[0]}, {"status", "satisfied"}, {"source", source},
                                        {"time_range", std::to_string(cuts[shot].start) + "~" + std::to_string(cuts[shot].start + cuts[shot].seconds) + "s"},
                                        {"evidence", quote}, {"causal_reason", "由前一节点的动作自然引出"}, {"confidence", 0.9}});
    }
    std::string label = jstr(film, "label");
    json::object direction{
        {"direction_id", id},
        {"direction_label", label},
        {"video_positioning", with_name(jstr(film, "story_plan"), name)},
        {"ad_copy", jstr(film, "ad_copy")},
        {"background_audio", jstr(film, "background_audio")},
        {"story_plan", with_name(jstr(film, "story_plan"), name)},
        {"product_locks", arr({"外形比例", "颜色材质", "LOGO/文字"})},
        {"semantic_evidence", evidence},
        {"value_arc", json::object{{"value_hook", jstr(film, "ad_copy")}, {"value_proof", f.points[0]}, {"experience_payoff", f.points[1]}, {"sharing_payoff", "值得推荐给身边的人"}}},
        {"storyboard_sets", json::array{json::object{{"set_id", "A"}, {"set_title", label + "分镜表"}, {"set_positioning", jstr(film, "ad_copy")},
                                                     {"duration_plan", "共 " + std::to_string(target) + " 秒，" + std::to_string(cuts.size()) + " 个关键帧"},
                                                     {"shots", shots}}}},
    };
    // Just films that carry this contract pass it on; for the others the key is left out, not sent
    // empty.
    if (auto* tvc = jfind(film, "tvc")) direction["tvc_creative_contract"] = *tvc;
    json::object audio{{"ttsFullScript", with_name(jstr(film, "tts"), name)}, {"ttsStyle", jstr(film, "tts_style")}, {"ttsLoudness", "人声响度统一，约 -16 LUFS"},
                       {"voiceConsistency", "全片同一说话人、同一语速"}, {"backgroundMusic", jstr(film, "music")}, {"musicTempo", "中速"},
                       {"mixingRule", "人声在前，音乐低于人声 12 dB"}, {"musicEmotion", "积极温暖"}, {"soundEffects", "关键动作配轻微音效"},
                       {"soundConsistencyRule", "全片一首音乐贯穿，不在镜头之间换曲"}, {"musicMode", "inspiration"}, {"musicTitle", label},
                       {"musicInstrumental", true}, {"musicStyleDesc", jstr(film, "music")}, {"lyrics", ""}};
    // The audio plan and campaign role are built apart from the direction, so they remain in the
    // answer when the marker below drops the directions.
    json::object o{{"productFacts", product_facts_of(f, marker(req, "thin-facts"))},
                   {"campaignDirections", json::array{json::object{{"direction_id", id}, {"direction_label", label}, {"campaign_role", jstr(film, "ad_copy")},
                                                                   {"primary_purchase_reason", f.points[0]}, {"avoid_from_other_directions", json::array()}}}},
                   {"global_audio_plan", audio}};
    if (!marker(req, "no-directions")) o["directions"] = json::array{direction};
    if (marker(req, "truncated")) {
        // The answer breaks off after the second shot, as a model cut short by its length limit does.
        std::string text = json::serialize(o);
        // The comma in front is cut off too, so the text stops right after a complete second shot
        // while the arrays and objects around it stay open. Films under 18 s have fewer than three
        // shots, so nothing is found and the JSON comes whole.
        auto cut = text.find(",{\"shot_id\":\"shot-03\"");
        return req.facts.name + "视频分镜\n商品视频分析完成。\n\n【STRUCTURED_DATA】\n" + (cut == std::string::npos ? text : text.substr(0, cut));
    }
    return structured(o, req.facts.name + "视频分镜", "商品视频分析完成。");
}

// ---------------------------------------------------------------------------------------------
// remake of a reference video

std::string remake(const AnswerRequest& req) {
    const Facts& f = req.facts;
    // Zero means the length of the reference video is unknown. It stays zero when the caller sends
    // no number, and fractions of a second are dropped.
    int total = 0;
    if (const json::object* p = inner_params(req))
        if (auto n = jnum(*p, "video_duration_seconds")) total = static_cast<int>(*n);
    bool ranges = !marker(req, "no-time-range");
    // The look describes the still first frame, the move what happens in it; both carry the name
    // placeholder.
    struct Beat {
        const char* look;
        const char* move;
    };
    static const Beat beats[] = {
        {"清晨窗边的桌面上，{name}沐浴在斜射的晨光里，近景构图", "晨光缓缓扫过{name}表面，镜头平稳推近"},
        {"近景：一只手握住{name}，背景虚化的居家环境", "手部拿起{name}转向镜头，节奏轻快地展示细节"},
        {"中景：{name}放回桌面，画面温暖明亮", "镜头缓缓拉开，{name}在晨光里定格"},
    };
    json::array shots, reference;
    // One shot for each 12 s begun, but at least two: 10 s gives two shots of 5 s, and 25 s gives
    // three of 9, 8 and 8 s. An unknown length gives none.
    int n = total <= 0 ? 0 : std::max(2, (total + 11) / 12);
    // even_split divides by the number of parts, so it must not be called when there are no shots.
    auto lengths = n ? even_split(total, n) : std::vector<int>{};
    int at = 0;
    for (int i = 0; i < n; ++i) {
        // Shots beyond the third reuse the last look and move.
        const Beat& b = beats[std::min(i, 2)];
        int d = lengths[i], half = d / 2;
        std::string move = with_name(b.move, f.name);
        // The two halves cover the shot without a gap: 9 s becomes 0-4s and 4-9s. With the marker,
        // the same motion is told without seconds, for testing callers that expect time ranges.
        std::string motion = ranges ? seconds_range(0, half) + " " + move + "，" + seconds_range(half, d) + " 动作放慢，画面稳定停留" : move + "，随后动作放慢";
        // The reference entry and the shot below are made in the same pass from the same start and
        // length, so the remake follows the reference timeline second by second.
        reference.push_back(json::object{{"start", at}, {"end", at + d}, {"duration", d}, {"composition", "近景居中"}, {"cameraMotion", "缓推"},
                                         {"rhythm", "舒缓"}, {"action", "手持展示"}, {"themeFunction", i == 0 ? "开场氛围" : "细节展示"},
                                         {"lighting", "晨光侧逆光"}, {"audioMoment", i == 0 ? "音乐进入" : "节拍点"}});
        shots.push_back(json::object{
            {"id", "shot-" + std::to_string(i + 1)},
            {"index", i + 1},
            {"title", i == 0 ? "晨光开场" : "细节展示" + std::to_string(i)},
            {"shotType", "复刻镜头"},
            {"shotTarget", "复刻参考视频第 " + std::to_string(i + 1) + " 段的构图与运镜"},
            {"referenceShotMapping", json::object{{"start", at}, {"end", at + d}, {"duration", d}, {"composition", "近景居中"}, {"cameraMotion", "缓推"},
                                                  {"action", "手持展示"}, {"themeFunction", i == 0 ? "开场氛围" : "细节展示"}}},
            {"camera_strategy", "沿用参考视频的缓推与平移"},
            {"rhythm_strategy", "舒缓开场，细节处放慢"},
            {"timeline", json::object{{"start", std::to_string(at) + "s"}, {"end", std::to_string(at + d) + "s"}, {"duration", d}}},
            {"duration", d},
            {"staticPrompt", with_name(b.look, f.name)},
            {"motionPrompt", motion},
            {"ttsText", i == 0 ? "新的一天，从" + f.name + "开始。" : f.points[i % f.points.size()] + "。"},
            {"backgroundAudio", "清晨木吉他"},
            {"modelRouting", json::object{{"shotClass", "A_simple"}, {"reason", "静物与手部展示"}}},
        });
        at += d;
    }
    // With an unknown length the answer keeps its full shape: the shot list is empty and the logic
    // field carries the error text, so the caller can tell this case from a broken answer.
    json::object set{{"set_id", "S1"}, {"set_title", "晨光节奏复刻"}, {"set_positioning", "复刻参考视频的晨光氛围与缓推节奏"},
                     {"durationPlan", json::object{{"referenceTotalDuration", total}}},
                     {"source_reference_logic", total > 0 ? "按参考视频的真实时长与段落逐段复刻" : "video_duration_error：参考视频时长未知，无法按真实时长拆解镜头"},
                     {"shots", shots}};
    json::object o{
        {"productAnalysis", json::object{{"productName", f.name}, {"category", f.category}, {"structure", f.shape}, {"colors", arr(f.colors)},
                                         {"materials", arr({f.material})}, {"sellingPoints", arr(f.points)}, {"isWearable", false},
                                         {"mustKeepElements", arr({"外形比例", "颜色"})}, {"forbiddenChanges", arr({"改变结构", "改变颜色"})},
                                         {"suitableScenes", arr(f.scenes)}}},
        {"referenceTimelineAnalysis", json::object{{"estimatedTotalDurationSeconds", total}, {"durationConfidence", 0.95}, {"shotCount", n}, {"referenceShots", reference}}},
        {"referenceVideoAnalysis", json::object{{"theme", "清晨生活方式"}, {"coreHook", "晨光中的第一眼"}, {"rhythm", "舒缓"}, {"cameraLanguage", "缓推与平移"}}},
        {"direction", json::object{{"direction_id", "clone_direction_1"}, {"theme_name", "晨光节奏"}, {"direction_label", "晨光节奏复刻"},
                                   {"direction_goal", "迁移参考视频的晨光氛围与缓推节奏，重构" + f.name + "的商品视频"},
                                   {"narrative_arc", arr({"晨光开场", "细节展示", "定格收束"})}, {"direction_visual_style", "温暖清透"},
                                   {"direction_lighting", "晨光侧逆光"}, {"direction_audio", "木吉他轻音乐"}, {"direction_product_consistency", "商品外观以商品图为准"}}},
        {"storyboard_set", set},
        {"globalAudioPlan", json::object{{"ttsFullScript", "新的一天，从" + f.name + "开始。" + f.points[0] + "，" + f.points[1] + "。"},
                                         {"ttsStyle", "温柔舒缓"}, {"backgroundMusic", "清晨木吉他轻音乐"}}},
    };
    return structured(o, req.facts.name + "复刻分镜", "视频复刻分析完成。");
}

// ---------------------------------------------------------------------------------------------
// review and rewrite

std::string review(const AnswerRequest& req) {
    json::array reviews;
    int total = 0, count = 0;
    // The storyboards under review are read back from the prompt. If the block is missing or
    // unreadable, the list stays empty and the answer reports an overall score of 0.
    if (auto payload = block_after(req.all, "# 待评审分镜"); payload && payload->is_object())
        if (auto* list = jfind(payload->as_object(), "directions"); list && list->is_array())
            for (auto& d : list->as_array()) {
                // Skipped entries get no review and do not count in the average.
                if (!d.is_object()) continue;
                auto* shots = jfind(d.as_object(), "shots");
                int n = shots && shots->is_array() ? static_cast<int>(shots->as_array().size()) : 0;
                // The score depends on the number of shots alone, which makes it predictable:
                // three shots give 87, and six or more reach the cap of 95. The cap leaves room
                // for the consistency score, which adds 2.
                int score = std::clamp(78 + 3 * n, 0, 95);
                total += score;
                ++count;
                reviews.push_back(json::object{
                    {"direction_id", jstr(d, "direction_id")}, {"direction_label", jstr(d, "direction_label")}, {"direction_score", score},
                    {"clarity_score", score}, {"story_score", score - 2}, {"static_prompt_score", score}, {"motion_prompt_score", score - 4},
                    {"product_consistency_score", score + 2}, {"story_completeness_score", score - 1}, {"continuity_score", score - 3},
                    {"cinematic_quality_score", score - 5},
                    {"issues", arr({"第 " + std::to_string(std::max(n, 1)) + " 镜收尾动作略显仓促，缺少定格停留"})},
                    {"suggestions", arr({"在第 " + std::to_string(std::max(n, 1)) + " 镜末尾加入半秒定格，让商品状态被看清"})},
                });
            }
    // Whole-number average, guarded against division by zero: 87 and 90 give 88.
    json::object o{{"overall_score", count ? total / count : 0},
                   {"overall_comments", count ? "分镜结构完整，节奏清楚，收尾可以再稳一些。" : "没有可评审的分镜。"},
                   {"directions_review", reviews},
                   {"global_issues", arr({"收尾镜头停留不足"})},
                   {"optimization_priority", arr({"加强最后一镜的定格"})}};
    return structured(o, req.facts.name + "分镜评审", "分镜评审完成。");
}

std::string optimise(const AnswerRequest& req) {
    json::array directions;
    if (auto payload = block_after(req.all, "# 原始分镜数据"); payload && payload->is_object())
        if (auto* list = jfind(payload->as_object(), "original_directions"); list && list->is_array())
            for (auto& d : list->as_array()) {
                if (!d.is_object()) continue;
                // Works on a copy of the direction as sent, so fields this code does not know come
                // back unchanged.
                json::object out = d.as_object();
                out.erase("storyboard_set_duration_summaries");
                // The review asked for a steadier ending: the last shot's motion gets it, the rest stays.
                if (auto* shots = out.if_contains("shots"); shots && shots->is_array() && !shots->as_array().empty()) {
                    auto& last = shots->as_array().back().as_object();
                    // The old text is read before the key is written, so the ending is appended
                    // and nothing the motion said is lost.
                    last["motion_prompt"] = jstr(last, "motion_prompt") + "，结尾定格停留半秒";
                }
                directions.push_back(out);
            }
    return structured(json::object{{"directions", directions}}, req.facts.name + "分镜优化", "分镜优化完成。");
}

// Building these objects registers the answers before requests arrive. A cue may be claimed once,
// but a function may serve several.
const Answer reviewed{{CueField::Mode, "storyboard_review"}, review};
const Answer optimised{{CueField::Mode, "storyboard_optimize"}, optimise};
const Answer merged{{CueField::AnalysisKind, "image_to_video_merged_analysis"}, product_storyboard};
const Answer shot_list{{CueField::AnalysisKind, "shot_list"}, remake};
// The same remake also answers by task type. Since the analysis kind is looked at first, a task of
// this type that sends another registered kind gets that kind's answer.
const Answer remake_by_type{{CueField::TaskType, "video_clone_analysis"}, remake};

}  // namespace

}  // namespace cloud
