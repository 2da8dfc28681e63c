/*
 * Rewrites a finished answer into the form that a tag in the request asks for. The tag is read
 * first; without one, or when the answer holds no brace, the text passes through unchanged.
 * Otherwise the answer is split into its lead and its JSON object, and the two are put together
 * again in the requested shape. The object is handled as text by byte offsets, never parsed, so
 * that it can be cut in the middle; this relies on the compact JSON that structured() writes.
 */
#include "answers/answer_forms.hpp"

#include <optional>
#include <regex>
#include <vector>

#include "service/util.hpp"

namespace cloud {

namespace {

// Must stay byte for byte the same as the marker written by structured() in analysis.cpp.
const std::string kMarker = "【STRUCTURED_DATA】";

struct Form {
    std::string name;
    int n = 0;
};

std::optional<Form> requested_form(const std::string& text) {
    // An unknown form name does not match at all, so the answer stays unchanged. The second group
    // takes part only for truncate, where it holds the number; 0 is raised to 1 because the count
    // starts at one.
    static const std::regex re(R"(\[\[answer:(prose|fenced|think|stray-brace|raw|truncate:(\d+))\]\])");
    std::smatch m;
    if (!std::regex_search(text, m, re)) return std::nullopt;
    Form f;
    f.name = m[1].str();
    if (m[2].matched) {
        f.name = "truncate";
        f.n = std::max(1, std::stoi(m[2].str()));
    }
    return f;
}

// End (one past) of the JSON value starting at `i` in well-formed JSON text.
std::size_t value_end(const std::string& s, std::size_t i) {
    if (s[i] == '"') {
        for (std::size_t j = i + 1; j < s.size(); ++j) {
            if (s[j] == '\\') ++j;
            else if (s[j] == '"') return j + 1;
        }
        return s.size();
    }
    if (s[i] == '{' || s[i] == '[') {
        int depth = 0;
        // Brackets inside strings must not change the depth: {"a":"}"} ends at 9, not at the inner
        // brace.
        bool in_string = false;
        for (std::size_t j = i; j < s.size(); ++j) {
            char c = s[j];
            if (in_string) {
                if (c == '\\') ++j;
                else if (c == '"') in_string = false;
            } else if (c == '"') in_string = true;
            else if (c == '{' || c == '[') ++depth;
            else if ((c == '}' || c == ']') && --depth == 0) return j + 1;
        }
        return s.size();
    }
    std::size_t j = i;
    while (j < s.size() && s[j] != ',' && s[j] != '}' && s[j] != ']') ++j;
    return j;
}

// Start offsets of the members (object) or elements (array) of the container value at `i`.
std::vector<std::pair<std::size_t, std::size_t>> children(const std::string& s, std::size_t i) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    bool object = s[i] == '{';
    std::size_t j = i + 1;
    while (j < s.size() && s[j] != '}' && s[j] != ']') {
        std::size_t start = j;
        // Steps over exactly one colon, and one comma below, so there must be no spaces between
        // tokens. An object member's range starts at its key: {"a":1,"b":[2]} gives (1, 6) and (7,
        // 14).
        if (object) {
            j = value_end(s, j);  // the key
            ++j;                  // the colon
        }
        j = value_end(s, j);
        out.emplace_back(start, j);
        if (j < s.size() && s[j] == ',') ++j;
    }
    return out;
}

// The value of a top-level key of the object at `i` (its start), or npos.
std::size_t member_value(const std::string& s, std::size_t i, const std::string& key) {
    for (auto [start, end] : children(s, i)) {
        std::size_t key_end = value_end(s, start);
        if (s.compare(start, key_end - start, "\"" + key + "\"") == 0) return key_end + 1;
    }
    return std::string::npos;
}

// Moves a cut back to the start of a UTF-8 character.
std::size_t char_boundary(const std::string& s, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
}

std::string truncated(const std::string& object, int n) {
    std::size_t cut = object.size() / 2;
    for (const char* key : {"directions", "pages"}) {
        std::size_t v = member_value(object, 0, key);
        if (v == std::string::npos || (object[v] != '{' && object[v] != '[')) continue;
        auto kids = children(object, v);
        if (kids.empty()) continue;
        // n counts from one and is limited to the number of children, so truncate:9 with three
        // directions cuts the third. The cut falls halfway through that child: (7, 14) gives 10.
        auto [start, end] = kids[std::min<std::size_t>(n, kids.size()) - 1];
        cut = start + (end - start) / 2;
        break;
    }
    return object.substr(0, char_boundary(object, cut));
}

}  // namespace

std::string apply_answer_form(const std::string& request_text, const std::string& answer) {
    auto form = requested_form(request_text);
    if (!form) return answer;
    std::size_t marker = answer.find(kMarker);
    // Starting at the marker keeps a brace in the lead from being taken for the object.
    std::size_t open = answer.find('{', marker == std::string::npos ? 0 : marker);
    if (open == std::string::npos) return answer;
    std::size_t close = value_end(answer, open);
    std::string lead = trim(answer.substr(0, marker == std::string::npos ? open : marker));
    std::string object = answer.substr(open, close - open);
    if (lead.empty()) lead = "分析完成。";

    if (form->name == "prose")
        return "好的，我先整体看了商品图和参考图，下面是完整的分析与策划。\n\n" + lead +
               "\n\n按照要求整理成结构化结果如下：\n" + object +
               "\n\n以上内容可以直接用于后续的绘图，如需调整某一页的方向，告诉我即可。";
    if (form->name == "fenced") return lead + "\n\n" + kMarker + "\n```json\n" + object + "\n```\n";
    if (form->name == "think")
        return "<think>先确认商品主体和材质，再按方向逐页梳理；草稿结构大致是 {product, directions}，最后统一成一个对象输出。</think>\n" +
               answer;
    if (form->name == "stray-brace")
        return lead + "\n\n" + kMarker + "\n" + object + "\n\n注：若要单独调整某一页，请回复它的方向key，例如 {kv，或者直接说明 }。";
    if (form->name == "truncate") return lead + "\n\n" + kMarker + "\n" + truncated(object, form->n);
    // raw: the lead and a plain reading, no object at all
    return lead + "\n\n商品外观、材质与卖点已识别完毕，建议先从首屏主视觉入手，再依次展开场景、卖点与参数页。";
}

}  // namespace cloud
