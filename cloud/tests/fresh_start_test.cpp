// What a fresh data folder gives: drawing models with the size parameters the pickers read, and a
// status answer that reports every part as running.
#include <set>

#include "store/db.hpp"
#include "support.hpp"

using namespace test;

namespace {

const json::object* param(const json::value& model, std::initializer_list<const char*> names) {
    for (auto& d : model.at("param_definitions").as_array())
        for (auto* n : names)
            if (d.as_object().at("name").as_string() == n) return &d.as_object();
    return nullptr;
}

std::vector<std::string> options_of(const json::object* p) {
    std::vector<std::string> out;
    if (!p) return out;
    for (auto& o : p->at("options").as_array()) out.emplace_back(o.as_string());
    return out;
}

json::value model_named(const json::value& init, const std::string& name) {
    for (auto& m : init.at("models").as_array())
        if (m.at("model_name").as_string() == name) return m;
    return nullptr;
}

}  // namespace

TEST(FreshStart, DrawingModelsCarryTheRatiosAndResolutionsThePickersRead) {
    Service s;
    auto init = s.get("/api/v1/admin/models/system/init", s.user("sizes@example.com")).json();
    struct Want {
        const char* model;
        std::vector<std::string> resolutions;
    };
    const Want wants[] = {
        {"nano-banana-2", {"1K", "2K", "4K"}},
        {"nano-banana-2-pro-vip", {"1K", "2K", "4K"}},
        {"gpt-image-2", {"1K", "2K", "4K"}},
        {"memefast-gpt-image-2-edit", {"1K"}},
        {"doubao-seedream-5-0-260128", {"2K", "4K"}},
    };
    for (auto& w : wants) {
        SCOPED_TRACE(w.model);
        auto m = model_named(init, w.model);
        ASSERT_TRUE(m.is_object());
        auto* ratio = param(m, {"ratio", "aspectRatio"});
        auto* resolution = param(m, {"resolution", "imageSize"});
        ASSERT_NE(ratio, nullptr);
        ASSERT_NE(resolution, nullptr);
        auto ratios = options_of(ratio);
        EXPECT_NE(std::find(ratios.begin(), ratios.end(), "1:1"), ratios.end());
        for (auto& r : ratios) EXPECT_EQ(r.find('x'), std::string::npos) << r;  // ratios, not sizes
        EXPECT_EQ(options_of(resolution), w.resolutions);
        EXPECT_EQ(m.at("paramDefinitions"), m.at("param_definitions"));
        // The submit fields name the provider's own parameters.
        auto& mapping = m.at("request_mapping").as_object();
        EXPECT_EQ(mapping.at("aspectRatio"), ratio->at("name"));
        EXPECT_EQ(mapping.at("resolution"), resolution->at("name"));
    }
    for (auto& m : init.at("models").as_array())
        if (m.at("model_type") != "drawing") EXPECT_TRUE(m.at("param_definitions").as_array().empty()) << m.at("model_name");
}

// A folder seeded before the models carried sizes gets them once; parameters an administrator set
// are never replaced.
TEST(FreshStart, OlderFoldersGainTheSizesAndAdministratorsKeepTheirOwn) {
    Service s;
    s.keep_dir();
    auto admin = s.admin();
    json::array own{json::object{{"name", "size"}, {"type", "enum"}, {"options", json::array{"1024x1024"}}}};
    ASSERT_EQ(s.call(http::verb::patch, "/api/v1/admin/models/1001", json::object{{"param_definitions", own}}, admin).status, 200u);
    ASSERT_EQ(s.call(http::verb::patch, "/api/v1/admin/models/1007", json::object{{"param_definitions", json::array()}}, admin)
                  .status,
              200u);
    auto defs = [&](int id) { return s.get("/api/v1/admin/models/" + std::to_string(id), s.admin()).json().at("param_definitions"); };

    s.restart();  // the sizes were given at the first start: nothing changes
    EXPECT_EQ(defs(1001), json::value(own));
    EXPECT_TRUE(defs(1007).as_array().empty());

    s.stop();
    {
        cloud::Db db(s.dir() / "cloud.sqlite3");
        db.prepare("DELETE FROM meta WHERE key = 'seeded:model_size_params'").run();
    }
    s.start();  // as a folder from before the sizes
    EXPECT_EQ(defs(1001), json::value(own));
    EXPECT_EQ(defs(1007).as_array().size(), 2u);
    std::error_code ec;
    s.stop();
    fs::remove_all(s.dir(), ec);
}

TEST(FreshStart, TheStatusAnswersOkForEveryPart) {
    Service s;
    for (auto token : {s.admin(), s.user("status@example.com")}) {
        auto st = s.get("/api/v1/system/status", token);
        ASSERT_EQ(st.status, 200u);
        auto doc = st.json();
        EXPECT_EQ(doc.at("overall"), "ok");
        for (auto& [name, check] : doc.at("checks").as_object()) EXPECT_EQ(check.at("status"), "ok") << name;
    }
}

TEST(FreshStart, AWarnNamesWhatIsWrong) {
    Service s;
    auto token = s.admin();
    ASSERT_EQ(s.post("/__control/system-status", json::object{{"check", "redis"}, {"status", "warn"}}).status, 200u);
    auto doc = s.get("/api/v1/system/status", token).json();
    EXPECT_EQ(doc.at("overall"), "warn");
    auto summary = std::string(doc.at("summary").as_string());
    EXPECT_NE(summary.find("缓存（需要注意）"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("数据库"), std::string::npos) << summary;  // only what is wrong
    EXPECT_EQ(doc.at("checks").at("redis").at("message"), "需要注意");

    ASSERT_EQ(s.post("/__control/system-status", json::object{{"check", "redis"}, {"status", "ok"}}).status, 200u);
    EXPECT_EQ(s.get("/api/v1/system/status", token).json().at("overall"), "ok");
}

// A store made before a task type was built in gains it at its next start, by its id; a type an
// administrator edited keeps the edit, and one an administrator deleted stays deleted.
TEST(FreshStart, OlderStoresGainMissingBuiltInTaskTypes) {
    Service s;
    s.keep_dir();
    auto admin = s.admin();
    auto type_status = [&](int id) { return s.get("/api/v1/admin/task-types/" + std::to_string(id), s.admin()).status; };
    auto multiplier = [&](int id) {
        return s.get("/api/v1/admin/task-types/" + std::to_string(id), s.admin()).json().at("level_multiplier").to_number<double>();
    };
    ASSERT_EQ(type_status(3012), 200u);  // background_replace
    ASSERT_EQ(s.call(http::verb::patch, "/api/v1/admin/task-types/1010", json::object{{"level_multiplier", 2.5}}, admin).status,
              200u);

    s.stop();
    {
        // As a store from before background_replace was built in, and before types were added one by one.
        cloud::Db db(s.dir() / "cloud.sqlite3");
        db.prepare("DELETE FROM resources WHERE kind = 'task_types' AND id = 3012").run();
        db.prepare("DELETE FROM meta WHERE key LIKE 'seeded:task_type:%'").run();
    }
    s.start();
    EXPECT_EQ(type_status(3012), 200u);
    EXPECT_EQ(multiplier(3012), 1.0);
    EXPECT_EQ(multiplier(1010), 2.5);

    ASSERT_EQ(s.call(http::verb::delete_, "/api/v1/admin/task-types/3011", nullptr, s.admin()).status, 200u);
    s.restart();
    EXPECT_EQ(type_status(3011), 404u);
    EXPECT_EQ(type_status(3012), 200u);
    std::error_code ec;
    s.stop();
    fs::remove_all(s.dir(), ec);
}
