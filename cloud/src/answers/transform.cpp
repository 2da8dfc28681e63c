// Replica and replace detail sets: the product facts of the first pass, and the page-by-page
// plan of the second (one page per reference picture, "[[answer:pages:N]]" asks for N instead).
#include "answers/registry.hpp"

namespace cloud {

namespace {

// Returns the facts of the first pass as bare JSON under short keys. At least one colour is
// required, because the look starts with the first one; a missing style is replaced by a default.
std::string facts_answer(const AnswerRequest& req) {
    const Facts& f = req.facts;
    json::object o{
        {"cat", f.category},
        {"name", f.name},
        {"look", f.colors.front() + f.shape + "外观，线条利落"},
        {"mat", f.material + "，" + f.finish},
        {"facts", json::object{{"颜色", join(f.colors, "/")}, {"风格", f.styles.empty() ? "简约现代" : f.styles.front()},
                               {"结构特征", f.shape + "主体，结构完整，部件连接牢固"}}},
        {"points", arr(f.points)},
        {"scenes", arr(f.scenes)},
        {"words", arr(f.keywords)},
    };
    return json::serialize(o);
}

// Returns 0 both when the label is missing and when no digit follows it, so callers can treat 0 as
// "not given". Blanks between label and number are skipped.
int number_after(const std::string& text, const std::string& label) {
    auto at = text.find(label);
    if (at == std::string::npos) return 0;
    std::size_t i = at + label.size();
    while (i < text.size() && text[i] == ' ') ++i;
    // The limit is checked before each further digit, so the result has at most four digits and
    // cannot overflow, however long the run of digits is.
    int n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1000) n = n * 10 + (text[i++] - '0');
    return n;
}

// The sources are tried from the most explicit to the vaguest: test marker, body field, then the
// count written in the prompt. A zero from one source passes on to the next, and a single page is
// the last resort.
int page_count(const AnswerRequest& req) {
    if (int n = number_after(req.markers, "[[answer:pages:")) return n;
    if (auto v = jnum(req.in.params, "reference_detail_image_count"); v && *v > 0) return static_cast<int>(*v);
    if (int n = number_after(req.all, "（共")) return n;
    return 1;
}

// One kind of page. The flag decides whether page_plan describes a person for it.
struct PageType {
    const char* type;
    const char* goal;
    const char* layout;
    bool people;
};

// Page types by page number, as a detail set usually runs.
const PageType kPageTypes[] = {
    {"首屏海报", "新品上市", "上方大标题、中部商品主视觉、底部三枚卖点标签", false},
    {"场景展示", "融入日常生活", "整屏生活场景，左上角标题，右下角说明文字", true},
    {"核心卖点", "核心卖点", "左图右文，三段式卖点卡片纵向排列", false},
    {"细节特写", "", "上下分屏，上方大特写，下方两张小图加注释", false},
    {"参数规格", "规格一目了然", "商品居中，四周引线标注参数，底部规格表", false},
    {"品质保障", "安心之选", "浅色背景，中部商品，底部四个服务图标", true},
};

json::object person(const Facts& f, int page) {
    return json::object{
        {"role", page % 2 ? "前景主角" : "画面右侧使用者"},
        {"gender", "女"},
        {"skin", "自然暖调肤色"},
        {"ethnicity", "东亚"},
        {"age", "25-30 岁年轻女性"},
        {"posture", "侧身微靠、单手轻触商品"},
        {"body_orientation", "左前 3/4 侧"},
        {"expression", "放松的浅笑"},
        {"outfit", "米白色针织家居服"},
        {"hairstyle", "低马尾"},
        {"conflict_with_product", "无明显冲突"},
        {"adjustment_reason", "人物与" + f.category + "的受众一致，沿用参考页设定"},
    };
}

// Builds one page from its number, which starts at 1. Replica and replace plans share all fields;
// the flag changes just the background rule, which keeps either the whole template or only its
// layout and style.
json::object page_plan(const Facts& f, int i, bool replace) {
    // Types repeat when the set is longer than the table, so page 7 is a poster again. The size is
    // computed, so a new row joins the cycle by itself.
    const PageType& t = kPageTypes[(i - 1) % (sizeof kPageTypes / sizeof kPageTypes[0])];
    // Points and scenes repeat at their own lengths, independent of the page type. Neither list
    // may be empty, as the remainder would divide by zero.
    const std::string& point = f.points[(i - 1) % f.points.size()];
    const std::string& scene = f.scenes[(i - 1) % f.scenes.size()];
    json::array people;
    // Pages without people still send the key, with an empty array.
    if (t.people) people.push_back(person(f, i));
    json::array slots{
        json::object{{"slot", "主标题"}, {"position", "顶部居中"}, {"role", "主题"}, {"lines", "1"}, {"need", "一句话卖点"}, {"value", point}},
        json::object{{"slot", "副标题"}, {"position", "主标题下方"}, {"role", "补充说明"}, {"lines", "1"}, {"need", "场景或材质"}, {"value", f.material + "，适合" + scene}},
    };
    std::string target = f.category;
    return json::object{
        {"i", i},
        {"type", t.type},
        {"goal", t.goal},
        {"layout", t.layout},
        {"target_object", "「" + target + "」"},
        {"optimization_goal", "让" + f.name + "完美融入" + scene + "，突出" + point},
        {"original_layout_strategy", std::string("沿用参考页") + t.layout + "的分区与留白节奏"},
        {"improved_visual_direction", "提升商品占比与质感，信息层级更清晰"},
        {"lighting_strategy", "左上方柔和主光，色温 5000K，右侧轻补光，" + f.material + "表面保留细腻高光，投影柔和"},
        {"original_copy_direction", "温和克制的生活化语气，突出" + point},
        {"avoid_copying", "不复制参考页原文案、Logo 与人物面孔"},
        {"bg_keep", replace ? "模板背景、版式与文字区全部保留" : "保留参考页的版式分区与场景风格"},
        {"background_keep", "背景墙面、地面与装饰元素保持不变"},
        {"prod_area", "画面中部偏下的旧商品区域"},
        {"old_product_region", "画面中部偏下，旧" + target + "所在位置"},
        {"new_product_pose", "放在旧商品位置，正面略偏右 15 度，底部贴合地面，按其结构特征完整呈现"},
        {"replace_boundary", "新商品所占空间与墙面、地毯之间保持自然接触阴影，不遮挡右侧绿植"},
        {"visual", "明亮通透的" + scene + "氛围，" + join(f.colors, "与") + "呼应"},
        {"people", people},
        {"copy_structure", json::array{}},
        {"text_slots", slots},
        {"remove_empty", true},
        {"place", "旧商品原位，正面略偏右"},
        {"keep", "背景与版式保持不变"},
    };
}

std::string plan_answer(const AnswerRequest& req, bool replace) {
    const Facts& f = req.facts;
    json::array pages;
    // Keeps the plan between 1 and 40 pages. A body count of 0.5 is cut to 0 and still gives one
    // page; a marker asking for 60 gives 40.
    int n = std::max(1, std::min(page_count(req), 40));
    for (int i = 1; i <= n; ++i) pages.push_back(page_plan(f, i, replace));
    json::object o{
        {"product", json::object{{"cat", f.category}, {"name", f.name}}},
        {"style", json::object{{"design", "简约现代的家居杂志风"},
                               {"color", join(f.colors, "、") + "为主，低饱和点缀"},
                               {"light", "柔和自然光，阴影干净"},
                               {"bg", "浅暖色墙面与木质地面"},
                               {"density", "信息适中，留白充足"}}},
        {"pages", pages},
        {"avoid", "不复制原文案（逐字）、Logo、品牌符号、原商品图与特定人物面部"},
    };
    return json::serialize(o);
}

// A registered answer takes the request and nothing else, so these two fix the flag.
std::string replica_plan(const AnswerRequest& req) { return plan_answer(req, false); }
std::string replace_plan(const AnswerRequest& req) { return plan_answer(req, true); }

// These texts must match the prompts character for character, punctuation included. If a prompt
// has several of them at line starts, the longest wins, so the replica plan goes before the
// replace plan.
const Answer facts{opening("你是一名电商商品分析师。"), facts_answer};
const Answer replica{opening("你是一名资深电商运营专家、品牌视觉总监、商业摄影指导、电商详情页架构师、AI视觉分析专家。"), replica_plan};
const Answer replace{opening("你是一名资深电商详情页模板分析师、品牌视觉总监、商品替换设计专家。"), replace_plan};

}  // namespace

}  // namespace cloud
