// Answers for callers no page family answers: the prompt names the shape it wants.
#include <map>

#include "answers/registry.hpp"

namespace cloud {

namespace {

// Not affected by the direction keys, so one answer carries one style for all its briefs. people
// is an empty array rather than absent, which keeps its type steady for readers.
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

// The key shows up only in goal; the other members depend on the facts alone, so briefs of one
// answer differ just there. Needs at least two points because points[1] is read.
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
    if (v.is_object()) {
        // Each member is filled under its own name, so the key passed in from above matters only
        // for strings and arrays.
        for (auto& [k, x] : v.as_object()) fill_skeleton(x, std::string(k), f);
    } else if (v.is_array()) {
        // Array items have no name and inherit the array's key, so {"color": ["", ""]} gets the
        // colour text twice. An empty array stays empty, and numbers, booleans and nulls are left
        // alone.
        for (auto& x : v.as_array()) fill_skeleton(x, key, f);
    } else if (v.is_string() && v.as_string().empty()) {
        static const std::map<std::string, std::string> known = {
            {"design", "简约现代"}, {"color", "低饱和暖色调"}, {"light", "柔和自然光"}, {"bg", "干净的浅色背景"},
            {"density", "中等信息密度"}, {"avoid", "避免杂乱背景与夸大宣传"}, {"slot", "标题"}, {"role", "主标题"},
            {"need", "是"}, {"position", "顶部居中"}, {"lines", "1"}};
        auto it = known.find(key);
        // A key outside the map gets a generic sentence: title with the mug becomes
        // "title：陶瓷马克杯的合理常规值".
        v = it != known.end() ? it->second : key + "：" + f.name + "的合理常规值";
    }
}

// The item keys after "方向 key 必须全覆盖：" (or "方向key必须全覆盖："), up to the line end.
std::vector<std::string> direction_keys(const std::string& text) {
    // Plain searches: byte-wise regex classes would split the multi-byte colon.
    std::vector<std::string> keys;
    // Only the first occurrence is tried; if it fails a check below, the text counts as having no
    // key list.
    auto at = text.find("必须全覆盖");
    if (at == std::string::npos) return keys;
    auto head = text.rfind("方向", at);
    // Distances are in bytes: "方向 key " is 6 + 1 + 3 + 1 = 11, inside the limit of 16. A 方向
    // further back belongs to other wording and is refused.
    if (head == std::string::npos || at - head > 16) return keys;
    std::size_t start = at + std::string("必须全覆盖").size();
    // start is at most text.size(), for which compare is still valid and simply finds no match.
    // Without a colon of either width the phrase is prose, not the head of a list.
    if (text.compare(start, 3, "：") == 0) start += 3;
    else if (start < text.size() && text[start] == ':') start += 1;
    else return keys;
    std::size_t end = text.find('\n', start);
    std::string list = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A sentence may follow the list on the same line, so the first full stop ends it.
    if (auto stop = list.find("。"); stop != std::string::npos) list = list.substr(0, stop);
    std::string cur;
    // Blank pieces are dropped, which lets a comma followed by a space count as one break.
    auto flush = [&] {
        auto t = trim(cur);
        if (!t.empty()) keys.push_back(t);
        cur.clear();
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == ',' || list[i] == ' ') {
            flush();
        } else if (list.compare(i, 3, "，") == 0 || list.compare(i, 3, "、") == 0) {
            flush();
            // The wide separators are three bytes; the loop's own increment takes the third. Other
            // multi-byte characters are copied byte by byte and come out whole, as a separator's
            // bytes cannot match from the middle of another UTF-8 character.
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
    // Each item ends in one line break, so the break that opens the next heading produces the
    // blank line between them.
    for (auto& p : f.points) s += "- " + p + "\n";
    s += "\n## 视觉建议\n\n- 风格：" + join(f.styles, "、") + "\n- 场景：" + join(f.scenes, "、") + "\n- 配色：" +
         join(f.colors, "、") + "\n";
    return s;
}

// The image-analysis page's report of a picture: eight "## " sections.
std::string image_report(const Facts& f) {
    std::string s = "对这张" + f.name + "商品图的专业电商视觉分析如下。\n\n";
    s += "## 一、商品识别\n\n" + f.name + "，" + f.category + "类目，" + f.shape + "的外形。\n\n";
    s += "## 二、材质与工艺\n\n" + f.material + "，表面" + f.finish + "，细节做工清晰可见。\n\n";
    s += "## 三、色彩分析\n\n主色为" + join(f.colors, "、") + "，整体色调协调，适合保持低饱和背景衬托。\n\n";
    s += "## 四、构图与光影\n\n主体居中、占画面约六成，柔和侧光带出材质质感，背景干净无干扰。\n\n";
    s += "## 五、核心卖点\n\n";
    for (auto& p : f.points) s += "- " + p + "\n";
    s += "\n## 六、目标人群与场景\n\n适合" + f.audience + "，典型场景：" + join(f.scenes, "、") + "。\n\n";
    s += "## 七、平台适配建议\n\n淘宝主图突出卖点标签，京东保持白底简洁，小红书可用生活方式场景图种草。\n\n";
    s += "## 八、优化建议\n\n- 首图前置最强卖点\n- 增加一张细节特写证明做工\n- 避免夸大宣传用语\n";
    return s;
}

}  // namespace

// Tries the shapes from the most specific cue to the least and returns at the first that fits, so
// the order of the checks is part of the behaviour. The skeleton cue itself contains
// STRUCTURED_DATA, which a later test looks for on its own, and must therefore come first. A
// skeleton that cannot be read falls through to the checks below, and markdown answers whatever is
// left.
std::string general_answer(const AnswerRequest& req) {
    const Facts& f = req.facts;
    // A prompt that ends with its own skeleton gets that skeleton back, filled in.
    if (auto at = req.in.prompt.find("STRUCTURED_DATA输出"); at != std::string::npos) {
        auto brace = req.in.prompt.find('{', at);
        if (brace != std::string::npos) {
            boost::system::error_code ec;
            json::stream_parser parser;
            // write_some stops at the end of the first complete value, so text after the skeleton
            // is no error, as it would be with write. The error code keeps malformed JSON from
            // throwing.
            parser.write_some(req.in.prompt.data() + brace, req.in.prompt.size() - brace, ec);
            // done is false when the prompt ends inside the skeleton, and release may only be
            // called on a complete value.
            if (!ec && parser.done()) {
                json::value skeleton = parser.release();
                if (skeleton.is_object()) {
                    fill_skeleton(skeleton, "", f);
                    return structured(skeleton.as_object(), f.name + "商品分析", "分析完成。");
                }
            }
        }
    }
    auto keys = direction_keys(req.all);
    if (!keys.empty()) {
        json::object dirs;
        // Keys are stored by name, so a repeated one yields a single member.
        for (auto& k : keys) dirs[k] = direction_brief(f, k);
        json::object o{{"product", product_facts(f)}, {"styleDNA", style_dna(f)}, {"directions", dirs}};
        if (contains(req.system, "融") || contains(req.mode, "fusion")) {
            o["fusionPlan"] = json::object{{"recommendMode", "scene"}, {"reasons", arr({"商品适合融入生活场景"})}};
        }
        return structured(o, f.name + "商品分析", "分析完成，以下为结构化结果。");
    }
    if (starts_with(req.system, "你是一名电商商品分析师"))
        return structured(json::object{{"product", product_facts(f)}}, f.name + "商品分析", "商品分析完成。");
    if (contains(req.all, "STRUCTURED_DATA") || contains(req.all, "visualStrategy")) {
        json::object o{{"product", product_facts(f)}, {"visualStrategy", visual_strategy(f)}};
        return structured(o, f.name + "商品分析", "商品分析如下。");
    }
    if (contains(req.all, "[品类]")) return bracketed(f);
    if (contains(req.in.prompt, "卖点")) {
        // One selling point per numbered line, as the selling-point template asks.
        std::string s;
        // Numbering starts at 1, giving "1. 高温烧制更耐用" as the first line for the mug.
        for (std::size_t i = 0; i < f.points.size(); ++i) s += std::to_string(i + 1) + ". " + f.points[i] + "\n";
        return s;
    }
    // A picture sent for analysis without any shape asked for gets the full report.
    if (req.in.task_type == "image_analysis" && req.in.reference) return image_report(f);
    return markdown(f);
}

}  // namespace cloud
