// The shared price cases (testdata/price-cases.json, also read by the web interface's tests): what
// the service charges for each case under the file's configuration.
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "domain/charge.hpp"
#include "domain/resources.hpp"
#include "store/db.hpp"
#include "support.hpp"

using namespace test;

namespace {

// A file that cannot be opened records a failure without stopping. The empty text then makes
// json::parse throw, so the test ends here and does not go on without cases.
json::object load_price_cases() {
    fs::path file = fs::path(PRAVEN_TESTDATA_DIR) / "price-cases.json";
    std::ifstream in(file);
    if (!in) ADD_FAILURE() << "cannot read " << file;
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str()).as_object();
}

// The store's models and task types become exactly the file's.
void replace_configuration(cloud::App& app, const json::object& table) {
    for (const char* kind : {"models", "task_types"}) {
        // Existing records go first, so that the ids from the file cannot clash with those the
        // service started with.
        for (auto& [id, record] : cloud::list_records(*app.db, kind)) cloud::delete_record(*app.db, kind, id);
        for (auto& v : table.at(kind).as_array()) {
            json::object record = v.as_object();
            auto id = record.at("id").to_number<std::int64_t>();
            // The id is taken out of the record and passed separately. Keeping the file's own ids
            // matters because the cases refer to models by them.
            record.erase("id");
            cloud::create_record(app, cloud::resource_kind(kind), record, id);
        }
    }
}

}  // namespace

TEST(PriceCases, TheChargeIsThePointsOfEveryCase) {
    auto table = load_price_cases();
    Service s;
    replace_configuration(s.app(), table);
    auto& cases = table.at("cases").as_array();
    // An empty list would let the loop below pass without checking a single price.
    ASSERT_FALSE(cases.empty());
    for (auto& v : cases) {
        auto& c = v.as_object();
        cloud::ChargeInput in;
        in.task_type = std::string(c.at("task").as_string());
        // A null model leaves model_id unset. In the same way, a width, height, resolution or
        // duration that a case omits keeps the default of ChargeInput, so cases can cover requests
        // without them.
        if (!c.at("model").is_null()) in.model_id = c.at("model").to_number<std::int64_t>();
        if (auto* w = c.if_contains("width")) in.width = w->to_number<int>();
        if (auto* h = c.if_contains("height")) in.height = h->to_number<int>();
        if (auto* r = c.if_contains("resolution")) in.resolution = std::string(r->as_string());
        in.count = c.at("count").to_number<int>();
        if (auto* d = c.if_contains("duration")) in.duration = d->to_number<double>();
        // The case's "why" text is printed on a mismatch, as the loop gives no other hint about
        // which case failed.
        EXPECT_EQ(cloud::compute_charge(s.app(), in), c.at("points").to_number<std::int64_t>()) << c.at("why").as_string();
    }
}
