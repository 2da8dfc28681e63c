// Detail-page sets: the super detail analysis (product facts, brand visual DNA, one brief per
// listed screen key, parameters chosen from the caller's candidate lists).
#include <map>
#include <sstream>

#include "answers/registry.hpp"

namespace cloud {

namespace {

// The rest of the first line that begins with `label`; "" when there is none.
std::string line_after(const std::string& text, const std::string& label) {
    // Only the start of a line counts, so a label quoted in mid-sentence is passed over. The first
    // matching line wins even when nothing follows its label.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (starts_with(line, label)) return line.substr(label.size());
    return "";
}

// Pieces are trimmed and blank ones dropped, so "a, ,b" gives [a, b] and an empty string gives an
// empty list. sep must not be empty, or the position would never move forward.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= s.size()) {
        std::size_t next = s.find(sep, at);
        std::string part = trim(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (!part.empty()) out.push_back(part);
        if (next == std::string::npos) break;
        at = next + sep.size();
    }
    return out;
}

// "productType=a、b；audience=c、d。" -> {productType: [a, b], audience: [c, d]}
std::map<std::string, std::vector<std::string>> candidate_lists(const std::string& line) {
    std::map<std::string, std::vector<std::string>> out;
    std::string body = line;
    // The full stop takes three bytes in UTF-8, so dot + 3 equals the size only when it closes the
    // line; one inside the lists is kept.
    if (auto dot = body.rfind("。"); dot != std::string::npos && dot + 3 == body.size()) body = body.substr(0, dot);
    for (auto& part : split(body, "；")) {
        auto eq = part.find('=');
        if (eq == std::string::npos) continue;
        // A name given twice keeps its later list. A name with nothing after the = stays in the
        // map with an empty list, for which choose returns "".
        out[trim(part.substr(0, eq))] = split(part.substr(eq + 1), "、");
    }
    return out;
}

// The screen's guide as the caller wrote it ("key(analysis)：guide"), for a brief that fits it.
std::string guide_of(const std::string& text, const std::string& key) {
    // The bracket is part of the label so that key hero does not pick up the line of hero2. For
    // "hero(main)：close view" the rest is "main)：close view" and the guide is "close view", the
    // colon being three bytes long.
    std::string rest = line_after(text, key + "(");
    auto colon = rest.find("：");
    return colon == std::string::npos ? "" : rest.substr(colon + 3);
}

std::string head_clause(const std::string& guide, const std::string& fallback) {
    std::size_t cut = std::string::npos;
    // npos is the largest size_t, so min settles on the earliest mark whatever their order here,
    // and stays npos, meaning the whole guide, when none occurs. "材质特写，突出纹理" is cut to "材质特写"; a
    // guide that starts with a mark leaves an empty head and so the fallback.
    for (const char* mark : {"：", "；", "，"}) cut = std::min(cut, guide.find(mark));
    std::string head = guide.substr(0, cut);
    return head.empty() ? fallback : utf8_prefix(head, 24);
}

// A candidate that fits the facts: one whose words occur in the hint, else the first non-generic one.
std::string choose(const std::vector<std::string>& options, const std::string& hint, std::size_t seed) {
    // The order of the options decides, not the order of words in the hint. An option 学生 matches a
    // hint holding 通勤上班族与学生, since any substring will do.
    for (auto& o : options)
        if (o != "通用" && contains(hint, o)) return o;
    std::vector<std::string> rest;
    for (auto& o : options)
        if (o != "通用") rest.push_back(o);
    if (rest.empty()) return options.empty() ? std::string() : options.front();
    // rest is not empty here, so the modulo is defined. Three options and seed 16 pick index 1.
    return rest[seed % rest.size()];
}

json::object brief_for(const Facts& f, const std::string& key, const std::string& guide, std::size_t index) {
    // The index wraps, so with five points the sixth screen returns to the first. f.points must
    // not be empty.
    const std::string& point = f.points[index % f.points.size()];
    std::string focus = head_clause(guide, key);
    return json::object{
        {"goal", "让这一页把“" + point + "”讲清楚，提升停留与信任"},
        {"consumerIntent", f.audience + "想确认" + point},
        {"productFactsToUse", arr({f.name, point, f.material})},
        {"visualFocus", focus + "，以" + f.name + "为唯一主角"},
        {"brandApplication", "柔和侧光、" + join(f.colors, "与") + "的低饱和配色，留白克制"},
        {"compositionSuggestion", index % 2 ? "主体偏左三分之一，右侧留白放标题" : "主体居中占画面六成，上方留白放标题"},
        {"textStrategy", "极简标题：" + utf8_prefix(point, 6)},
        {"avoid", arr({"相邻页面的卖点", "无依据的数字与承诺"})},
    };
}

std::string super_detail(const AnswerRequest& req) {
    const Facts& f = req.facts;
    const std::string& text = req.all;
    // Without the label line this list is empty, and the answer still goes out with an empty
    // directions object and a count of 0.
    std::vector<std::string> keys = split(line_after(text, "方向key必须全覆盖："), ",");
    auto lists = candidate_lists(line_after(text, "候选项限制："));

    json::object product = product_facts(f);
    // product is this function's own copy, so members can be dropped and materials and specs
    // replaced below without touching what other answers get from product_facts.
    product.erase("styleNote");
    product.erase("surfaceFinish");
    product.erase("shapeLanguage");
    product.erase("colors");
    product.erase("priceRange");
    product["materials"] = arr({f.material + "：颜色" + f.colors.front() + "，纹理细密，" + f.finish + "，重量适中，细腻顺滑，质感高级"});
    product["specs"] = json::array{json::object{{"name", "材质"}, {"value", f.material}, {"unit", ""}},
                                   json::object{{"name", "尺寸"}, {"value", "常规尺寸，以实物为准"}, {"unit", ""}}};

    json::object dna{
        {"lighting", "明亮柔和的侧逆光，高光干净，不用暗调"},
        {"color", join(f.colors, "、") + "为主，低饱和点缀"},
        {"typography", "现代无衬线，标题粗、正文细，层级分明"},
        {"composition", "主体突出，留白充足，视线自上而下"},
        {"premiumCues", f.finish + "的细腻质感与克制的光影"},
        {"layoutMotifs", "细线分隔、圆角信息卡"},
        {"emotion", "安心、舒展、有品质感"},
        {"avoid", arr({"暗调剪影", "堆砌促销元素"})},
    };

    json::object directions;
    // The position i gives neighbouring screens different points and alternating layouts. A key
    // listed twice ends as one member holding the later brief.
    for (std::size_t i = 0; i < keys.size(); ++i) directions[keys[i]] = brief_for(f, keys[i], guide_of(text, keys[i]), i);

    std::string hint = f.category + f.name + f.audience;
    // The seed is the byte length of the name, 15 for the five characters of 陶瓷马克杯, so one product
    // gets the same picks from the same lists.
    std::size_t seed = f.name.size();
    json::object selected;
    // A field is answered only when the request offered a list for it. The seed grows by one per
    // answered field, so a missing list shifts the seed of the fields after it.
    for (const char* field : {"productType", "audience", "style", "lens", "lighting"})
        if (auto it = lists.find(field); it != lists.end()) selected[field] = choose(it->second, hint, seed++);

    json::object o{{"product", product}, {"brandDNA", dna}, {"directions", directions}, {"selectedParams", selected}};
    return structured(o, req.facts.name + "详情页方案", "已完成商品事实、品牌视觉DNA与" + std::to_string(keys.size()) + "个详情页方向的分析。");
}

const Answer super_answer{opening("你是电商详情页图片分析师、品牌视觉策略师和高级电商视觉策划。"), super_detail};

}  // namespace

}  // namespace cloud
