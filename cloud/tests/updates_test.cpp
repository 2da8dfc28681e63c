// Client updates and the administrator's status actions: publishing installers as multipart
// forms, the update check, listing and deleting installers, and clearing stuck tasks.
#include "support.hpp"

using namespace test;

namespace {

// Shared by the form text and the Content-Type header, which must name the same boundary or the
// server can't split the parts. No part's value may contain it.
const std::string kBoundary = "----prav3nBoundary7MA4YWxk";

// One form field. An empty `filename` marks a plain field, so the tests' two-value initialisers
// leave it out; the member order matters to them.
struct Part {
    std::string name, value, filename;
};

// Each part opens with two dashes and the boundary, and the last delimiter gets two more dashes at
// its end. Names and filenames go in unescaped, so a quote or line break in them would spoil the
// header.
std::string form_body(const std::vector<Part>& parts) {
    std::string out;
    for (auto& p : parts) {
        out += "--" + kBoundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + p.name + "\"";
        // The first CRLF pair written after this ends the header line and the second makes the
        // blank line before the value.
        if (!p.filename.empty()) out += "; filename=\"" + p.filename + "\"\r\nContent-Type: application/octet-stream";
        out += "\r\n\r\n" + p.value + "\r\n";
    }
    return out + "--" + kBoundary + "--\r\n";
}

Reply post_form(Service& s, const std::string& path, const std::vector<Part>& parts, const std::string& token) {
    return request(s.port(), http::verb::post, path, form_body(parts),
                   {{"Content-Type", "multipart/form-data; boundary=" + kBoundary}, {"Authorization", "Bearer " + token}});
}

}  // namespace

TEST(Updates, PublishedVersionsReachUsersAndInstallersDelete) {
    Service s;
    auto admin = s.admin();
    auto user = s.user("upd@example.com");
    // Nothing is published yet, so this is the built-in answer that the last step must bring back.
    auto before = s.get("/api/v1/ambercove/update/check", user).json();
    EXPECT_EQ(str(before, "version"), "0.1.0");

    // 2 + 3000 = 3002 bytes, the size expected in the listing below.
    std::string exe = "MZ" + std::string(3000, '\x07');
    auto first = post_form(s, "/api/v1/ambercove/update/publish",
                           {{"version", "1.1.0"}, {"date", "2026-11-01"}, {"body", "旧版"}, {"file", exe, "Setup 1.1.0.exe"}}, admin);
    ASSERT_EQ(first.status, 200u) << first.body;
    // Leaves out the date and gives a filename with folders, to check the default date and the
    // stripping of the path.
    auto second = post_form(s, "/api/v1/ambercove/update/publish",
                            {{"version", "1.2.0"}, {"body", "第一行\n第二行"}, {"file", std::string("MZ") + "x", "C:/dist/setup.msi"}}, admin);
    ASSERT_EQ(second.status, 200u) << second.body;
    auto pub = second.json();
    EXPECT_EQ(str(pub, "cloud_sync"), "未配置");
    EXPECT_TRUE(pub.at("success").as_bool());

    auto check = s.get("/api/v1/ambercove/update/check", user).json();
    EXPECT_EQ(str(check, "version"), "1.2.0");
    EXPECT_EQ(str(check, "body"), "第一行\n第二行");
    EXPECT_EQ(str(check, "date").size(), 10u);  // today, when the form leaves it out
    // The current version is not repeated in its own history.
    ASSERT_EQ(check.at("history").as_array().size(), 1u);
    EXPECT_EQ(str(check.at("history").as_array()[0], "version"), "1.1.0");
    EXPECT_EQ(str(check.at("history").as_array()[0], "date"), "2026-11-01");

    // The address is cut from "/api/" on because `request` takes the port and a path.
    auto old_url = str(first.json(), "download_url");
    // Sent without a token: the download needs no login.
    auto dl = request(s.port(), http::verb::get, old_url.substr(old_url.find("/api/")));
    EXPECT_EQ(dl.status, 200u);
    EXPECT_EQ(dl.body, exe);
    EXPECT_EQ(dl.header("content-disposition"), "attachment; filename=\"Setup 1.1.0.exe\"");

    auto files = s.get("/api/v1/ambercove/update/files", admin).json().at("files").as_array();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(str(files[0], "name"), "Setup 1.1.0.exe");
    EXPECT_EQ(num(files[0], "size"), 3002);
    EXPECT_EQ(str(files[1], "name"), "setup.msi");  // the uploaded path is not kept
    for (auto& f : files) EXPECT_EQ(str(f, "key").find('/'), std::string::npos);

    // A key with a relative path gets the same 404 as an installer that doesn't exist.
    EXPECT_EQ(post_form(s, "/api/v1/ambercove/update/files/delete", {{"key", "../secret.key"}, {"source", "local"}}, admin).status, 404u);
    auto del = post_form(s, "/api/v1/ambercove/update/files/delete", {{"key", str(files[0], "key")}, {"source", "local"}}, admin);
    ASSERT_EQ(del.status, 200u) << del.body;
    EXPECT_EQ(str(del.json(), "message"), "已删除 Setup 1.1.0.exe");
    EXPECT_EQ(s.get("/api/v1/ambercove/update/files", admin).json().at("files").as_array().size(), 1u);
    EXPECT_EQ(request(s.port(), http::verb::get, old_url.substr(old_url.find("/api/"))).status, 404u);
    // Deleting an installer keeps its version in the history and only empties the address.
    EXPECT_EQ(str(s.get("/api/v1/ambercove/update/check", user).json().at("history").as_array()[0], "download_url"), "");

    // The second installer is still stored here, yet clearing the configuration alone takes the
    // check back to 0.1.0.
    EXPECT_EQ(s.post("/api/v1/ambercove/update/config/clear", nullptr, admin).status, 200u);
    EXPECT_EQ(str(s.get("/api/v1/ambercove/update/check", user).json(), "version"), "0.1.0");
}

TEST(Updates, PublishingRefusesOthersAndBadForms) {
    Service s;
    auto admin = s.admin();
    auto user = s.user("upd2@example.com");
    // `what` is printed when the expected status doesn't come, since the loop shares one
    // assertion.
    struct Case {
        const char* what;
        std::string token;
        std::vector<Part> parts;
        unsigned status;
    };
    // The script is wrong in both name and content, while the empty file has an accepted kind of
    // name and fails for its size.
    std::vector<Case> cases = {
        {"ordinary user", user, {{"version", "9.9.9"}}, 403u},
        {"no version", admin, {{"body", "x"}}, 400u},
        {"not an installer", admin, {{"version", "1.0.0"}, {"file", "#!/bin/sh", "run.sh"}}, 400u},
        {"empty installer", admin, {{"version", "1.0.0"}, {"file", "", "a.exe"}}, 400u},
    };
    for (auto& c : cases) EXPECT_EQ(post_form(s, "/api/v1/ambercove/update/publish", c.parts, c.token).status, c.status) << c.what;
    // The version is present and the caller is the administrator, so only the body's format can be
    // refused.
    EXPECT_EQ(s.post("/api/v1/ambercove/update/publish", json::object{{"version", "1.0.0"}}, admin).status, 400u) << "JSON body";
    EXPECT_EQ(s.post("/api/v1/system/restart/all", nullptr, user).status, 403u);
    // No such key exists, so 403 instead of 404 shows that the role is checked before the lookup.
    EXPECT_EQ(post_form(s, "/api/v1/ambercove/update/files/delete", {{"key", "x"}}, user).status, 403u);
    // The refused forms above must leave no installer behind.
    EXPECT_EQ(s.get("/api/v1/ambercove/update/files", admin).json().at("files").as_array().size(), 0u);
}

TEST(Updates, StuckTasksFailWithTheirRefund) {
    Service s;
    auto admin = s.admin();
    auto user = s.user("stuck@example.com");
    // With the quota and the pack at zero, the points are all in `balance`, where the charges and
    // the refund can be read.
    s.post("/__control/points", json::object{{"username", "stuck@example.com"}, {"balance", 1000}, {"monthly_quota", 0}, {"resource_pack", 0}});
    // The marker in the prompt keeps the task unfinished. Both tasks have the same type and size,
    // so they cost the same.
    auto id = num(s.post("/api/v1/tasks/drawing", json::object{{"taskType", "drawing"}, {"prompt", "卡住 [[fault:wait]]"}, {"width", 64}, {"height", 64}}, user).json(), "task_id");
    auto fresh = num(s.post("/api/v1/tasks/drawing", json::object{{"taskType", "drawing"}, {"prompt", "刚提交 [[fault:wait]]"}, {"width", 64}, {"height", 64}}, user).json(), "task_id");
    // The balance left after both charges, not the amount charged.
    auto charged = num(s.get("/api/v1/auth/me", user).json().at("points"), "balance");
    EXPECT_LT(charged, 1000);

    auto stuck_of = [&](const std::string& token) { return s.get("/api/v1/system/status", token).json().at("checks").at("stuck_tasks"); };
    // Both tasks are unfinished but new, so neither counts as stuck.
    EXPECT_EQ(num(stuck_of(admin), "count"), 0);
    // Moves only the first task 45 minutes back, which is enough to count as stuck; the second
    // stays as the control.
    ASSERT_EQ(s.post("/__control/tasks/" + std::to_string(id) + "/backdate", json::object{{"minutes", 45}}).status, 200u);
    EXPECT_EQ(s.post("/__control/tasks/999999/backdate", json::object{{"minutes", 45}}).status, 404u);
    auto stuck = stuck_of(admin);
    ASSERT_EQ(num(stuck, "count"), 1);
    EXPECT_EQ(num(stuck.at("tasks").as_array()[0], "id"), id);
    EXPECT_EQ(str(stuck.at("tasks").as_array()[0], "prompt"), "卡住 [[fault:wait]]");
    // An ordinary user still sees the entry, but with an empty prompt, even for their own task.
    EXPECT_EQ(str(stuck_of(user).at("tasks").as_array()[0], "prompt"), "");  // not for other eyes

    // Tried before the administrator's call, while there is still a stuck task to clear.
    EXPECT_EQ(s.post("/api/v1/system/clear/stuck-tasks", nullptr, user).status, 403u);
    auto cleared = s.post("/api/v1/system/clear/stuck-tasks", nullptr, admin);
    ASSERT_EQ(cleared.status, 200u) << cleared.body;
    auto task = s.get("/api/v1/tasks/" + std::to_string(id), user).json().at("task");
    EXPECT_EQ(str(task, "status"), "failed");
    // Clearing must not touch an unfinished task that isn't stuck.
    EXPECT_EQ(str(s.get("/api/v1/tasks/" + std::to_string(fresh), user).json().at("task"), "status"), "queued");
    auto refunded = num(s.get("/api/v1/auth/me", user).json().at("points"), "balance");
    // If each task cost 10, `charged` would be 980 and `refunded` 990: 10 on the left, (1000 -
    // 980) / 2 = 10 on the right.
    EXPECT_EQ(refunded - charged, (1000 - charged) / 2);  // one of the two equal charges came back
    EXPECT_EQ(num(stuck_of(admin), "count"), 0);
}
