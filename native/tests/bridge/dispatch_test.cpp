// The argument protocol through dispatch_invoke: names, keys, types, records and reply encodings.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <set>

#include "bridge/dispatch.hpp"
#include "bridge/served_roots.hpp"
#include "common/files.hpp"
#include "common/temp_dir.hpp"
#include "fake_host.hpp"

namespace fs = std::filesystem;
using praven::InvokeReply;
using praven::dispatch_invoke;

namespace {

struct Call {
    InvokeReply::Kind kind;
    std::string body;
};

// Runs one command against a host made for this call alone, so nothing recorded on it reaches the
// next call or the test. Tests that look at the host, or pass a transport, call dispatch_invoke
// themselves. Served folders are not kept on the host: a root registered through here still
// answers is_served afterwards.
Call invoke(const std::string& cmd, std::string_view args) {
    praven::test::FakeHost host;
    auto r = dispatch_invoke(cmd, args, host);
    return {r.kind, r.body};
}

using praven::test::write_file;

}  // namespace

// The three checks together pin the exact set: 31 rows, 31 distinct names after the set drops
// duplicates, and 31 expected names found among them. A row added, renamed or entered twice fails
// at least one of them, so the numbers and the list change together.
TEST(Dispatch, TableHasTheThirtyOneCommands) {
    auto table = praven::bridge::command_table();
    std::set<std::string_view> names;
    for (const auto& c : table) names.insert(c.name);
    EXPECT_EQ(table.size(), 31u);
    EXPECT_EQ(names.size(), 31u);
    for (const char* n : {"quit_app", "toggle_devtools", "app_version", "create_project_structure",
                          "ensure_project_dirs", "is_valid_project_root", "pick_folder", "save_file", "read_file",
                          "delete_file", "file_exists", "resolve_file_path", "list_files", "create_directory",
                          "list_subdirs", "rename_directory", "delete_directory_recursive", "read_image_as_data_url",
                          "read_text_file", "save_text_file", "open_path", "get_file_server_port", "download_bytes",
                          "download_file", "save_image_with_rename", "get_ffmpeg_path", "set_ffmpeg_path",
                          "assemble_videos", "mix_video_audio", "compose_final_video", "scan_folder_images"})
        EXPECT_TRUE(names.count(n)) << n;
}

// Compares whole messages, so wording, quoting and the argument blamed are all fixed. The blamed
// argument is not necessarily where the fault lies: bytes that are not JSON are reported against
// read_file's root_path, and the lone surrogate inside content is reported as a syntax error of
// path. Names match exactly, so rootPath counts as a missing root_path and List_files as an
// unknown command.
TEST(Dispatch, RejectionTexts) {
    struct Case {
        const char* cmd;
        const char* args;
        InvokeReply::Kind kind;
        // Numbers are judged by how they are written as well as by value: 1e7 and 10485760.0 are
        // whole but count as floating point and are refused for a u64, -3 is an integer with an
        // invalid value, and 256 is one past what a u8 holds. In array form save_file's record
        // needs exactly four elements here, so three and five are both refused, with different
        // texts.
        const char* body;
    } cases[] = {
        {"List_files", "{}", InvokeReply::NotHandled, "Command List_files not found"},
        {"ensure_project_dirs_x", "{}", InvokeReply::NotHandled, "Command ensure_project_dirs_x not found"},
        {"list_files", R"({"root_path":"/nowhere"})", InvokeReply::Rejected,
         "invalid args `category` for command `list_files`: command list_files missing required key category"},
        {"list_files", R"({"rootPath":"/x","category":"works"})", InvokeReply::Rejected,
         "invalid args `root_path` for command `list_files`: command list_files missing required key root_path"},
        {"open_path", R"({"path":5})", InvokeReply::Rejected,
         "invalid args `path` for command `open_path`: invalid type: integer `5`, expected a string"},
        {"ensure_project_dirs", R"({"root_path":"/x","dirs":"a"})", InvokeReply::Rejected,
         "invalid args `dirs` for command `ensure_project_dirs`: invalid type: string \"a\", expected a sequence"},
        {"ensure_project_dirs", R"({"root_path":"/x","dirs":["a",null]})", InvokeReply::Rejected,
         "invalid args `dirs` for command `ensure_project_dirs`: invalid type: null, expected a string"},
        {"scan_folder_images", R"({"folder":"/x","max_bytes":1e7})", InvokeReply::Rejected,
         "invalid args `max_bytes` for command `scan_folder_images`: invalid type: floating point `10000000.0`, expected u64"},
        {"scan_folder_images", R"({"folder":"/x","max_bytes":10485760.0})", InvokeReply::Rejected,
         "invalid args `max_bytes` for command `scan_folder_images`: invalid type: floating point `10485760.0`, expected u64"},
        {"scan_folder_images", R"({"folder":"/x","max_bytes":-3})", InvokeReply::Rejected,
         "invalid args `max_bytes` for command `scan_folder_images`: invalid value: integer `-3`, expected u64"},
        {"scan_folder_images", R"({"folder":"/x","max_bytes":"big"})", InvokeReply::Rejected,
         "invalid args `max_bytes` for command `scan_folder_images`: invalid type: string \"big\", expected u64"},
        {"save_file", R"({})", InvokeReply::Rejected,
         "invalid args `req` for command `save_file`: command save_file missing required key req"},
        {"save_file", R"({"req":null})", InvokeReply::Rejected,
         "invalid args `req` for command `save_file`: invalid type: null, expected struct SaveFileRequest"},
        {"save_file", R"({"req":["/x","c","f"]})", InvokeReply::Rejected,
         "invalid args `req` for command `save_file`: invalid length 3, expected struct SaveFileRequest with 4 elements"},
        {"save_file", R"({"req":["/x","c","f",[],"extra"]})", InvokeReply::Rejected,
         "invalid args `req` for command `save_file`: invalid length 5, expected fewer elements in array"},
        {"save_file", R"({"req":{"root_path":"/x","category":"c","file_name":"f","data":[1,256]}})",
         InvokeReply::Rejected, "invalid args `req` for command `save_file`: invalid value: integer `256`, expected u8"},
        {"save_file", R"({"req":{"root_path":"/x","category":"c","file_name":"f"}})", InvokeReply::Rejected,
         "invalid args `req` for command `save_file`: missing field `data`"},
        {"compose_final_video", R"({"req":{"root_path":"/x","shots":[{"index":"1","video_path":"v"}],"output_file_name":"o"}})",
         InvokeReply::Rejected,
         "invalid args `req` for command `compose_final_video`: invalid type: string \"1\", expected u64"},
        {"compose_final_video", R"({"req":7})", InvokeReply::Rejected,
         "invalid args `req` for command `compose_final_video`: invalid type: integer `7`, expected struct ComposeFinalVideoRequest"},
        {"read_file", "\x89PNG\r\n", InvokeReply::Rejected,
         "invalid args `root_path` for command `read_file`: command read_file expected a value for key root_path but the IPC call used a bytes payload"},
        {"save_text_file", R"({"path":"/x","content":"a\ud800"})", InvokeReply::Rejected,
         "invalid args `path` for command `save_text_file`: syntax error"},
    };
    for (const auto& c : cases) {
        auto r = invoke(c.cmd, c.args);
        EXPECT_EQ(r.kind, c.kind) << c.cmd << " " << c.args;
        EXPECT_EQ(r.body, c.body) << c.cmd << " " << c.args;
    }
}

TEST(Dispatch, BytesPayloadFlagAndCommandsWithoutArguments) {
    praven::test::FakeHost host;
    auto r = dispatch_invoke("open_path", R"({"path":"/x"})", host, /*is_bytes_payload=*/true);
    EXPECT_EQ(r.kind, InvokeReply::Rejected);
    EXPECT_EQ(r.body, "invalid args `path` for command `open_path`: command open_path expected a value for key path "
                      "but the IPC call used a bytes payload");
    // app_version answers the same whatever comes with it.
    for (std::string_view args : {"", "{}", R"({"x":1})", "[1,2]", "\x01\x02binary"}) {
        // With no argument to read, the text does not have to be an object or even JSON. The
        // answer is a JSON string, hence the quotes inside the expected body.
        auto v = dispatch_invoke("app_version", args, host);
        EXPECT_EQ(v.kind, InvokeReply::Json);
        EXPECT_EQ(v.body, "\"0.1.0\"");
    }
    EXPECT_EQ(dispatch_invoke("app_version", "{}", host, true).body, "\"0.1.0\"");
}

TEST(Dispatch, HostSuppliedCommands) {
    praven::test::FakeHost host;
    auto q = dispatch_invoke("quit_app", "{}", host);
    EXPECT_EQ(q.kind, InvokeReply::Json);
    EXPECT_EQ(q.body, "null");
    // quit_code starts empty, and an empty optional does not equal 0, so this fails if quit was
    // not called at all as well as if it got another code.
    EXPECT_EQ(host.quit_code, 0);
    dispatch_invoke("toggle_devtools", "", host);
    EXPECT_EQ(host.devtools_toggles, 1);

    auto cancelled = dispatch_invoke("pick_folder", "{}", host);
    EXPECT_EQ(cancelled.kind, InvokeReply::Json);
    EXPECT_EQ(cancelled.body, "null");

    praven::test::TempDir tmp;
    // The folder is named before it exists. It is made after the pick, and its file is served all
    // the same, so choosing a folder registers it without requiring it to be there yet.
    host.picked = (tmp.path() / "picked").string();
    auto picked = dispatch_invoke("pick_folder", "{}", host);
    EXPECT_EQ(picked.body, boost::json::serialize(boost::json::string(*host.picked)));
    fs::create_directories(*host.picked);
    write_file(tmp.path() / "picked" / "a.png", "x");
    EXPECT_TRUE(praven::bridge::is_served(tmp.path() / "picked" / "a.png"));
}

TEST(Dispatch, EncodingsOfByteListsAndRawBytes) {
    praven::test::TempDir tmp;
    // The length is given because the content begins with a zero byte; from the bare literal the
    // string would come out empty. The file goes straight into 作品库, the folder that the category
    // works stands for.
    write_file(tmp.path() / "作品库" / "three.bin", std::string("\x00\x7f\xff", 3));
    // Serializing adds the quotes and any escapes, so root is spliced into the raw literals below
    // without quotes around it.
    const std::string root = boost::json::serialize(boost::json::string(tmp.path().string()));
    auto r = invoke("read_file", R"({"root_path":)" + root + R"(,"category":"works","file_name":"three.bin"})");
    EXPECT_EQ(r.kind, InvokeReply::Json);
    EXPECT_EQ(r.body, "[0,127,255]");

    auto port = invoke("get_file_server_port", "{}");
    EXPECT_EQ(port.kind, InvokeReply::Json);
    EXPECT_EQ(port.body, std::to_string(praven::bridge::file_server_port.load()));

    auto exists = invoke("file_exists", R"({"root_path":)" + root + R"(,"category":"works","file_name":"three.bin"})");
    EXPECT_EQ(exists.body, "true");
    auto listing = invoke("list_files", R"({"root_path":)" + root + R"(,"category":"works"})");
    EXPECT_EQ(listing.body, R"([{"name":"three.bin","size":3,"is_dir":false}])");
}

TEST(Dispatch, SaveFileArrayFormAndUnknownMembers) {
    praven::test::TempDir tmp;
    const std::string root = boost::json::serialize(boost::json::string(tmp.path().string()));
    // The array form goes by position: root_path, category, file_name, data. The category
    // gallery/baidi-tu is turned into the folders 功能图/白底图生成, which the save creates since the
    // temporary folder starts empty.
    auto a = invoke("save_file", R"({"req":[)" + root + R"(,"gallery/baidi-tu","a.png",[1,2,3]]})");
    ASSERT_EQ(a.kind, InvokeReply::Json) << a.body;
    const fs::path written = tmp.path() / "功能图/白底图生成" / "a.png";
    EXPECT_EQ(a.body, boost::json::serialize(boost::json::string(written.string())));
    EXPECT_EQ(fs::file_size(written), 3u);
    // Both levels carry a member that nothing asks for, mime inside req and other beside it; they
    // are ignored rather than refused.
    auto o = invoke("save_file", R"({"req":{"root_path":)" + root +
                                     R"(,"category":"works","file_name":"b.png","data":[9],"mime":"image/png"},"other":1})");
    EXPECT_EQ(o.kind, InvokeReply::Json) << o.body;
    // Registered once the arguments are read.
    EXPECT_TRUE(praven::bridge::is_served(written));
}

TEST(Dispatch, RootsAreRegisteredEvenWhenTheBodyFails) {
    praven::test::TempDir tmp;
    fs::create_directories(tmp.path() / "shop");
    write_file(tmp.path() / "shop" / "x.png", "x");
    // The starting state has to be checked: served roots are shared by the process, and the later
    // check proves nothing if the folder was already served.
    EXPECT_FALSE(praven::bridge::is_served(tmp.path() / "shop" / "x.png"));
    const std::string root = boost::json::serialize(boost::json::string((tmp.path() / "shop").string()));
    auto r = invoke("read_file", R"({"root_path":)" + root + R"(,"category":"works","file_name":"missing"})");
    EXPECT_EQ(r.kind, InvokeReply::Rejected);
    // rfind with position 0 finds the prefix at the start or not at all, so this is a starts-with
    // test; the rest of the text, the reason, is left open.
    EXPECT_EQ(r.body.rfind("读取文件失败: ", 0), 0u) << r.body;
    EXPECT_TRUE(praven::bridge::is_served(tmp.path() / "shop" / "x.png"));
    // A rejected argument registers nothing.
    fs::create_directories(tmp.path() / "other");
    write_file(tmp.path() / "other" / "y.png", "y");
    const std::string other = boost::json::serialize(boost::json::string((tmp.path() / "other").string()));
    // The root_path here is good; the number given as category is what fails. Registration
    // therefore has to wait until the arguments have all been read, not happen as the root is
    // read. The reply is dropped because the side effect is what counts.
    invoke("read_file", R"({"root_path":)" + other + R"(,"category":5,"file_name":"y.png"})");
    EXPECT_FALSE(praven::bridge::is_served(tmp.path() / "other" / "y.png"));
}

TEST(Dispatch, ControlCharactersInPathsAreRefusedBeforeAnythingIsMade) {
    praven::test::TempDir tmp;
    // Only named, not created: the checks below rely on the temporary folder staying empty, so
    // that a folder made before the refusal shows up.
    const std::string shop = (tmp.path() / "shop").string();
    namespace json = boost::json;
    auto args = [](json::object o) { return json::serialize(o); };
    const std::string nul("\0", 1);
    struct Case {
        const char* command;
        std::string args;
        std::string shown;  // the refused text as the message shows it
    } cases[] = {
        {"save_file", args({{"req", {{"root_path", shop}, {"category", "works"}, {"file_name", "a" + nul + ".png"}, {"data", json::array{1}}}}}), "a\\x00.png"},
        {"save_file", args({{"req", {{"root_path", shop + nul + "/x"}, {"category", "works"}, {"file_name", "a.png"}, {"data", json::array{1}}}}}), shop + "\\x00/x"},
        {"create_directory", args({{"root_path", shop}, {"category", "works"}, {"dir_name", "新" + nul + "建"}}), "新\\x00建"},
        {"create_directory", args({{"root_path", shop}, {"category", "works\n"}, {"dir_name", "套图"}}), "works\\x0A"},
        {"create_directory", args({{"root_path", shop}, {"category", "works"}, {"dir_name", "a\x7f"}}), "a\\x7F"},
        {"ensure_project_dirs", args({{"root_path", shop}, {"dirs", json::array{"功能图", "功能图/x\x01"}}}), "功能图/x\\x01"},
        {"create_project_structure", args({{"root_path", shop + nul}}), shop + "\\x00"},
        {"save_text_file", args({{"path", shop + "/dump" + nul + ".txt"}, {"content", "x"}}), shop + "/dump\\x00.txt"},
        {"scan_folder_images", args({{"folder", shop + "\t"}}), shop + "\\x09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        auto r = invoke(c.command, c.args);
        EXPECT_EQ(r.kind, InvokeReply::Rejected);
        // The message quotes the one refused argument, not the joined path, and shows a control
        // byte as \x with two upper-case hex digits: works plus a newline is shown as works\x0A,
        // and 0x7f counts as a control character too. The bytes of Chinese characters stay as they
        // are.
        EXPECT_EQ(r.body, "路径不能包含控制字符: " + c.shown);
        // The message after the check is evaluated on failure alone, when there is an entry to
        // read; on an empty folder the iterator would have nothing to point at.
        EXPECT_TRUE(fs::is_empty(tmp.path())) << "created: " << fs::directory_iterator(tmp.path())->path();
        fs::remove_all(tmp.path() / "shop");
    }
    // Text content is not a path: lines and tabs in it are written.
    const std::string dump = (tmp.path() / "dump.txt").string();
    EXPECT_EQ(invoke("save_text_file", args({{"path", dump}, {"content", "a\tb\n"}})).kind, InvokeReply::Json);
}

TEST(Dispatch, ScanMaxBytesAbsentNullOrCamelCaseMeansDefault) {
    praven::test::TempDir tmp;
    write_file(tmp.path() / "a.png", "1234");
    const std::string folder = boost::json::serialize(boost::json::string(tmp.path().string()));
    // Each piece that is not empty starts with its own comma because it is put after the folder
    // member. The maxBytes of 0 is the telling one: were it taken as the limit, the 4-byte file
    // would be skipped and images would be empty.
    for (std::string extra : {"", R"(,"max_bytes":null)", R"(,"maxBytes":0)"}) {
        auto r = invoke("scan_folder_images", R"({"folder":)" + folder + extra + "}");
        ASSERT_EQ(r.kind, InvokeReply::Json) << r.body;
        auto v = boost::json::parse(r.body);
        EXPECT_EQ(v.at("images").as_array().size(), 1u) << extra;
    }
    // Under its right name 0 is a real limit and not a way to say none: 4 bytes exceed it, so the
    // file moves to skipped.
    auto zero = invoke("scan_folder_images", R"({"folder":)" + folder + R"(,"max_bytes":0})");
    EXPECT_EQ(boost::json::parse(zero.body).at("skipped").as_array().size(), 1u);
}

// The page's channel sends save_file's content as a binary body beside the other fields; the JSON
// list of numbers keeps working. Both forms write the same bytes and refuse the same faults with
// the same texts.
TEST(Dispatch, SaveFileBinaryBodyAndJsonListAgree) {
    praven::test::TempDir tmp;
    const std::string root = boost::json::serialize(boost::json::string(tmp.path().string()));
    std::string content;
    // 37 is odd, so the products run through all 256 byte values before repeating; 3000 bytes are
    // eleven full rounds and 184 more.
    for (int i = 0; i < 3000; ++i) content.push_back(static_cast<char>((i * 37) & 0xff));  // 0 and 255 included
    std::string list = "[";
    for (unsigned char b : content) list += (list.size() > 1 ? "," : "") + std::to_string(b);
    list += "]";
    praven::test::FakeHost host;
    auto binary = [&](const std::string& args) {
        praven::bridge::ByteTransport t;
        t.body = &content;
        return dispatch_invoke("save_file", args, host, t);
    };
    auto json_form = [&](const std::string& req_fields) {
        // Adds data after a comma, so the fields passed in must not be empty; that would leave a
        // comma right after the brace. The case without req is sent separately for that reason.
        return dispatch_invoke("save_file", R"({"req":{)" + req_fields + R"(,"data":)" + list + "}}", host);
    };

    const std::string fields_a = R"("root_path":)" + root + R"(,"category":"gallery/baidi-tu","file_name":"json.png")";
    const std::string fields_b = R"("root_path":)" + root + R"(,"category":"gallery/baidi-tu","file_name":"bin.png")";
    auto j = json_form(fields_a);
    auto b = binary(R"({"req":{)" + fields_b + "}}");
    ASSERT_EQ(j.kind, InvokeReply::Json) << j.body;
    ASSERT_EQ(b.kind, InvokeReply::Json) << b.body;
    const fs::path dir = tmp.path() / "功能图/白底图生成";
    EXPECT_EQ(b.body, boost::json::serialize(boost::json::string((dir / "bin.png").string())));
    EXPECT_EQ(praven::test::slurp(dir / "json.png"), content);
    EXPECT_EQ(praven::test::slurp(dir / "bin.png"), content);
    // The array form beside a body carries the three other fields.
    auto arr = binary(R"({"req":[)" + root + R"(,"works","arr.png"]})");
    // Three elements are the right number here, because the body supplies data; the same three
    // without a body are refused as invalid length 3.
    EXPECT_EQ(arr.kind, InvokeReply::Json) << arr.body;
    EXPECT_EQ(praven::test::slurp(tmp.path() / "作品库" / "arr.png"), content);

    struct Fault {
        const char* what;
        std::string fields;  // the req members other than data; empty: no req at all
    };
    const Fault faults[] = {
        {"no req", ""},
        {"no file_name", R"("root_path":)" + root + R"(,"category":"works")"},
        {"no root_path", R"("category":"works","file_name":"x.png")"},
        {"a number as category", R"("root_path":)" + root + R"(,"category":5,"file_name":"x.png")"},
        {"escape by name", R"("root_path":)" + root + R"(,"category":"works","file_name":"../../evil.png")"},
        {"escape by category", R"("root_path":)" + root + R"(,"category":"../..","file_name":"evil.png")"},
    };
    for (const auto& f : faults) {
        auto from_json = f.fields.empty() ? dispatch_invoke("save_file", "{}", host) : json_form(f.fields);
        auto from_body = binary(f.fields.empty() ? "{}" : R"({"req":{)" + f.fields + "}}");
        EXPECT_EQ(from_json.kind, InvokeReply::Rejected) << f.what;
        EXPECT_EQ(from_body.kind, InvokeReply::Rejected) << f.what;
        // The two answers are compared with each other, so a change of wording is fine as long as
        // both forms share it; the next check rules out agreement on an empty text.
        EXPECT_EQ(from_body.body, from_json.body) << f.what;
        EXPECT_FALSE(from_json.body.empty()) << f.what;
    }
    // From the root's 作品库 folder, ../../evil.png leads to the parent of the temporary folder,
    // which is where the escape by name would have landed.
    EXPECT_FALSE(fs::exists(tmp.path().parent_path() / "evil.png"));
    EXPECT_EQ(dispatch_invoke("save_file", "{}", host).body,
              "invalid args `req` for command `save_file`: command save_file missing required key req");
}

TEST(Dispatch, ByteListsAsBytesForThePageChannelOnly) {
    praven::test::TempDir tmp;
    write_file(tmp.path() / "作品库" / "three.bin", std::string("\x00\x7f\xff", 3));
    const std::string args = R"({"root_path":)" + boost::json::serialize(boost::json::string(tmp.path().string())) +
                             R"(,"category":"works","file_name":"three.bin"})";
    praven::test::FakeHost host;
    praven::bridge::ByteTransport page;
    page.byte_lists_as_bytes = true;
    auto raw = dispatch_invoke("read_file", args, host, page);
    EXPECT_EQ(raw.kind, InvokeReply::Bytes);
    EXPECT_EQ(raw.body, std::string("\x00\x7f\xff", 3));
    // The same arguments without the transport give the list of numbers, so the choice belongs to
    // the call and is not kept on the host.
    EXPECT_EQ(dispatch_invoke("read_file", args, host).body, "[0,127,255]");
    // Other answers keep their JSON on the page's channel.
    auto listing = dispatch_invoke("list_files", args, host, page);
    EXPECT_EQ(listing.kind, InvokeReply::Json);
    auto missing = dispatch_invoke("read_file", R"({"root_path":"/nonexistent-root","category":"works","file_name":"x"})",
                                   host, page);
    EXPECT_EQ(missing.kind, InvokeReply::Rejected);
}
