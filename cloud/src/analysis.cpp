// Answer texts of analysis and text tasks. The caller is recognised by its body, and the answer
// takes the shape that caller reads: "【STRUCTURED_DATA】" plus one JSON object, bracketed lines,
// or free Markdown.

#include <map>

#include "render.hpp"
#include "results.hpp"

namespace cloud {

namespace {

// An xor-then-multiply hash whose result is the same in every run, which std::hash does not
// promise. Overflow wraps modulo 2^64 by the rules of unsigned arithmetic. Reading the bytes as
// unsigned char keeps those of Chinese text from being sign-extended before the xor.
std::uint64_t hash_of(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The invented product that the answer builders below draw on. One answer uses a single Facts
// throughout, so its name, material, colours and selling points agree across all sections.
struct Facts {
    std::string name, category, material, finish, shape, audience, price;
    std::vector<std::string> colors, points, scenes, keywords, styles;
};

// Picks a product and a colour pair from the seed alone, so repeating a request gives the same
// facts. The low bits of the hash choose the row and the bits from 8 upwards the colours, which
// lets the two vary separately, 16 combinations in all. A hash ending in 0x0302 gives row 2, the
// T-shirt, and colour set 3, black and silver.
Facts facts_for(const std::string& seed) {
    struct Base {
        const char* name;
        const char* category;
        const char* material;
        const char* finish;
        const char* shape;
        const char* audience;
        const char* price;
        std::vector<std::string> points;
        std::vector<std::string> scenes;
    };
    // Every row needs at least three points and two scenes: analysis_answer reads points[0] to
    // points[2] and scenes[0] and scenes[1] without checking the size.
    static const std::vector<Base> table = {
        {"陶瓷马克杯", "家居餐具", "高温陶瓷", "哑光釉面", "圆润简约", "25-35岁都市白领", "39-69元",
         {"高温烧制更耐用", "哑光釉面手感细腻", "大容量满足日常饮用", "可进微波炉和洗碗机", "简约设计百搭桌面"},
         {"办公桌面", "居家早餐", "下午茶"}},
        {"不锈钢保温杯", "水具杯具", "304不锈钢", "磨砂喷涂", "修长直筒", "通勤上班族与学生", "59-99元",
         {"真空双层长效保温", "304不锈钢安全放心", "一键开盖单手操作", "防漏密封随身携带", "轻量机身通勤无负担"},
         {"通勤路上", "户外运动", "办公室"}},
        {"纯棉T恤", "服饰上装", "精梳纯棉", "柔软亲肤", "宽松廓形", "18-30岁年轻人", "79-129元",
         {"精梳纯棉透气亲肤", "宽松版型不挑身材", "水洗不易变形", "多色可选百搭", "细节走线做工扎实"},
         {"日常街拍", "周末出游", "居家休闲"}},
        {"无线蓝牙耳机", "数码配件", "ABS工程塑料", "高光烤漆", "小巧圆润", "学生与年轻上班族", "129-299元",
         {"蓝牙稳定连接低延迟", "长续航满足全天使用", "入耳舒适久戴不痛", "通话降噪更清晰", "充电仓小巧便携"},
         {"地铁通勤", "健身运动", "居家追剧"}},
    };
    auto h = hash_of(seed);
    const Base& b = table[h % table.size()];
    Facts f;
    f.name = b.name;
    f.category = b.category;
    f.material = b.material;
    f.finish = b.finish;
    f.shape = b.shape;
    f.audience = b.audience;
    f.price = b.price;
    f.points = b.points;
    f.scenes = b.scenes;
    Rgb c = prompt_colour(seed);
    (void)c;
    static const std::vector<std::string> colour_sets[] = {{"米白", "浅灰"}, {"雾蓝", "白色"}, {"燕麦色", "咖啡色"}, {"黑色", "银色"}};
    // The 4 is the number of entries in colour_sets and has to change with it.
    f.colors = colour_sets[(h >> 8) % 4];
    f.keywords = {"干净", "质感", "温暖", "生活方式"};
    f.styles = {"简约清新", "自然光影", "高级质感"};
    return f;
}

json::array arr(const std::vector<std::string>& v) {
    json::array a;
    for (auto& s : v) a.push_back(json::value(s));
    return a;
}

// The separator goes before each item except the first, so an empty list gives an empty text and a
// single item stands alone.
std::string join(const std::vector<std::string>& v, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
    return out;
}

// Shared by the video, buyer-show, direction-list, product-analyst and visual-strategy answers,
// which place it under product, productFacts or productAnalysis. A key renamed here changes in all
// of them. Single facts such as the material are still wrapped in arrays, and the colours appear
// twice, as a list and as one joined text.
json::object product_facts(const Facts& f) {
    return json::object{
        {"productName", f.name},
        {"category", f.category},
        {"materials", arr({f.material})},
        {"surfaceFinish", f.finish},
        {"shapeLanguage", f.shape},
        {"colors", arr(f.colors)},
        {"targetAudience", f.audience},
        {"priceRange", f.price},
        {"sellingPoints", arr(f.points)},
        {"scenes", arr(f.scenes)},
        {"designStyle", "简约现代"},
        {"brandStory", "专注日常好物，以用心品质陪伴生活"},
        {"packaging", "环保纸盒包装"},
        {"afterSalePolicy", "7天无理由退换"},
        {"styleNote", "保持商品真实外观与比例"},
        {"colorScheme", join(f.colors, "、")},
        {"craftDetails", arr({f.finish, "细节做工精致"})},
        {"detailFeatures", arr({f.shape + "外形", f.material + "材质"})},
        {"functions", arr({f.points.front()})},
        {"comparisonPoints", arr({"同价位更耐用", "细节更讲究"})},
        {"specs", json::array{json::object{{"name", "材质"}, {"value", f.material}, {"unit", ""}}}},
    };
}

// Used only by the direction-list answer. The buyer-show answer builds a styleDNA of its own with
// a different set of keys, so a change here does not reach it.
json::object style_dna(const Facts& f) {
    return json::object{
        {"scene", f.scenes.front()},
        {"space", "明亮通透的室内空间"},
        {"lighting", "柔和的自然侧光"},
        {"composition", "商品居中，三分构图留白"},
        {"color", join(f.colors, "与") + "为主的低饱和配色"},
        {"emotion", "温暖、安心"},
        {"photography", "50mm 镜头，浅景深"},
        {"props", "绿植、木质托盘"},
        {"layoutMotifs", "简洁的线条与色块"},
        {"cinematicScenario", "清晨阳光洒在桌面"},
        {"premiumCues", "细腻材质特写"},
        {"productIntegrationMethod", "商品自然融入生活场景"},
        {"people", json::array()},
    };
}

// The key shows up only in the goal text. All other fields depend on the facts alone, so the
// briefs of one answer are otherwise identical. Needs at least two points and one scene.
json::object direction_brief(const Facts& f, const std::string& key) {
    return json::object{
        {"goal", "突出" + f.points.front() + "（" + key + "）"},
        {"consumerIntent", "希望买到好用又好看的" + f.name},
        {"visualFocus", f.name + "主体与核心卖点"},
        {"styleApplication", "延续整体简约质感风格"},
        {"compositionSuggestion", "主体居中偏下，上方留出文案区"},
        {"lightingStrategy", "柔光为主，轮廓光勾勒边缘"},
        {"colorStrategy", join(f.colors, "、") + "协调统一"},
        {"backgroundStrategy", f.scenes.front() + "的虚化背景"},
        {"layoutStrategy", "标题在上，卖点标签在侧"},
        {"textStrategy", "短句标题配两到三个卖点标签"},
        {"productPreservation", "保持商品形状、颜色与logo不变"},
        {"productScale", "商品占画面约60%"},
        {"categoryStrategy", f.category + "类目常用的清爽表现"},
        {"marketingPsychology", "以生活场景唤起购买联想"},
        {"productFactsToUse", arr({f.points[0], f.points[1]})},
        {"avoid", arr({"变形", "多余文字", "杂乱背景"})},
    };
}

// Fills every empty text of a skeleton with a plain value named after its key, keeping what is set.
void fill_skeleton(json::value& v, const std::string& key, const Facts& f) {
    // Walks the tree and edits it in place. A member is filled under its own key, while array
    // elements inherit the key of the array: {"light":"","avoid":["",""]} gets the light text once
    // and the avoid text twice. Numbers, booleans, nulls and texts that are already set stay as
    // they are, and so do empty arrays and objects.
    if (v.is_object()) {
        for (auto& [k, x] : v.as_object()) fill_skeleton(x, std::string(k), f);
    } else if (v.is_array()) {
        for (auto& x : v.as_array()) fill_skeleton(x, key, f);
    } else if (v.is_string() && v.as_string().empty()) {
        static const std::map<std::string, std::string> known = {
            {"design", "简约现代"}, {"color", "低饱和暖色调"}, {"light", "柔和自然光"}, {"bg", "干净的浅色背景"},
            {"density", "中等信息密度"}, {"avoid", "避免杂乱背景与夸大宣传"}, {"slot", "标题"}, {"role", "主标题"},
            {"need", "是"}, {"position", "顶部居中"}, {"lines", "1"}};
        auto it = known.find(key);
        // A key missing from the table still gets a readable text made of the key and the product
        // name, so no empty string is left in the skeleton.
        v = it != known.end() ? it->second : key + "：" + f.name + "的合理常规值";
    }
}

// apply_answer_form searches for this exact marker and takes the first brace after it as the start
// of the object, so nothing containing a brace may come between the two. Serialising escapes line
// breaks inside texts, which keeps the object on one line.
std::string structured(const json::object& o, const std::string& lead) {
    return lead + "\n\n【STRUCTURED_DATA】\n" + json::serialize(o);
}

// The item keys after "方向 key 必须全覆盖：" (or "方向key必须全覆盖："), up to the line end.
std::vector<std::string> direction_keys(const std::string& text) {
    // Plain searches: byte-wise regex classes would split the multi-byte colon.
    std::vector<std::string> keys;
    // Only the first occurrence of the phrase is looked at. If its surroundings do not fit, the
    // function returns no keys rather than trying a later one.
    auto at = text.find("必须全覆盖");
    if (at == std::string::npos) return keys;
    auto head = text.rfind("方向", at);
    // The distance is in bytes. "方向" takes 6, so "方向 key " comes to 11 and "方向key" to 9, both
    // within 16. The limit rejects a "方向" from an earlier, unrelated sentence.
    if (head == std::string::npos || at - head > 16) return keys;
    std::size_t start = at + std::string("必须全覆盖").size();
    // The full-width colon is three bytes in UTF-8 and the ASCII one is a single byte. Without
    // either, the phrase is ordinary prose and gives no keys.
    if (text.compare(start, 3, "：") == 0) start += 3;
    else if (start < text.size() && text[start] == ':') start += 1;
    else return keys;
    std::size_t end = text.find('\n', start);
    std::string list = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A full stop ends the list before the line does, so a remark after it is not read as keys.
    if (auto stop = list.find("。"); stop != std::string::npos) list = list.substr(0, stop);
    std::string cur;
    auto flush = [&] {
        auto t = trim(cur);
        // Separators in a row, such as a comma followed by a space, leave nothing between them,
        // and the empty piece is dropped here.
        if (!t.empty()) keys.push_back(t);
        cur.clear();
    };
    // Splits at ASCII commas and spaces and at the full-width comma and enumeration mark: "kv,
    // scene、detail" gives kv, scene and detail. Byte-wise comparison is enough because a complete
    // UTF-8 character cannot match in the middle of another one.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == ',' || list[i] == ' ') {
            flush();
        } else if (list.compare(i, 3, "，") == 0 || list.compare(i, 3, "、") == 0) {
            flush();
            // Together with the loop's own increment this steps over the three bytes of the
            // separator.
            i += 2;
        } else {
            cur += list[i];
        }
    }
    // The last key has no separator after it and would be lost without this call.
    flush();
    return keys;
}

std::string bracketed(const Facts& f) {
    std::string s;
    s += "[品类]：" + f.category + "\n";
    s += "[材质]：" + f.material + "\n";
    s += "[表面工艺]：" + f.finish + "\n";
    s += "[形状语言]：" + f.shape + "\n";
    s += "[主色]：" + join(f.colors, "、") + "\n";
    s += "[目标人群]：" + f.audience + "\n";
    s += "[价格区间]：" + f.price + "\n";
    // Selling points are joined with a semicolon and a space, while the other lists use the
    // enumeration mark.
    s += "[卖点]：" + join(f.points, "; ") + "\n";
    s += "[视觉联想词]：" + join(f.keywords, "、") + "\n";
    s += "[适合视觉风格]：" + join(f.styles, "、") + "\n";
    s += "[适合场景]：" + join(f.scenes, "、") + "\n";
    s += "[电商点击元素]：卖点标签、促销角标、场景氛围\n";
    s += "[平台适配建议]：淘宝主图突出卖点; 京东主图保持白底简洁\n";
    s += "[风险元素]：避免夸大宣传用语\n";
    return s;
}

std::string markdown(const Facts& f) {
    std::string s = "## 商品概述\n\n这是一款" + f.name + "，属于" + f.category + "类目，采用" + f.material + "，" + f.finish +
                    "。\n\n## 核心卖点\n\n";
    for (auto& p : f.points) s += "- " + p + "\n";
    s += "\n## 视觉建议\n\n- 风格：" + join(f.styles, "、") + "\n- 场景：" + join(f.scenes, "、") + "\n- 配色：" +
         join(f.colors, "、") + "\n";
    return s;
}

}  // namespace

// A chain of checks in which the first match decides the shape. The explicit fields, task type,
// business scene, mode and analysis kind, come before the searches in the prompt texts, and the
// broader searches come last. Moving a broad check up would take requests away from the narrower
// ones below it.
std::string analysis_answer(const TaskInput& in) {
    const json::object& p = in.params;
    std::string system = jstr(p, "system_prompt");
    std::string scene = jstr(p, "business_scene");
    std::string mode = jstr(p, "mode");
    std::string kind;
    // kind stays empty when there is no nested params value, and then matches none of the
    // comparisons below.
    if (auto* inner = jfind(p, "params")) kind = jstr(*inner, "analysisKind");
    // The line break keeps a phrase from matching across the seam, and ends a key list that closes
    // the system prompt.
    std::string all = system + "\n" + in.prompt;
    // Only the size of the reference enters the seed, not its content. The same prompt with two
    // references of equal size therefore gets the same product, and no reference counts as size 0.
    Facts f = facts_for(in.prompt + "|" + std::to_string(in.reference ? in.reference->size() : 0));

    // Tested first, so a text generation task gets plain prose whatever its scene or mode says.
    if (in.task_type == "text_generation") {
        return "以下是根据您的要求生成的内容：\n\n" + f.name + "，" + f.points[0] + "，" + f.points[1] + "。" +
               "适合" + f.audience + "，在" + f.scenes.front() + "中使用更显品质。";
    }
    // This scene is answered with one bare sentence, without the marker or an object.
    if (scene == "ecommerce_model_tryon_batch_dna")
        return "一位气质自然的年轻亚洲女性模特，黑色中长发，身材匀称，神态从容，适合日常通勤风格的展示。";
    if (scene == "ecommerce_model_tryon") {
        json::object o{
            {"productFidelity", "保持服饰版型、颜色、图案与面料纹理完全一致"},
            {"productValue", join(f.points, "；")},
            {"modelFeatures", "年轻亚洲模特，气质自然"},
            {"modelSceneFit", "模特与" + f.scenes.front() + "场景协调"},
            {"displayGoal", "展示上身效果与穿着场景"},
            {"fusionScene", f.scenes.front()},
            {"creativeCore", "真实生活感的穿搭展示"},
            {"visualWorld", "明亮自然的都市日常"},
            {"sceneStrategies", json::array{json::object{{"scene", f.scenes[0]}, {"reason", "贴近日常"}},
                                            json::object{{"scene", f.scenes[1]}, {"reason", "突出休闲感"}}}},
            {"avoidScenes", arr({"昏暗室内", "杂乱背景"})},
            {"scaleAnchor", "以模特身高为比例参照"},
            {"referenceFeatures", "参考图的光线与构图"},
        };
        return structured(o, "试穿分析完成。");
    }
    if (mode == "storyboard_review") {
        json::object o{{"overall_score", 86},
                       {"overall_comments", "分镜结构完整，节奏流畅，卖点表达清晰。"},
                       {"directions_review", json::array()},
                       {"global_issues", arr({"部分镜头时长偏长"})},
                       {"optimization_priority", arr({"缩短开场镜头", "加强卖点特写"})}};
        return structured(o, "分镜评审完成。");
    }
    if (mode == "storyboard_optimize") return structured(json::object{{"directions", json::array()}}, "分镜优化完成。");
    // Both video shapes share the shots and the audio plan built here and differ only in how they
    // wrap them.
    if (kind == "image_to_video_merged_analysis" || kind == "shot_list" || in.task_type == "video_clone_analysis") {
        json::array shots;
        for (int i = 0; i < 3; ++i) {
            // The ranges join without gaps, 0-3s, 3-6s and 6-9s, and agree with the fixed duration
            // of 3. The same text is repeated in both prompts of the shot, so the three have to
            // stay in step.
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
        // This shape has a single storyboard_set at the top level and spells its audio key
        // globalAudioPlan. The merged analysis below nests storyboard_sets inside directions and
        // uses global_audio_plan.
        if (kind == "shot_list" || in.task_type == "video_clone_analysis") {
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
    // Matches only at the very start of the system prompt; the same words further in do not count.
    if (starts_with(system, "你是电商买家秀图片分析师")) {
        json::object o{{"product", product_facts(f)},
                       {"styleDNA", json::object{{"scene", f.scenes.front()},
                                                 {"space", "温馨居家"},
                                                 {"lighting", "自然窗光"},
                                                 {"composition", "随手拍视角"},
                                                 {"color", join(f.colors, "、")},
                                                 {"emotion", "真实、轻松"},
                                                 {"photography", "手机拍摄质感"},
                                                 {"peopleInteraction", "手持或使用中的自然姿态"}}},
                       {"platformAdvice", json::object{{"platform", "淘宝"},
                                                       {"shootingStyle", "真实买家视角"},
                                                       {"composition", "主体占画面一半"},
                                                       {"suggestedScene", f.scenes.front()},
                                                       {"realismLevel", "高"},
                                                       {"interactionStyle", "日常使用"}}}};
        return structured(o, "买家秀分析完成。");
    }
    // A prompt that ends with its own skeleton gets that skeleton back, filled in.
    if (auto at = in.prompt.find("STRUCTURED_DATA输出"); at != std::string::npos) {
        auto brace = in.prompt.find('{', at);
        if (brace != std::string::npos) {
            boost::system::error_code ec;
            // A stream parser stops at the end of the first complete value, so a prompt may go on
            // after its skeleton, which json::parse would reject as extra text.
            json::stream_parser parser;
            parser.write_some(in.prompt.data() + brace, in.prompt.size() - brace, ec);
            // Malformed JSON sets ec, and a skeleton cut off before its closing brace leaves the
            // parser not done. Either way the request falls through to the checks below.
            if (!ec && parser.done()) {
                json::value skeleton = parser.release();
                if (skeleton.is_object()) {
                    fill_skeleton(skeleton, "", f);
                    return structured(skeleton.as_object(), "分析完成。");
                }
            }
        }
    }
    // Searches the system prompt and the user prompt together, so the key list may stand in
    // either. It has to come before the general STRUCTURED_DATA check, which would answer without
    // any directions.
    auto keys = direction_keys(all);
    if (!keys.empty()) {
        json::object dirs;
        // A key listed twice ends up as one entry, because the assignment replaces the earlier
        // brief.
        for (auto& k : keys) dirs[k] = direction_brief(f, k);
        json::object o{{"product", product_facts(f)}, {"styleDNA", style_dna(f)}, {"directions", dirs}};
        if (contains(system, "融") || contains(mode, "fusion")) {
            o["fusionPlan"] = json::object{{"recommendMode", "scene"}, {"reasons", arr({"商品适合融入生活场景"})}};
        }
        return structured(o, "分析完成，以下为结构化结果。");
    }
    if (starts_with(system, "你是一名电商商品分析师"))
        return structured(json::object{{"product", product_facts(f)}}, "商品分析完成。");
    // Catches requests that mention the structured format but fit none of the shapes above. They
    // get the product facts and a short visual strategy.
    if (contains(all, "STRUCTURED_DATA") || contains(all, "visualStrategy")) {
        json::object o{{"product", product_facts(f)},
                       {"visualStrategy", json::object{{"visualKeywords", arr(f.keywords)}, {"suitableStyles", arr(f.styles)}}}};
        return structured(o, "商品分析如下。");
    }
    // Reached only when neither structured keyword occurs, so a text asking for both formats gets
    // the JSON object.
    if (contains(all, "[品类]")) return bracketed(f);
    // Looks at the user prompt only; a system prompt that mentions selling points does not lead
    // here.
    if (contains(in.prompt, "卖点")) {
        // One selling point per numbered line, as the selling-point template asks.
        std::string s;
        for (std::size_t i = 0; i < f.points.size(); ++i) s += std::to_string(i + 1) + ". " + f.points[i] + "\n";
        return s;
    }
    return markdown(f);
}

}  // namespace cloud
