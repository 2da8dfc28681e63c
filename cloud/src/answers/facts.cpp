/*
 * Turns a seed string into one fixed product record and renders that record into the JSON and text
 * pieces the answer builders share. product_of chooses the seed, facts_for hashes it to pick a
 * table row and a colour pair, and product_facts and visual_strategy turn the resulting Facts into
 * objects. structured comes last and wraps a finished object in the reply text. The only shared
 * state is constant tables built on first use, so equal seeds give equal facts.
 */
#include "answers/facts.hpp"

namespace cloud {

namespace {

// Mixes in one byte at a time, and the unsigned product wraps by definition, so the value does not
// vary between runs or standard libraries as std::hash may. The unsigned char matters for UTF-8
// text: a signed byte above 127 would extend its sign into the upper bits.
std::uint64_t hash_of(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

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
    // The row count is the modulus below, so adding, removing or reordering rows changes which
    // product existing seeds get. Each row needs a scene and at least two points, because callers
    // read scenes.front() and points[1] without checking.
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
    static const std::vector<std::string> colour_sets[] = {{"米白", "浅灰"}, {"雾蓝", "白色"}, {"燕麦色", "咖啡色"}, {"黑色", "银色"}};
    // Colours use bits 8 and 9 while the four rows use the lowest two, so the same product can
    // appear in different colours. With h = 773 the row is 773 % 4 = 1, the flask, and the colours
    // are set 773 >> 8 = 3, black and silver.
    f.colors = colour_sets[(h >> 8) % 4];
    f.keywords = {"干净", "质感", "温暖", "生活方式"};
    f.styles = {"简约清新", "自然光影", "高级质感"};
    return f;
}

Facts product_of(const std::optional<std::string>& photo, const std::string& text) {
    // An empty photo counts as no photo. The prefixes keep a photo and a text with the same bytes
    // from sharing a seed.
    return facts_for(photo && !photo->empty() ? "photo|" + *photo : "text|" + text);
}

json::array arr(const std::vector<std::string>& v) {
    json::array a;
    for (auto& s : v) a.push_back(json::value(s));
    return a;
}

std::string join(const std::vector<std::string>& v, const std::string& sep) {
    std::string out;
    // The separator goes before each item but the first, so one item comes back bare and an empty
    // list gives "".
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
    return out;
}

// Returns a fresh object, which callers edit for their own page: one erases members, another
// replaces specs. f.points must not be empty, since functions takes its first entry.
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

json::object visual_strategy(const Facts& f) {
    return json::object{{"visualKeywords", arr(f.keywords)}, {"suitableStyles", arr(f.styles)}};
}

std::string structured(const json::object& o, const std::string& title, const std::string& lead) {
    // serialize writes no line breaks of its own and escapes those inside strings, so the object
    // stays on the single last line, after the marker.
    return title + "\n" + lead + "\n\n【STRUCTURED_DATA】\n" + json::serialize(o);
}

}  // namespace cloud
