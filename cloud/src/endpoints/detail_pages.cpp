// The super detail page's own endpoints: the prompt-template catalogue of its drawer (functions,
// options, templates; seeded records of the resource layer), the per-image video, and the saved
// sets, which are the caller's own drawing tasks grouped by the set id they were submitted with.

#include <algorithm>
#include <cctype>
#include <set>

#include "domain/resources.hpp"
#include "results/render.hpp"
#include "results/results.hpp"
#include "service/app.hpp"
#include "service/route_groups.hpp"

namespace cloud {

namespace {

// Catalogue records are written only by the seeds below; nothing to normalise.
ResourceKind catalogue_kind(const char* name) {
    ResourceKind k;
    k.name = name;
    // The hook is set to a body that does nothing, so it leaves a seeded record's fields just as
    // the tables below give them.
    k.normalise = [](json::object&, bool) {};
    return k;
}
// The kind is a function-local static: it is built on the first call, and each later call returns
// the same object. Its name doubles as the key the read handlers pass to list_records, so seeding
// and reading stay on the same records as long as both go through this function.
const ResourceKind& option_kind() {
    static const ResourceKind k = catalogue_kind("detail_template_options");
    return k;
}
// Works as option_kind does, for the records that hold the prompts themselves.
const ResourceKind& template_kind() {
    static const ResourceKind k = catalogue_kind("detail_templates");
    return k;
}

// One row is one option of one function. The function's name is repeated on each of its rows
// because functions have no records of their own; the functions endpoint derives them from the
// options.
struct SeedOption {
    const char* function_key;
    const char* function_name;
    const char* option_key;
    const char* option_name;
};

// The five functions the page composes and their options; "温暖暖色" has no template on purpose,
// so the page's own colour text stands in for it.
const SeedOption kOptions[] = {
    {"detail_product", "商品分析", "通用", "通用商品"},
    {"detail_product", "商品分析", "3C数码", "3C数码"},
    {"detail_product", "商品分析", "服饰鞋包", "服饰鞋包"},
    {"detail_brand", "品牌调性", "通用", "通用品牌"},
    {"detail_brand", "品牌调性", "高端奢华", "高端奢华"},
    {"detail_lighting", "灯光方案", "通用", "通用灯光"},
    {"detail_lighting", "灯光方案", "自然光", "自然光"},
    {"detail_lighting", "灯光方案", "棚拍柔光", "棚拍柔光"},
    {"detail_composition", "构图方案", "通用", "通用构图"},
    {"detail_composition", "构图方案", "极简留白", "极简留白"},
    {"detail_color", "色彩方案", "通用", "通用"},
    {"detail_color", "色彩方案", "温暖暖色", "温暖暖色"},
    {"detail_color", "色彩方案", "冷静冷色", "冷静冷色"},
    {"detail_color", "色彩方案", "黑白极简", "黑白极简"},
    {"detail_color", "色彩方案", "高饱和鲜艳", "高饱和鲜艳"},
    {"detail_color", "色彩方案", "低饱和柔美", "低饱和柔美"},
    {"detail_color", "色彩方案", "莫兰迪色系", "莫兰迪色系"},
    {"detail_color", "色彩方案", "马卡龙色系", "马卡龙色系"},
    {"detail_color", "色彩方案", "金黑奢华", "金黑奢华"},
    {"detail_color", "色彩方案", "蓝绿自然", "蓝绿自然"},
};

// A template belongs to the option with the same function_key and option_key. There is no id
// linking them, and the option-templates endpoint compares both texts exactly, so the spelling
// here must match the row in kOptions.
struct SeedTemplate {
    const char* function_key;
    const char* option_key;
    const char* name;
    const char* prompt;
    const char* negative;
};

// Each function and option pair occurs at most once here, and seeding marks every row isDefault,
// so a seeded option that has a template gets that one as its active template.
const SeedTemplate kTemplates[] = {
    {"detail_product", "通用", "通用商品分析",
     "分析商品图中商品的真实信息：品类与名称、主体外形与比例、可见材质与表面工艺、主色与配色、可确认的功能部件、按优先级排列的3-5个卖点、适用人群与主要使用场景；看不清或无法确认的写“无法从图片确认”，不要推测参数与认证。",
     "虚构参数，虚构认证"},
    {"detail_product", "3C数码", "3C数码分析",
     "按3C数码商品分析：机身材质与表面处理（阳极氧化、磨砂、镜面等）、接口与按键的位置和数量、屏幕或指示灯、可见的散热与开孔结构、配件；卖点优先从便携、续航、连接、做工中确认；不编造芯片型号、跑分与续航时长。",
     "虚构芯片型号，虚构跑分"},
    {"detail_product", "服饰鞋包", "服饰鞋包分析",
     "按服饰鞋包分析：版型与廓形、面料观感（垂坠、挺括、厚薄、光泽）、走线与包边、五金与辅料、可见的尺码或规格信息、适合的穿搭场合与人群；不编造面料成分比例与洗涤等级。",
     "虚构面料成分"},
    {"detail_brand", "通用", "通用品牌调性",
     "从品牌参考图提炼品牌视觉DNA：灯光的方向与软硬、主辅色与点缀色、字体气质与版式节奏、常用构图与留白比例、材质呈现方式与整体情绪；只提取视觉规律，不复制参考图中的其它商品、Logo、文字或包装。",
     "复制参考图Logo，复制参考图文字"},
    {"detail_brand", "高端奢华", "高端奢华品牌调性",
     "按高端奢华品牌提炼视觉DNA：深色或中性底色上的精准高光、克制的金属或丝绒质感、宽松留白与极少文字、衬线或细体标题、缓慢沉稳的视觉节奏；强调稀缺感与仪式感，但不出现价格、促销与夸张承诺。",
     "促销贴纸，价格信息"},
    {"detail_lighting", "通用", "通用灯光方案",
     "为整套详情页确定统一的灯光方案：主光方向与高度、补光比例、轮廓光是否使用、色温范围与阴影软硬；保证每一页明亮通透、商品轮廓清晰、材质高光干净，不使用暗调和剪影。",
     "暗调，剪影，过曝"},
    {"detail_lighting", "自然光", "自然光方案",
     "采用自然光方案：上午或午后的柔和窗光从侧前方进入，形成自然的明暗过渡与柔和投影，环境以暖白与浅木色反光补光；场景页保留真实的光影斑驳，卖点页保持干净均匀。",
     "硬闪光，舞台灯"},
    {"detail_lighting", "棚拍柔光", "棚拍柔光方案",
     "采用棚拍柔光方案：大面积柔光箱作主光，反光板补暗部，必要时加一盏轮廓灯勾勒边缘；背景为无缝纸或浅色台面，阴影柔和短小，适合材质、细节与参数页。",
     "杂乱背景，强烈阴影"},
    {"detail_composition", "通用", "通用构图方案",
     "为每一页给出构图建议：主体位置与占比、视觉动线、标题与留白的位置、相邻页之间景别与机位的变化；整套保持统一的网格与边距，避免连续两页同一种构图。",
     "画面拥挤，文字压住商品"},
    {"detail_composition", "极简留白", "极简留白构图",
     "采用极简留白构图：主体占画面三到五成，其余以干净的色面或台面留白，标题放在留白区一侧，信息元素不超过三个，整页只保留一个视觉焦点。",
     "元素堆砌，满版文字"},
    {"detail_color", "通用", "通用色彩方案",
     "确定整套详情页的色彩方案：从商品主色出发选定一个主色、一到两个辅助色和一个点缀色，说明各自的色值、面积比例与使用位置，背景不与商品争色，白平衡准确、整体明亮。",
     "偏色，高饱和撞色"},
    {"detail_color", "冷静冷色", "冷静冷色方案",
     "以冷静冷色组织画面：冰蓝、雾蓝、青灰与冷白为主，深海蓝压重，极少量暖色点缀防止失温；适合科技、清洁与专业感商品，整体理性、洁净。",
     "暖黄滤镜"},
    {"detail_color", "黑白极简", "黑白极简方案",
     "以黑白灰组织画面：纯白与浅灰做大面积留白，炭黑用于标题与轮廓压重，商品若有颜色则作为唯一的彩色焦点；灰阶层次至少分出四级，整体克制现代。",
     "多彩装饰"},
    {"detail_color", "高饱和鲜艳", "高饱和鲜艳方案",
     "以高饱和鲜艳组织画面：一到两个高饱和主色形成大色块，用白色缓冲区稳住视线，互补色撞色控制在小面积；适合年轻、活力与潮流商品。",
     "灰暗，脏色"},
    {"detail_color", "低饱和柔美", "低饱和柔美方案",
     "以低饱和柔美组织画面：灰粉、燕麦、雾紫、浅杏为主，高明度低饱和，层次依靠细微的明度与冷暖差；光线柔和，质感细腻安静。",
     "强对比，荧光色"},
    {"detail_color", "莫兰迪色系", "莫兰迪色系方案",
     "以莫兰迪色系组织画面：豆沙、雾霾蓝、灰绿、奶咖等带灰调的颜色分区呈现，明度接近、饱和度统一偏低，对比依靠材质肌理；整体高级内敛。",
     "纯色高饱和"},
    {"detail_color", "马卡龙色系", "马卡龙色系方案",
     "以马卡龙色系组织画面：薄荷绿、樱花粉、柠檬黄、香芋紫等明亮粉彩两到三种组合，留出白色呼吸区，深色只用于少量文字；整体甜美轻快。",
     "深暗底色"},
    {"detail_color", "金黑奢华", "金黑奢华方案",
     "以金黑奢华组织画面：哑光黑与深炭灰做底，香槟金只出现在高光、边线与标题，黑色占七到八成；聚光与轮廓光塑造重量感，避免金色过多显俗。",
     "大面积亮金，廉价反光"},
    {"detail_color", "蓝绿自然", "蓝绿自然方案",
     "以蓝绿自然组织画面：湖蓝、松绿、苔绿与天青来自自然环境，商品周围用暖白与原木色衬托，冷暖呼应；户外自然光为主，整体清新健康。",
     "人工霓虹色"},
};

// Fills the catalogue once. It runs at registration on each start, so the check on the first line
// is what keeps a restart from adding every record again.
void seed_catalogue(App& app) {
    // One stored option is enough to skip both loops. Rows added to the tables above therefore do
    // not reach a database that has already been seeded; they need a step of their own.
    if (!list_records(*app.db, option_kind().name).empty()) return;
    // One counter runs through all functions instead of restarting for each: the three product
    // options get 0 to 2, the two brand options 3 and 4, and the last colour option 19.
    int sort = 0;
    for (auto& o : kOptions)
        create_record(app, option_kind(),
                      json::object{{"functionKey", o.function_key}, {"functionName", o.function_name},
                                   {"optionKey", o.option_key}, {"optionName", o.option_name}, {"sort", sort++}},
                      std::nullopt, true);
    // templateKey joins the two keys with an underscore, for example "detail_color_通用", which
    // keeps it distinct although "通用" occurs under all five functions.
    for (auto& t : kTemplates)
        create_record(app, template_kind(),
                      json::object{{"functionKey", t.function_key}, {"optionKey", t.option_key}, {"templateName", t.name},
                                   {"templateKey", std::string(t.function_key) + "_" + t.option_key},
                                   {"prompt", t.prompt}, {"negativePrompt", t.negative},
                                   {"description", std::string("系统模板 - ") + t.option_key}, {"isDefault", true},
                                   {"isSystem", true}, {"version", 1}},
                      std::nullopt, true);
}

// Shapes a stored template for the drawer. It works on a copy, adds the id that is kept beside the
// record and not in it, and drops functionKey, which the caller has just sent in its query.
json::object drawer_template(std::int64_t id, const json::object& r) {
    json::object t = r;
    t["id"] = id;
    // A record that has not been changed since it was created may have no updatedAt; its creation
    // time is given then, so the field is present either way.
    if (!jfind(t, "updatedAt")) t["updatedAt"] = jstr(r, "createdAt");
    t.erase("functionKey");
    return t;
}

// ---- saved sets: the caller's own drawing tasks, grouped by the set id they carried ----

json::object object_of(const std::string& text) {
    // The error_code overload reports bad JSON without throwing. Broken text and valid JSON that
    // is not an object, such as a list or a number, both give an empty object, so one odd task row
    // cannot fail the whole listing.
    boost::system::error_code ec;
    auto v = json::parse(text, ec);
    return !ec && v.is_object() ? v.get_object() : json::object{};
}

// A task row with its JSON columns already parsed, so that both saved-set endpoints can work on it
// after the database lock has been released.
struct SetTask {
    std::int64_t id;
    json::object params;
    std::string status, error;
    json::array paths;
    std::int64_t created;
};

// Reads the user's detail page tasks, oldest first, and keeps those that belong to a set. Both
// saved-set endpoints rely on this order and on the user_id condition, since neither checks
// ownership again.
std::vector<SetTask> own_set_tasks(App& app, std::int64_t user_id) {
    // Held until the function returns, because the statement is stepped row by row in the loop
    // below. The rows are copied out, so callers group and format them without the lock.
    auto lock = app.db->lock();
    auto st = app.db->prepare(
        "SELECT id, params, status, result_paths, error_message, created_at FROM tasks "
        "WHERE user_id = ? AND task_type = 'detail_page_generate' ORDER BY id");
    st.args(user_id);
    std::vector<SetTask> out;
    while (st.step()) {
        // The values follow the order of the fields, not of the columns: error_message is column 4
        // but comes before the paths, which start empty and are filled from column 3 below.
        SetTask t{st.i64(0), object_of(st.text(1)), st.text(2), st.text(4), {}, st.i64(5)};
        boost::system::error_code ec;
        auto paths = json::parse(st.text(3), ec);
        // Missing or unreadable result paths leave the list empty; the task itself is still
        // returned, so a task without a picture shows up in its set with its status and error.
        if (!ec && paths.is_array()) t.paths = paths.get_array();
        // The set id lives inside the params JSON, so the choice is made here and not in the SQL.
        // Params that could not be parsed are an empty object by now, and such a task is left out.
        if (!jstr(t.params, "group_id").empty()) out.push_back(std::move(t));
    }
    return out;
}

json::object saved_set_task(const SetTask& t) {
    std::string url;
    // The first text entry becomes the task's picture and the others are ignored. With no text
    // entry the address stays empty, and the page has status and error to go by.
    for (auto& p : t.paths)
        if (p.is_string()) {
            url = std::string(p.get_string());
            break;
        }
    return json::object{{"position_id", jstr(t.params, "position_id")}, {"position_label", jstr(t.params, "position_label")},
                        {"task_id", t.id}, {"status", t.status}, {"result_url", url}, {"error", t.error}};
}

}  // namespace

// Seeds the catalogue and adds the six routes. The handlers keep a reference to app, so the App
// must outlive the router that holds them.
static void register_detail_pages(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";
    // This reads and writes records straight away, so the database has to be ready before this
    // function is called.
    seed_catalogue(app);

    // Reduces the option rows to one item per function. insert reports true only the first time a
    // key is seen, so the 20 seeded rows give five items, each placed where its first option stood
    // in the list.
    r.add(V::get, b + "/detail-page/templates/functions", Access::User, [&app](Request&) {
        json::array items;
        std::set<std::string> seen;
        for (auto& [id, o] : list_records(*app.db, option_kind().name))
            if (seen.insert(jstr(o, "functionKey")).second)
                items.push_back(json::object{{"functionKey", jstr(o, "functionKey")}, {"functionName", jstr(o, "functionName")}});
        return json_response(json::object{{"success", true}, {"items", items}});
    });

    // An unknown function key is not an error: nothing matches, and the reply is a success with an
    // empty options list.
    r.add(V::get, b + "/detail-page/templates/options/{functionKey}", Access::User, [&app](Request& q) {
        const std::string& f = q.param("functionKey");
        json::array options;
        for (auto& [id, o] : list_records(*app.db, option_kind().name))
            if (jstr(o, "functionKey") == f)
                options.push_back(json::object{{"optionKey", jstr(o, "optionKey")}, {"optionName", jstr(o, "optionName")}});
        return json_response(json::object{{"success", true}, {"options", options}});
    });

    // Returns the templates of one option and the id of the one to preselect. For the seeded
    // option "温暖暖色" no record matches, so the list is empty and activeTemplateId is null.
    r.add(V::get, b + "/detail-page/templates/option-templates", Access::User, [&app](Request& q) {
        std::string f = q.query_or("functionKey", ""), o = q.query_or("optionKey", "");
        json::array templates;
        json::value active = nullptr;
        for (auto& [id, t] : list_records(*app.db, template_kind().name))
            if (jstr(t, "functionKey") == f && jstr(t, "optionKey") == o) {
                // Only the first default in list order is taken; once active holds an id, further
                // defaults leave it alone. It stays null when no matching template is marked as
                // default.
                if (active.is_null() && jbool(t, "isDefault")) active = id;
                templates.push_back(drawer_template(id, t));
            }
        return json_response(json::object{{"success", true}, {"templates", templates}, {"activeTemplateId", active}});
    });

    // A short clip of one screen. Only our own pictures are read: a data URL or one of our media
    // addresses; any other address (the seller's loopback file server included) is refused.
    r.add(V::post, b + "/detail-page/generate-video", Access::User, [&app](Request& q) {
        auto& body = q.json();
        std::string address = jstr(body, "image_url");
        if (address.empty()) refuse(400, "缺少图片地址");
        auto bytes = app.read_own_image(address);
        if (!bytes) refuse(400, "图片地址不可用：请先上传图片再生成视频");
        // The picture is brought to PNG first, so measuring it and making the clip both work from
        // the same bytes. Data that cannot be converted is refused here, before any clip is
        // started.
        auto png = to_png(*bytes);
        if (!png) refuse(400, "图片无法解码");
        // If the size cannot be read, a 3:4 portrait of 720 by 960 is assumed, so that the scaling
        // below still has numbers to work with.
        auto wh = probe_image(*png).value_or(std::pair{720, 960});
        // Scales the longer side to 960 and keeps the proportions, enlarging small pictures too:
        // 1920x1080 becomes 960x540, and 480x480 becomes 960x960. Each side is at least 64, so
        // 4000x200, which would give 960x48, becomes 960x64.
        double scale = 960.0 / std::max(wh.first, wh.second);
        int w = std::max(64, static_cast<int>(wh.first * scale)), h = std::max(64, static_cast<int>(wh.second * scale));
        // Covers making and storing the clip only. A failure there is answered with success false
        // and the reason, while the refusals above stay outside the block and keep their status
        // 400.
        try {
            std::string url = app.store_media(make_clip(app, *png, 3, w, h), "mp4");
            return json_response(json::object{{"success", true}, {"video_url", url}, {"message", "视频生成完成"}});
        } catch (const std::exception& e) {
            return json_response(json::object{{"success", false}, {"video_url", ""}, {"message", std::string("视频生成失败：") + e.what()}});
        }
    });

    r.add(V::get, b + "/detail-page/saved-sets", Access::User, [&app](Request& q) {
        // atoll gives 0 for text that is not a number, so a limit of "abc" becomes 1 and not the
        // default 30, which applies only when the parameter is absent. A negative offset becomes
        // 0, which the unsigned comparison further down depends on.
        std::int64_t limit = std::clamp<std::int64_t>(std::atoll(q.query_or("limit", "30").c_str()), 1, 100);
        std::int64_t offset = std::max<std::int64_t>(0, std::atoll(q.query_or("offset", "0").c_str()));
        struct Group {
            std::string id, title;
            std::int64_t created = 0;
            json::array structure;
        };
        std::vector<Group> groups;
        // Tasks arrive oldest first, so a group is created by its earliest task and takes its
        // title and time from it; later tasks only add positions. Tasks of sets A, B, A in that
        // order give the groups A, B, and after the reversal B, A: a redraw does not move a set
        // up.
        for (auto& t : own_set_tasks(app, q.user->id)) {
            std::string gid = jstr(t.params, "group_id");
            auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.id == gid; });
            if (it == groups.end()) {
                groups.push_back({gid, jstr(t.params, "product_title"), t.created, {}});
                it = groups.end() - 1;
            }
            std::string pos = jstr(t.params, "position_id");
            // A position drawn several times is listed once, at the place where it first appeared,
            // so structure describes the pages of the set and not the number of tasks.
            if (!pos.empty() && std::find(it->structure.begin(), it->structure.end(), json::value(pos)) == it->structure.end())
                it->structure.push_back(json::value(pos));
        }
        std::reverse(groups.begin(), groups.end());  // newest first
        json::array sets;
        // Paging counts sets, not tasks, and so has to follow the grouping. With 45 sets, a limit
        // of 30 and an offset of 30 return the last 15; an offset past the end returns an empty
        // list.
        for (std::size_t i = static_cast<std::size_t>(offset); i < groups.size() && sets.size() < static_cast<std::size_t>(limit); ++i) {
            auto& g = groups[i];
            json::object params{{"structure", g.structure}};
            if (!g.title.empty()) params["productTitle"] = g.title;
            sets.push_back(json::object{{"taskNo", g.id}, {"productName", g.title}, {"createdAt", iso_time(g.created)}, {"params", params}});
        }
        return json_response(json::object{{"success", true}, {"sets", sets}});
    });

    // Lists each task of one set, oldest first. A position that was drawn twice appears twice,
    // unlike in the structure of the saved-sets listing.
    r.add(V::get, b + "/detail-page/tasks/{taskNo}", Access::User, [&app](Request& q) {
        const std::string& gid = q.param("taskNo");
        // A set number names a set file on the seller's disk: letters, digits, "_" and "-" only.
        bool valid = !gid.empty() && gid.size() <= 128 && std::all_of(gid.begin(), gid.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_' || c == '-';
        });
        if (!valid) refuse_field("taskNo", "套图编号只能由字母、数字、下划线和连字符组成", "path");
        json::array tasks;
        // Only the caller's tasks are searched, so a set of another user and a set that does not
        // exist give the same answer: success with an empty list.
        for (auto& t : own_set_tasks(app, q.user->id))
            if (jstr(t.params, "group_id") == gid) tasks.push_back(saved_set_task(t));
        return json_response(json::object{{"success", true}, {"tasks", tasks}});
    });
}

// This object is built during static initialisation, before there is an App. It therefore carries
// the function itself, and seeding and routing wait until that is called with one.
static const RouteGroup routes("detail-pages", register_detail_pages);

}  // namespace cloud
