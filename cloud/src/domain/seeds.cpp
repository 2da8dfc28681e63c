// The built-in configuration a new store starts with.
#include "domain/resources.hpp"
#include "domain/resources_internal.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "service/app.hpp"
#include "domain/model_sizes.hpp"
#include "domain/points.hpp"
#include "service/route_groups.hpp"

namespace cloud {

// ---- seeds ----

namespace {

// Each row becomes one model record in seed_model_list, which takes id off as the record id and
// adds the active, verified and public flags, plus size parameters where the program has them. So
// a new row needs only its own fields and an unused id. Its model_name must not match a name or
// alias of a model already stored, or the row is skipped.
const char* kSeedModels = R"JSON([
 {"id":1001,"model_name":"nano-banana-2","display_name":"Nano Banana 2","brand_alias":"琥珀湾灵感工匠G","provider":"gsrai","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/v1/api/generate","direct_download":true,"is_default":true,"sort_order":1,"billing_mode":"param","base_cost":40,"per_k_cost":5,"premium_multiplier":1,"description":"GSRAI Nano Banana 2 文生图/图生图模型"},
 {"id":1002,"model_name":"gpt-image-2","display_name":"GPT Image 2","brand_alias":"琥珀湾20号泊位","provider":"gsrai","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/v1/api/generate","direct_download":true,"is_default":false,"sort_order":2,"billing_mode":"param","base_cost":40,"per_k_cost":10,"premium_multiplier":1.5,"description":"GPT-Image-2 文生图/图生图模型，通过 Grsai 统一端点"},
 {"id":1016,"model_name":"memefast-gpt-image-2-edit","display_name":"GPT Image 2 局部重绘","brand_alias":"魔因局部重绘","provider":"memefast","model_type":"drawing","capabilities":["img2img","inpainting","outpainting","image_edit"],"api_endpoint":"/v1/images/edits","direct_download":false,"is_default":false,"sort_order":3,"billing_mode":"param","base_cost":40,"per_k_cost":10,"premium_multiplier":1.5,"description":"魔因 GPT Image 2 图片编辑/局部重绘模型，OpenAI 兼容 /v1/images/edits multipart 接口"},
 {"id":1007,"model_name":"nano-banana-2-pro","display_name":"Nano Banana 2 Pro","brand_alias":"琥珀湾灵感主理G","provider":"gsrai","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/v1/api/generate","direct_download":true,"is_default":false,"sort_order":3,"billing_mode":"param","base_cost":60,"per_k_cost":10,"premium_multiplier":1.2,"description":"GSRAI Nano Banana 2 专业版本，支持风格控制"},
 {"id":1008,"model_name":"nano-banana-2-pro-vip","display_name":"Nano Banana 2 Pro VIP","brand_alias":"琥珀湾灵感工匠G-臻享","provider":"gsrai","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/v1/api/generate","direct_download":true,"is_default":false,"sort_order":4,"billing_mode":"param","base_cost":50,"per_k_cost":5,"premium_multiplier":1.5,"description":"GSRAI Nano Banana 2 VIP专业版，支持4K超高清"},
 {"id":1004,"model_name":"doubao-seedream-4-5-251128","display_name":"即梦 4.5","brand_alias":"琥珀湾30号泊位","provider":"volcengine","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/images/generations","direct_download":true,"is_default":false,"sort_order":20,"billing_mode":"param","base_cost":15,"per_k_cost":8,"premium_multiplier":1,"description":"火山引擎即梦4.5文生图模型"},
 {"id":1005,"model_name":"doubao-seedream-5-0-260128","display_name":"即梦 5.0","brand_alias":"琥珀湾35号泊位","provider":"volcengine","model_type":"drawing","capabilities":["text2img","img2img"],"api_endpoint":"/images/generations","direct_download":true,"is_default":false,"sort_order":21,"billing_mode":"param","base_cost":20,"per_k_cost":12,"premium_multiplier":1,"description":"火山引擎即梦5.0文生图模型"},
 {"id":1006,"model_name":"qwen-vl-plus","display_name":"Qwen VL Plus","brand_alias":"琥珀湾30号泊位","provider":"aliyun","model_type":"language","capabilities":["vision","chat","image_understanding","ocr"],"api_endpoint":"/api/v1/services/aigc/multimodal-generation/generation","direct_download":false,"is_default":true,"sort_order":30,"billing_mode":"per_call","base_cost":5,"per_k_cost":2,"premium_multiplier":1,"description":"阿里云 Qwen-VL-Plus 视觉语言模型"},
 {"id":1010,"model_name":"seedance-1-0-pro","display_name":"Seedance 1.0 Pro","brand_alias":"琥珀湾影像工坊","provider":"volcengine","model_type":"video","capabilities":["img2video","text2video"],"api_endpoint":"/contents/generations/tasks","direct_download":true,"is_default":true,"sort_order":40,"billing_mode":"per_task","base_cost":10,"per_k_cost":0,"premium_multiplier":1,"description":"图生视频模型"},
 {"id":1011,"model_name":"speech-02-hd","display_name":"Speech 02 HD","brand_alias":"琥珀湾配音师","provider":"minimax","model_type":"audio","capabilities":["tts"],"api_endpoint":"/v1/t2a_v2","direct_download":true,"is_default":true,"sort_order":50,"billing_mode":"per_call","base_cost":5,"per_k_cost":0,"premium_multiplier":1,"description":"语音合成模型"},
 {"id":1012,"model_name":"music-1.5","display_name":"Music 1.5","brand_alias":"琥珀湾作曲家","provider":"minimax","model_type":"audio","capabilities":["music"],"api_endpoint":"/v1/music_generation","direct_download":true,"is_default":false,"sort_order":51,"billing_mode":"per_call","base_cost":20,"per_k_cost":0,"premium_multiplier":1,"description":"背景音乐生成模型"}
])JSON";

// The product-video studio's models: six clip models named as the studio's capability table,
// a language model that reads videos, and the two music models (one per music mode).
const char* kStudioSeedModels = R"JSON([
 {"id":1021,"model_name":"runninghub-h3-ref2v","display_name":"H3 多图生视频","brand_alias":"琥珀湾影像参考师","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":41,"billing_mode":"per_task","base_cost":3,"per_k_cost":0,"premium_multiplier":1,"description":"多参考图生视频，首图为关键帧"},
 {"id":1022,"model_name":"runninghub-sora2-image-to-video","display_name":"Sora2 图生视频","brand_alias":"琥珀湾影像叙事师","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":42,"billing_mode":"per_task","base_cost":4,"per_k_cost":0,"premium_multiplier":1,"description":"单首图生视频"},
 {"id":1023,"model_name":"runninghub-voe3.1-pro-image-to-video","display_name":"VOE3.1 Pro 图生视频","brand_alias":"琥珀湾影像导演","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":43,"billing_mode":"per_task","base_cost":5,"per_k_cost":0,"premium_multiplier":1,"description":"最多 3 张参考图生视频"},
 {"id":1024,"model_name":"runninghub-grok1.5-reference-image-video","display_name":"Grok1.5 参考图生视频","brand_alias":"琥珀湾影像速写师","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":44,"billing_mode":"per_task","base_cost":3,"per_k_cost":0,"premium_multiplier":1,"description":"首图为关键帧的多图视频"},
 {"id":1025,"model_name":"runninghub-seedance-2.0-multimodal-video","display_name":"Seedance 2.0 多模态视频","brand_alias":"琥珀湾影像工坊 2","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":45,"billing_mode":"per_task","base_cost":4,"per_k_cost":0,"premium_multiplier":1,"description":"图片/视频/音频多模态参考"},
 {"id":1026,"model_name":"runninghub-seedance-2.0-mini-multimodal-video","display_name":"Seedance 2.0 Mini 视频","brand_alias":"琥珀湾影像工坊 Mini","provider":"runninghub","model_type":"video","capabilities":["img2video"],"api_endpoint":"/task/openapi/ai-app/run","direct_download":true,"is_default":false,"sort_order":46,"billing_mode":"per_task","base_cost":2,"per_k_cost":0,"premium_multiplier":1,"description":"多模态视频轻量版"},
 {"id":1027,"model_name":"qwen-vl-max-video","display_name":"Qwen VL Max 视频理解","brand_alias":"琥珀湾拆片师","provider":"aliyun","model_type":"language","capabilities":["vision","chat","video_analysis"],"api_endpoint":"/api/v1/services/aigc/multimodal-generation/generation","direct_download":false,"is_default":false,"sort_order":31,"billing_mode":"per_call","base_cost":8,"per_k_cost":0,"premium_multiplier":1,"description":"读取参考视频的镜头、节奏与运镜"},
 {"id":1028,"model_name":"suno-v5.5-single","display_name":"Suno v5.5 灵感","brand_alias":"琥珀湾配乐师","provider":"suno","model_type":"audio","icon_type":"suno","capabilities":["music"],"api_endpoint":"/api/generate","direct_download":true,"is_default":false,"sort_order":52,"billing_mode":"per_call","base_cost":15,"per_k_cost":0,"premium_multiplier":1,"description":"描述生成纯音乐或带人声音乐"},
 {"id":1029,"model_name":"suno-v5.5-custom","display_name":"Suno v5.5 歌词","brand_alias":"琥珀湾词曲师","provider":"suno","model_type":"audio","icon_type":"suno","capabilities":["music"],"api_endpoint":"/api/custom_generate","direct_download":true,"is_default":false,"sort_order":53,"billing_mode":"per_call","base_cost":15,"per_k_cost":0,"premium_multiplier":1,"description":"标题+歌词+风格标签生成歌曲"}
])JSON";

// The model each of these task types is set to run on (the pages' default picks read it).
const std::pair<const char*, std::int64_t> kSeedTaskModels[] = {
    {"image_analysis", 1006}, {"video_clone_analysis", 1027}, {"drawing", 1001}};

}  // namespace

// The id of a row has two uses: it becomes the record id, and it names the mark that says the row
// was handled. Giving a row a new id therefore makes it count as unhandled in stores that already
// had it. Rows can be added at any position, since nothing reads their order. The list sits
// outside the unnamed namespace because the internal header declares it extern.
const char* const kSeedTaskTypes = R"JSON([
 [2001,"image_to_video","商品视频|图生视频","video"],[2003,"video_clone_storyboard","商品视频|视频复刻分镜图","drawing"],
 [2005,"video_clone_shot","商品视频|视频复刻镜头生成","video"],[2006,"tts_speech","商品视频|TTS口播合成","audio"],
 [2008,"music_generation","商品视频|生成背景音乐","audio"],[2007,"video_clone_analysis","商品视频|视频复刻分析","language"],
 [1001,"main_image","超能主图|生成主图","drawing"],[1005,"inpaint","局部修复|重绘","drawing"],
 [1018,"main_poster","主图海报|生成主图海报","drawing"],[1019,"product_fusion","智能融图|生成智能融图","drawing"],
 [1009,"image_analysis","图片分析","language"],[1017,"creative","绘图引擎|创意拓展","language"],
 [1010,"drawing","全能绘图|绘图生成","drawing"],[1014,"model_tryon","模特与展示|生成展示图","drawing"],
 [1027,"detail_page_analyze","超能详情|AI自动分析","language"],[1028,"detail_page_generate","超能详情|生成详情页套图","drawing"],
 [1021,"detail_page_inspiration","详情页-灵感|生成详情页","drawing"],[1022,"detail_replica","详情页-复刻|生成复刻详情页","drawing"],
 [1023,"detail_replace","详情页-替换|生成替换详情页","drawing"],[1024,"feature_image","买家秀|生成买家秀","drawing"],
 [1025,"model_library","模特系统|生成模特","drawing"],[1026,"white_background","白底图生成|生成白底图","drawing"],
 [3001,"text2img","文生图(自动识别·走 drawing)","drawing"],[3002,"img2img","图生图(自动识别·走 drawing)","drawing"],
 [3004,"outpaint","智能拓图|智能拓图","drawing"],[3005,"all_power_drawing","全能绘图|提交绘图","drawing"],
 [3010,"text_generation","文本生成","language"],[3011,"remove_bg","背景移除","drawing"],
 [3012,"background_replace","背景替换","drawing"]
])JSON";

namespace {

// Pairs of entry_key and entry_name. Everything else in an entry's record is the same for the
// whole table and is filled in by seed_config, so an entry that needs other settings cannot be
// expressed here alone.
const char* kSeedEntries[][2] = {
    {"model_tryon", "模特与展示"}, {"main_image", "超能主图"},      {"main_poster", "主图海报"},
    {"product_fusion", "智能融图"}, {"model_library", "模特系统"},  {"detail_page", "超能详情"},
    {"detail_inspiration", "详情页-灵感"}, {"detail_replica", "详情页-复刻"}, {"detail_replace", "详情页-替换"},
    {"feature_image", "买家秀"},    {"image_analysis", "图片分析"}, {"video", "商品视频"},
    {"outpaint", "智能拓图"},       {"inpaint", "局部修复"},        {"white_background", "白底图生成"},
};

// Plans carry no id; code is what identifies them. plan_seed_counts looks for a stored plan with
// the same code, so changing a code here makes the row a new plan instead of an update of the old
// one. Prices are strings while points and recharge amounts are numbers, and only the two recharge
// plans carry the recharge fields.
const char* kSeedPlans = R"JSON([
 {"name":"月度基础版","code":"monthly-basic","planType":"monthly","payType":"both","monthlyPrice":"99","yearPrice":"0","includedPoints":3000,"description":"每月 3000 珀币额度，适合个人店铺","badge":"热门","badgeColor":"#1677ff","sortOrder":1,"isActive":true},
 {"name":"年度专业版","code":"yearly-pro","planType":"yearly","payType":"both","monthlyPrice":"199","yearPrice":"1999","includedPoints":8000,"description":"每月 8000 珀币额度，按年付费更优惠","badge":"超值","badgeColor":"#722ed1","sortOrder":2,"isActive":true},
 {"name":"珀币资源包","code":"topup-pack","planType":"topup","payType":"both","monthlyPrice":"0","yearPrice":"0","includedPoints":0,"description":"自由充值，资源包长期有效","sortOrder":3,"isActive":true,"rechargeOptions":[50,100,200,500],"defaultRecharge":100,"minRecharge":50,"discountRate":0.1,"pointsPerYuan":25},
 {"name":"大额资源包","code":"resource-pack","planType":"resource_pack","payType":"both","monthlyPrice":"0","yearPrice":"0","includedPoints":0,"description":"大额充值更优惠，资源包长期有效","sortOrder":4,"isActive":true,"rechargeOptions":[500,1000,2000,5000],"defaultRecharge":1000,"minRecharge":500,"discountRate":0.15,"pointsPerYuan":25}
])JSON";

// One row yields two linked records: a prompt function, and a default template that points to it.
// The function key also forms the template's key.
struct SeedTemplate {
    const char* function_key;
    const char* function_name;
    const char* template_name;
    const char* prompt;
};
// Function keys must differ between rows, because the template key is derived from them:
// generate_white_bg gives generate_white_bg-default.
const SeedTemplate kSeedTemplates[] = {
    {"generate_white_bg", "白底图生成", "标准白底图",
     "将商品主体完整保留，去除原背景，生成纯白色(#FFFFFF)背景的电商白底图，商品居中，边缘干净，保留真实阴影。"},
    {"image_analysis", "图片分析", "标准商品分析",
     "请分析这张电商商品图片，输出商品品类、材质、主色、目标人群、卖点和适合的视觉风格。"},
    {"detail_page_analysis", "详情页分析", "标准详情页分析",
     "请分析这组详情页图片的结构、卖点表达、版式和配色，给出可复用的详情页策划建议。"},
};

}  // namespace

// Tells whether a seeding step has been done in this store. Only the presence of the row in meta
// counts; its value is not read. For "models" the key looked up is "seeded:models".
static bool seeded(Db& db, const std::string& what) {
    // Declared before the statement, so it is released after the statement has been destroyed, and
    // the step below runs under the lock.
    auto lock = db.lock();
    auto st = db.prepare("SELECT 1 FROM meta WHERE key = ?");
    st.args("seeded:" + what);
    return st.step();
}

// Records a step as done. The callers do this after the step's work, so a step that throws leaves
// no mark and is tried again on the next run. Replacing an existing row makes a repeated call
// harmless.
static void mark_seeded(Db& db, const std::string& what) {
    auto lock = db.lock();
    db.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, '1')").args("seeded:" + what).run();
}

// Adds the models of one JSON list that the store does not have yet and answers the created and
// skipped counts. Each row raises exactly one of the two, so they add up to the length of the
// list. Without force, models already stored are left untouched.
static std::pair<int, int> seed_model_list(App& app, const char* list, bool force) {
    int created = 0, skipped = 0;
    auto& kind = resource_kind("models");
    auto seeds = json::parse(list);
    for (auto& v : seeds.get_array()) {
        auto m = v.get_object();
        auto id = jint(m, "id");
        // A model counts as present when its id is taken or when its name finds any model, even
        // one under another id. The second test keeps a model that an administrator entered by
        // hand from getting a twin.
        if (get_record(*app.db, "models", id) || find_model_by_name(app, jstr(m, "model_name"))) {
            if (force) update_record(app, kind, id, m);
            // Present models count as skipped with force as well, so the skipped count does not
            // tell whether they were rewritten.
            ++skipped;
            continue;
        }
        // The id goes to create_record as its own argument, so it is taken out of the record body
        // first.
        m.erase("id");
        // Users see a model only when it is both active and public, so a seeded model needs this
        // flag and the visibility mode below to show up for them.
        m["is_active"] = true;
        m["is_verified"] = true;
        m["visibility_mode"] = "public";
        // The size parameters are looked up by model_name. A model without built-in ones is
        // created without these two fields.
        if (auto sizes = built_in_size_params(jstr(m, "model_name"))) {
            m["param_definitions"] = sizes->param_definitions;
            m["request_mapping"] = sizes->request_mapping;
        }
        // The id is fixed here because other seeds refer to it: kSeedTaskModels points
        // image_analysis to model 1006, which has to be the same record in every new store.
        create_record(app, kind, m, id);
        ++created;
    }
    return {created, skipped};
}

// Runs both model lists and sums their counts. On an empty store it creates the general models
// first and then the studio's. A caller that passes force also has present models updated from the
// lists.
std::pair<int, int> seed_models(App& app, bool force) {
    auto [created, skipped] = seed_model_list(app, kSeedModels, force);
    auto [c2, s2] = seed_model_list(app, kStudioSeedModels, force);
    return {created + c2, skipped + s2};
}

// Stores made before the studio models existed get them (and the task models) once.
static void seed_studio_models(App& app) {
    // On a new store seed_models has just added this same list, so all of its rows are skipped
    // here and only the task models below are set. On an older store this call is what adds the
    // studio's models.
    seed_model_list(app, kStudioSeedModels, false);
    auto& kind = resource_kind("task_types");
    // The shared pointer keeps this snapshot alive while update_record changes the kind below, so
    // the loop goes on over unchanged records even when the cache moves to a new version.
    auto records = shared_records(*app.db, "task_types");
    // Only a task type whose llm_model_id still reads as zero is set, so a model chosen by an
    // administrator stays. For example, an image_analysis record without a model gets 1006. The
    // patch holds that single key, and the other fields keep their values.
    for (auto& [task, model] : kSeedTaskModels)
        for (auto& [id, r] : *records)
            if (jstr(r, "task_id") == task && !jnum(r, "llm_model_id"))
                update_record(app, kind, id, json::object{{"llm_model_id", model}});
}

// Adds the plan seeds and answers what happened to them. Each seed ends up as exactly one of
// created, skipped or updated, so the three sum to total. On a store without plans all of them are
// created; a second call without force then skips them all, and one with force updates them all.
json::object plan_seed_counts(App& app, bool force) {
    int created = 0, skipped = 0, updated = 0;
    auto& kind = resource_kind("plans");
    auto plans = json::parse(kSeedPlans).get_array();
    for (auto& v : plans) {
        auto p = v.get_object();
        std::optional<std::int64_t> existing;
        // The stored plans are read again for every seed, so a plan created earlier in this loop
        // is seen too. If several stored plans share the code, the last one listed is taken.
        for (auto& [id, r] : list_records(*app.db, "plans"))
            if (jstr(r, "code") == jstr(p, "code")) existing = id;
        if (existing) {
            if (force) {
                // The stored plan was found by this code, so the patch has no need to carry it.
                p.erase("code");
                update_record(app, kind, *existing, p);
                ++updated;
            } else {
                ++skipped;
            }
        } else {
            // No id is given, unlike for models and task types: a plan's id may differ from store
            // to store, and code is the stable way to find it.
            create_record(app, kind, p);
            ++created;
        }
    }
    return json::object{{"success", true}, {"created", created}, {"skipped", skipped}, {"updated", updated},
                        {"total", plans.size()}};
}

// Built-in records of a user-owned kind: checked like a user's own, marked as the system's.
static void seed_system_records(App& app, const ResourceKind& kind, const char* seeds_json) {
    // The callers pass a JSON array of records. Nothing here looks for existing ones, so a second
    // call would add them all again; the callers' seeded marks are what limit it to one run.
    auto list = json::parse(seeds_json);
    for (auto& v : list.get_array()) {
        json::object r = v.get_object();
        // The check comes first and sees the record as a user would have sent it, without the
        // system flag. It also does the work of create_record's own validation, which is why the
        // last argument below says the record is already normalised.
        kind_check_create(kind, r);
        r["isSystem"] = true;
        create_record(app, kind, std::move(r), std::nullopt, true);
    }
}

// Data folders seeded before the built-in models carried size parameters get them once; a model
// whose parameters an administrator has set keeps them.
static void add_missing_size_params(App& app) {
    auto& kind = resource_kind("models");
    // list_records answers a copy, so the updates inside the loop cannot disturb it.
    for (auto& [id, m] : list_records(*app.db, "models")) {
        auto* defs = jfind(m, "param_definitions");
        // Only a non-empty array counts as set. A missing field, a value of another type and an
        // empty array all go on to be filled.
        if (defs && defs->is_array() && !defs->get_array().empty()) continue;
        // The match is by model_name, not by id, so a model an administrator created under a
        // built-in name is filled as well. Models with other names are left alone.
        if (auto sizes = built_in_size_params(jstr(m, "model_name"))) {
            json::object patch{{"param_definitions", sizes->param_definitions}};
            auto* mapping = jfind(m, "request_mapping");
            // The request mapping is judged separately from the definitions: a non-empty object is
            // kept even when the definitions are filled in, and anything else is replaced by the
            // built-in mapping.
            if (!mapping || !mapping->is_object() || mapping->get_object().empty())
                patch["request_mapping"] = sizes->request_mapping;
            // The patch holds only the one or two filled fields, so prices, names and flags stay
            // as they are.
            update_record(app, kind, id, patch);
        }
    }
}

// Each built-in task type is added once per store by its id, so a store made before a type was
// built in gains it at its next start (a page's task would otherwise be refused there). A type an
// administrator edited is left as it is; one deleted after it was added stays deleted.
static void seed_task_types(App& app) {
    auto& kind = resource_kind("task_types");
    auto seeds = json::parse(kSeedTaskTypes);
    for (auto& v : seeds.get_array()) {
        auto& a = v.get_array();
        // Row positions: 0 is the id, 1 the task_id, 2 the name and 3 the primary model type.
        auto id = a[0].to_number<std::int64_t>();
        // Each type has a mark of its own instead of one for the list, which is what lets a later
        // row reach an old store. Id 2001 is kept in meta as "seeded:task_type:2001".
        std::string mark = "task_type:" + std::to_string(id);
        if (seeded(*app.db, mark)) continue;
        // The fields not taken from the row are the same for every built-in type. No llm_model_id
        // is set here, so the types named in kSeedTaskModels are still open when
        // seed_studio_models looks at them.
        json::object r{{"task_id", a[1]}, {"task_name", a[2]}, {"primary_model_type", a[3]},
                       {"level_multiplier", 1}, {"lock_model", false}, {"is_active", true},
                       {"description", ""}, {"billing_rule_id", nullptr}};
        // Both the id and the task_id must be free. A store that already has this task_id under
        // another id keeps its record and gets no duplicate.
        if (!get_record(*app.db, "task_types", id) && !find_task_type(app, as_text(a[1]))) create_record(app, kind, r, id);
        // The mark is set even when the type was already there, so deleting that record later does
        // not bring it back either.
        mark_seeded(*app.db, mark);
    }
}

// Brings the store up to the built-in configuration. Each block checks its own mark, does its work
// and then sets the mark, so a repeated run goes past finished blocks and edits or deletions made
// since then survive. A new block needs a mark name not used before. Errors are not caught here,
// so a failing block also keeps the later ones from running.
void seed_config(App& app) {
    if (!seeded(*app.db, "models")) {
        seed_models(app, false);
        mark_seeded(*app.db, "models");
        // The models just created already have their size parameters, so the fill-in step for
        // older stores is marked as done too and does not run below.
        mark_seeded(*app.db, "model_size_params");
    }
    if (!seeded(*app.db, "model_size_params")) {
        add_missing_size_params(app);
        mark_seeded(*app.db, "model_size_params");
    }
    // Has no mark around it because it keeps one per type. It must come before the studio step,
    // which only updates task types that exist: in the other order a new store would have none to
    // set, and the studio mark would stop a later try.
    seed_task_types(app);
    if (!seeded(*app.db, "studio_models")) {
        seed_studio_models(app);
        mark_seeded(*app.db, "studio_models");
    }
    // This mark is the only guard against duplicates here, since the loop does not look for
    // existing entries.
    if (!seeded(*app.db, "function_entries")) {
        auto& kind = resource_kind("function_entries");
        for (auto& e : kSeedEntries)
            create_record(app, kind, json::object{{"entry_key", e[0]}, {"entry_name", e[1]}, {"entry_location", "sidebar"},
                                                  {"is_open_to_users", true}, {"allow_user_select", true},
                                                  {"model_type", "drawing"}, {"capability", ""}, {"is_active", true}});
        mark_seeded(*app.db, "function_entries");
    }
    if (!seeded(*app.db, "plans")) {
        plan_seed_counts(app, false);
        mark_seeded(*app.db, "plans");
    }
    if (!seeded(*app.db, "prompt_templates")) {
        for (auto& t : kSeedTemplates) {
            // The function is created first because its new id is what ties the template below to
            // it.
            auto fid = create_record(app, resource_kind("prompt_functions"),
                                     json::object{{"functionKey", t.function_key}, {"functionName", t.function_name},
                                                  {"scope", "user"}, {"isActive", true}});
            create_record(app, resource_kind("prompt_templates"),
                          json::object{{"functionId", fid}, {"name", t.template_name},
                                       {"templateKey", std::string(t.function_key) + "-default"},
                                       {"userPromptTemplate", t.prompt}, {"isDefault", true}, {"isActive", true}});
        }
        mark_seeded(*app.db, "prompt_templates");
    }
    if (!seeded(*app.db, "workflow_templates")) {
        // The seed strings below hold complete records. An edge's source and target name node ids
        // of the same record, so renaming a node means changing its edges too; ids such as n1 may
        // repeat between templates.
        auto& kind = resource_kind("workflow_templates");
        const char* seeds = R"JSON([
 {"name":"主图套图流程","description":"分析商品、生成主图、保存到店铺","category":"main_image","tags":["主图","套图"],
  "nodes":[{"id":"n1","label":"商品分析","type":"analysis"},{"id":"n2","label":"生成主图","type":"drawing"},{"id":"n3","label":"保存结果","type":"save"}],
  "edges":[{"id":"e1","source":"n1","target":"n2","label":""},{"id":"e2","source":"n2","target":"n3","label":""}]},
 {"name":"详情页流程","description":"分析详情页结构并生成整套详情图","category":"detail_page","tags":["详情页"],
  "nodes":[{"id":"n1","label":"详情分析","type":"analysis"},{"id":"n2","label":"生成详情图","type":"drawing"}],
  "edges":[{"id":"e1","source":"n1","target":"n2","label":""}]}
])JSON";
        seed_system_records(app, kind, seeds);
        mark_seeded(*app.db, "workflow_templates");
    }
    if (!seeded(*app.db, "presets")) {
        auto& kind = resource_kind("presets");
        // The size is given twice, as text in specs and as numbers in width and height, and the
        // two should be changed together: 1080x1440 goes with width 1080 and height 1440. The
        // braces in {product} are plain text to this code and are stored as written.
        const char* seeds = R"JSON([
 {"name":"简约白底主图","copyStructure":"主标题 + 两个卖点","layout":"商品居中","colorScheme":"白色背景","lighting":"柔光棚拍","forbiddenElements":"杂乱背景","specs":"800x800","promptTemplate":"{product}，纯白背景，居中构图，柔和阴影","negativePrompt":"模糊, 变形","width":800,"height":800,"enabled":true},
 {"name":"场景氛围海报","copyStructure":"标题 + 副标题 + 行动按钮","layout":"左文右图","colorScheme":"暖色调","lighting":"自然光","forbiddenElements":"过度滤镜","specs":"1080x1440","promptTemplate":"{product}，生活场景，温暖光线，留出文案区","negativePrompt":"低清晰度","width":1080,"height":1440,"enabled":true}
])JSON";
        seed_system_records(app, kind, seeds);
        mark_seeded(*app.db, "presets");
    }
    // This step has no mark; the record itself is the test, so a deleted rule 1 is created again
    // on the next run, while an edited one is kept. The record starts out empty and relies on the
    // kind's normalise step to fill in the defaults.
    if (!get_record(*app.db, "billing_rules", 1)) create_record(app, resource_kind("billing_rules"), json::object{}, 1);
}
}  // namespace cloud
