// Endpoints of the later pages: presigned uploads, exports, automation runs, presets, workflows.
#include "support.hpp"

using namespace test;

TEST(Later, PresignedUploadIsSingleUseAndImageOnly) {
    Service s;
    auto token = s.user("pre@example.com");
    // Both refusals come at signing time, before any URL is handed out: a content type that is not
    // an image, and a prefix that climbs out of its directory.
    EXPECT_EQ(s.post("/api/v1/upload/presigned-url", json::object{{"content_type", "text/html"}}, token).status, 422u);
    EXPECT_EQ(s.post("/api/v1/upload/presigned-url", json::object{{"prefix", "../etc"}}, token).status, 422u);
    auto pre = s.post("/api/v1/upload/presigned-url", json::object{{"content_type", "image/png"}, {"expires_seconds", 3600},
                                                                 {"prefix", "reference-images"}}, token).json();
    std::string put = str(pre, "presigned_url"), fin = str(pre, "final_url");
    // request() takes a port and a path, so whatever stands before "/api/" in the signed URL is
    // cut off.
    auto put_path = put.substr(put.find("/api/"));
    std::string png = cloud::render_drawing({20, 20, "红", "drawing", std::nullopt, false});
    // The header must match the type the URL was signed for, and on the next line the bytes must
    // really be an image. Neither refusal uses up the URL, since the correct upload after them
    // still gets 200. Moving that upload before them would turn both 400s into 403s.
    EXPECT_EQ(request(s.port(), http::verb::put, put_path, png, {{"Content-Type", "image/jpeg"}}).status, 400u);
    EXPECT_EQ(request(s.port(), http::verb::put, put_path, "not an image", {{"Content-Type", "image/png"}}).status, 400u);
    EXPECT_EQ(request(s.port(), http::verb::put, put_path, png, {{"Content-Type", "image/png"}}).status, 200u);
    EXPECT_EQ(request(s.port(), http::verb::put, put_path, png, {{"Content-Type", "image/png"}}).status, 403u);  // used
    // The final URL is read without a token and must return exactly the uploaded bytes.
    EXPECT_EQ(request(s.port(), http::verb::get, fin.substr(fin.find("/media/"))).body, png);
    // A token that was never issued gets the same 403 as a used one.
    EXPECT_EQ(request(s.port(), http::verb::put, "/api/v1/upload/put/deadbeef", png, {{"Content-Type", "image/png"}}).status, 403u);
}

TEST(Later, ExportsTakeOnlyTheTasksOwnResults) {
    Service s;
    auto token = s.user("exp@example.com");
    auto id = num(s.post("/api/v1/tasks/drawing", json::object{{"taskType", "drawing"}, {"prompt", "导出"}, {"width", 300}, {"height", 200}}, token).json(), "task_id");
    auto done = s.wait_task(id, token);
    auto url = std::string(done.at("resultLocalPaths").as_array()[0].as_string());
    // The request mixes one real result with a foreign path, and its naming pattern tries to climb
    // a directory, so a single export covers filtering, renaming, resizing and the subdirectory.
    auto r = s.post("/api/v1/exports/create", json::object{{"task_id", id}, {"file_paths", json::array{url, "/etc/passwd"}}, {"format", "jpg"},
                                                          {"quality", 80}, {"resize", true}, {"resize_width", 150}, {"resize_height", 100},
                                                          {"naming", "../{taskId}_{index}"}, {"output_path", "batch1"}}, token);
    ASSERT_EQ(r.status, 200u) << r.body;
    auto made = r.json().at("exports").as_array();
    ASSERT_EQ(made.size(), 1u);  // the foreign path is ignored
    EXPECT_EQ(str(made[0], "status"), "completed");
    // The "../" of the pattern collapses to one underscore, the index starts at 1 and the
    // extension follows the format. For task 7 the name is "_7_1.jpg".
    EXPECT_EQ(str(made[0], "fileName"), "_" + std::to_string(id) + "_1.jpg");
    // Exports lie under exports/<user id>/<output_path>/, which keeps users apart even when they
    // choose the same output path.
    auto file = s.dir() / "exports" / std::to_string(num(s.get("/api/v1/auth/me", token).json().at("user"), "id")) / "batch1" / str(made[0], "fileName");
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is read from the written bytes, not from the reply. The 300x200 source and the
    // 150x100 target share the ratio 3:2, so this case says nothing about cropping or padding.
    EXPECT_EQ(cloud::probe_image(bytes), (std::pair{150, 100}));
    EXPECT_EQ(s.post("/api/v1/exports/create", json::object{{"task_id", id}, {"output_path", "../../x"}}, token).status, 422u);
    // A foreign path is dropped while a valid one remains beside it, as above. When none remains,
    // the request is refused instead of returning an empty list.
    EXPECT_EQ(s.post("/api/v1/exports/create", json::object{{"task_id", id}, {"file_paths", json::array{"/etc/passwd"}}}, token).status, 400u);
    auto other = s.user("exp2@example.com");
    // Another user's task answers 404 instead of 403, so the reply does not reveal that the id
    // exists.
    EXPECT_EQ(s.post("/api/v1/exports/create", json::object{{"task_id", id}}, other).status, 404u);
    auto list = s.get("/api/v1/exports/list", token).json().at("exports").as_array();
    ASSERT_EQ(list.size(), 1u);
    // The stranger's attempt has to come first: the owner's delete then succeeds, which shows that
    // the refused call left the export in place.
    EXPECT_EQ(s.call(http::verb::delete_, "/api/v1/exports/" + std::to_string(num(list[0], "id")), nullptr, other).status, 404u);
    EXPECT_EQ(s.call(http::verb::delete_, "/api/v1/exports/" + std::to_string(num(list[0], "id")), nullptr, token).status, 200u);
    // Deleting the export removes the file from disk as well as the record.
    EXPECT_FALSE(fs::exists(file));
}

TEST(Later, AutomationRunsPresetsAndWorkflows) {
    Service s;
    auto token = s.user("auto@example.com");
    auto other = s.user("auto2@example.com");
    auto run = s.post("/api/v1/automation/runs", json::object{{"name", "演示"}, {"trigger_source", "ui-demo"},
                                                             {"context", json::object{{"goal", "g"}}}}, token);
    ASSERT_EQ(run.status, 200u) << run.body;
    auto rid = std::to_string(num(run.json().at("run"), "id"));
    // A new run waits in PENDING until it is started. The test then takes it through RUNNING to
    // CANCELLED, which is final: cancelling again gives 400.
    EXPECT_EQ(str(run.json().at("run"), "status"), "PENDING");
    EXPECT_EQ(s.get("/api/v1/automation/runs", other).json().at("runs").as_array().size(), 0u);
    // Runs are private to their owner. This refused cancel also must not change the state, or the
    // start on the next line would not find a pending run.
    EXPECT_EQ(s.post("/api/v1/automation/runs/" + rid + "/cancel", nullptr, other).status, 404u);
    EXPECT_EQ(str(s.post("/api/v1/automation/runs/" + rid + "/start", nullptr, token).json().at("run"), "status"), "RUNNING");
    auto cancelled = s.post("/api/v1/automation/runs/" + rid + "/cancel", nullptr, token).json().at("run");
    EXPECT_EQ(str(cancelled, "status"), "CANCELLED");
    EXPECT_EQ(s.post("/api/v1/automation/runs/" + rid + "/cancel", nullptr, token).status, 400u);

    auto presets = s.get("/api/v1/presets/list", token).json().at("presets").as_array();
    ASSERT_GE(presets.size(), 2u);
    // The list was read before this user created a preset, so its first entry is a system one.
    // Users can see it, but changing it gives 403.
    auto sys_id = std::to_string(num(presets[0], "id"));
    EXPECT_EQ(s.call(http::verb::put, "/api/v1/presets/" + sys_id, json::object{{"name", "x"}}, token).status, 403u);
    EXPECT_EQ(s.post("/api/v1/presets", json::object{{"name", "太小"}, {"width", 100}, {"height", 800}}, token).status, 400u);
    auto mine = s.post("/api/v1/presets", json::object{{"name", "我的预设"}, {"width", 1024}, {"height", 1024}}, token);
    ASSERT_EQ(mine.status, 200u) << mine.body;
    // Both counts are compared with the size taken before the creation: unchanged for the other
    // user, one more for the owner.
    EXPECT_EQ(s.get("/api/v1/presets/list", other).json().at("presets").as_array().size(), presets.size());  // not another's
    EXPECT_EQ(s.get("/api/v1/presets/list", token).json().at("presets").as_array().size(), presets.size() + 1);

    auto tpl = s.get("/api/v1/templates", token).json().as_array()[0];
    auto flow = s.post("/api/v1/workflows/from-template/" + std::to_string(num(tpl, "id")), json::object{{"name", "新工作流"}}, token);
    ASSERT_EQ(flow.status, 200u) << flow.body;
    auto fid = std::to_string(num(flow.json(), "id"));
    EXPECT_EQ(str(flow.json(), "status"), "DRAFT");
    auto started = s.post("/api/v1/workflows/" + fid + "/start", nullptr, token).json().at("workflow");
    std::string current = str(started, "currentNodeId");
    std::size_t count = started.at("nodes").as_array().size();
    // Completing a node moves currentNodeId, so each pass asks for the status again before it
    // completes the next one. One pass per node is enough to finish the workflow, and a node that
    // is refused stops the test at the ASSERT with the server's reply.
    for (std::size_t i = 0; i < count; ++i) {
        auto st = s.get("/api/v1/workflows/" + fid + "/status", token).json();
        current = str(st.at("workflow"), "currentNodeId");
        auto r = s.post("/api/v1/workflows/" + fid + "/nodes/" + current + "/complete", json::object{{"outputData", json::object{{"ok", true}}}}, token);
        ASSERT_EQ(r.status, 200u) << r.body;
    }
    auto end = s.get("/api/v1/workflows/" + fid, token).json();
    // The workflow ends by itself once its last node is completed. No separate call closes it.
    EXPECT_EQ(str(end, "status"), "COMPLETED");
    EXPECT_EQ(num(end, "progress"), 100);
    EXPECT_EQ(s.get("/api/v1/workflows/" + fid, other).status, 404u);
    EXPECT_EQ(s.get("/api/v1/workflows", other).json().as_array().size(), 0u);
}
