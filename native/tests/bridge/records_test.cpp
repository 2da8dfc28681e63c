// Request records read from JSON objects and arrays, and result records written as JSON.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "bridge/records_json.hpp"

namespace json = boost::json;
using namespace praven;
using namespace praven::bridge;

namespace {

// Checks the readers that turn parsed JSON into request records, and the to_json overloads that
// turn result records back into text. A reader gives either the record or a reason, and the two
// helpers flatten that into one string, "ok" for success, so that tables of inputs can be compared
// in a loop. Reasons and JSON output are compared whole, which makes their exact wording and
// member order part of what callers can rely on.
std::string save_reason(std::string_view text) {
    auto r = read_save_file_request(json::parse(text));
    return r ? std::string("ok") : r.error();
}

// json::parse throws on malformed text, so each case has to be valid JSON for its reason to come
// from the reader.
std::string compose_reason(std::string_view text) {
    auto r = read_compose_final_video_request(json::parse(text));
    return r ? std::string("ok") : r.error();
}

}  // namespace

TEST(Records, SaveFileRequestObjectAndArrayForms) {
    // The record has four fields, as the length message in the next test counts them, so "mime" is
    // an extra member and is ignored rather than refused. The bytes 0 and 255 are the two ends of
    // the accepted range.
    auto obj = read_save_file_request(json::parse(
        R"({"root_path":"/s","category":"works","file_name":"a.png","data":[0,255,7],"mime":"image/png"})"));
    ASSERT_TRUE(obj) << obj.error();
    EXPECT_EQ(obj->root_path, "/s");
    EXPECT_EQ(obj->file_name, "a.png");
    EXPECT_EQ(obj->data, (std::vector<std::uint8_t>{0, 255, 7}));

    // The array form goes by position: root_path, category, file_name, data.
    auto arr = read_save_file_request(json::parse(R"(["/s","works","a.png",[1,2]])"));
    ASSERT_TRUE(arr) << arr.error();
    EXPECT_EQ(arr->category, "works");
    EXPECT_EQ(arr->data, (std::vector<std::uint8_t>{1, 2}));
}

TEST(Records, SaveFileRequestReasons) {
    // An integer outside 0 to 255 is an invalid value, while 1.5 is an invalid type, because the
    // kind of number is judged before its range. A string for data is refused, not decoded as
    // base64. An array that is too short names the record and its 4 elements; one that is too long
    // only reports its own length.
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {R"({"root_path":"/s","category":"c","file_name":"f"})", "missing field `data`"},
        {R"(["/s","c","f"])", "invalid length 3, expected struct SaveFileRequest with 4 elements"},
        {R"(["/s","c","f",[],1])", "invalid length 5, expected fewer elements in array"},
        {R"(null)", "invalid type: null, expected struct SaveFileRequest"},
        {R"("x")", "invalid type: string \"x\", expected struct SaveFileRequest"},
        {R"({"root_path":"/s","category":"c","file_name":"f","data":[1,256]})",
         "invalid value: integer `256`, expected u8"},
        {R"({"root_path":"/s","category":"c","file_name":"f","data":[-1]})",
         "invalid value: integer `-1`, expected u8"},
        {R"({"root_path":"/s","category":"c","file_name":"f","data":[1.5]})",
         "invalid type: floating point `1.5`, expected u8"},
        {R"({"root_path":"/s","category":"c","file_name":"f","data":"AAEC"})",
         "invalid type: string \"AAEC\", expected a sequence"},
        {R"({"root_path":5,"category":"c","file_name":"f","data":[]})",
         "invalid type: integer `5`, expected a string"},
        {R"({"root_path":true,"category":"c","file_name":"f","data":[]})",
         "invalid type: boolean `true`, expected a string"},
        {R"({"root_path":{},"category":"c","file_name":"f","data":[]})",
         "invalid type: map, expected a string"},
        // The first failing field ends the reading: category is reported, data is never looked at.
        {R"({"root_path":"/s","category":[],"data":7})", "invalid type: sequence, expected a string"},
    };
    for (const auto& c : cases) EXPECT_EQ(save_reason(c.text), c.reason) << c.text;
}

TEST(Records, ComposeShotsOptionalFieldsAndVolumes) {
    // The three shots cover the ways an optional field can arrive: left out of an object, null in
    // an array, and present. The first two both read as empty. In the array form the order is
    // index, title, video_path, narration_path.
    auto r = read_compose_final_video_request(json::parse(R"({
        "root_path":"/s","output_file_name":"out.mp4","bgm_volume":1,"narration_volume":0.25,
        "shots":[{"index":1,"video_path":"a.mp4"},[2,null,"b.mp4",null],[3,"t","c.mp4","n.mp3"]],
        "global_narration_path":null})"));
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->shots.size(), 3u);
    EXPECT_EQ(r->shots[0].index, 1u);
    EXPECT_FALSE(r->shots[0].title);
    EXPECT_FALSE(r->shots[0].narration_path);
    EXPECT_EQ(r->shots[1].video_path, "b.mp4");
    EXPECT_EQ(r->shots[2].title.value(), "t");
    EXPECT_EQ(r->shots[2].narration_path.value(), "n.mp3");
    EXPECT_FALSE(r->global_narration_path);
    EXPECT_FALSE(r->background_music_path);
    // The input is the integer 1, so a float field takes whole numbers too.
    EXPECT_FLOAT_EQ(r->bgm_volume.value(), 1.0f);
    EXPECT_FLOAT_EQ(r->narration_volume.value(), 0.25f);
}

TEST(Records, ComposeReasons) {
    // The reverse of the volume case does not hold: 2.0 is refused for an integer field even
    // though it is whole, since the JSON number kind decides. A negative index has the right kind
    // and fails on its value instead.
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        // The array form needs every element, the optional ones included.
        {R"({"root_path":"/s","output_file_name":"o","shots":[[1,"b.mp4"]]})",
         "invalid length 2, expected struct ComposeFinalVideoShotRequest with 4 elements"},
        {R"({"root_path":"/s","output_file_name":"o","shots":[{"index":-1,"video_path":"a"}]})",
         "invalid value: integer `-1`, expected u64"},
        {R"({"root_path":"/s","output_file_name":"o","shots":[{"index":2.0,"video_path":"a"}]})",
         "invalid type: floating point `2.0`, expected u64"},
        {R"({"root_path":"/s","output_file_name":"o","shots":[{"index":1}]})", "missing field `video_path`"},
        {R"({"root_path":"/s","output_file_name":"o","shots":[7]})",
         "invalid type: integer `7`, expected struct ComposeFinalVideoShotRequest"},
        {R"({"root_path":"/s","output_file_name":"o","shots":[],"bgm_volume":"loud"})",
         "invalid type: string \"loud\", expected f32"},
        {R"({"root_path":"/s","shots":[]})", "missing field `output_file_name`"},
        {R"(["/s",[],null,null,"o",null])",
         "invalid length 6, expected struct ComposeFinalVideoRequest with 7 elements"},
    };
    for (const auto& c : cases) EXPECT_EQ(compose_reason(c.text), c.reason) << c.text;
    // Seven elements with nulls pass where six failed above, so an optional element may be null
    // but not left off, even at the end. The output name is the fifth element, after two optional
    // ones.
    EXPECT_EQ(compose_reason(R"(["/s",[],null,null,"o",null,null])"), "ok");
}

TEST(Records, OtherRequestRecords) {
    auto a = read_assemble_videos_request(json::parse(R"(["/s",["a","b"],"o.mp4"])"));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->input_paths, (std::vector<std::string>{"a", "b"}));
    // A bad element inside a list ends the reading of the whole record, and the reason names
    // neither the field nor the element's position.
    auto bad = read_assemble_videos_request(json::parse(R"({"root_path":"/s","input_paths":["a",1],"output_file_name":"o"})"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "invalid type: integer `1`, expected a string");
    auto m = read_mix_video_audio_request(json::parse(R"({"root_path":"/s","input_video_path":"v","input_audio_path":"a"})"));
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), "missing field `output_file_name`");
}

TEST(Records, ResultRecordsKeepDeclaredOrderAndAllMembers) {
    // The text is compared verbatim, and a Boost.JSON object keeps insertion order, so changing
    // the order in which to_json adds members breaks these checks.
    EXPECT_EQ(json::serialize(to_json(FileEntry{"a.png", 12, false})), R"({"name":"a.png","size":12,"is_dir":false})");
    // An empty result still writes both arrays, so whoever reads the JSON need not test for a
    // missing member.
    EXPECT_EQ(json::serialize(to_json(ScanResult{})), R"({"images":[],"skipped":[]})");
    ScanResult s{{{"a.png", "/f/a.png", 3}}, {{"b.gif", "not_image"}}};
    EXPECT_EQ(json::serialize(to_json(s)),
              R"({"images":[{"name":"a.png","path":"/f/a.png","size":3}],"skipped":[{"name":"b.gif","reason":"not_image"}]})");
    // The record is filled by position, and the two flags differ on purpose of the check: swapping
    // them in the struct or in to_json would show up here.
    EXPECT_EQ(json::serialize(to_json(ComposeResult{"/o.mp4", "concat_only", 2, false, true})),
              R"({"output_path":"/o.mp4","mode":"concat_only","input_count":2,"has_narration":false,"has_background_music":true})");
    EXPECT_EQ(json::serialize(to_json(AssembleResult{"/o.mp4", "copy", 3})),
              R"({"output_path":"/o.mp4","mode":"copy","input_count":3})");
    EXPECT_EQ(json::serialize(to_json(MixResult{"/o.mp4", "audio_mix"})), R"({"output_path":"/o.mp4","mode":"audio_mix"})");
}

TEST(Records, DuplicateMemberKeepsLastValue) {
    // Boost.JSON settles duplicates while parsing, keeping the last value, so the reader sees a
    // single root_path.
    auto r = read_save_file_request(
        json::parse(R"({"root_path":"/a","root_path":"/b","category":"c","file_name":"f","data":[]})"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->root_path, "/b");
}
