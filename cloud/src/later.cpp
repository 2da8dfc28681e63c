// Endpoints of the later pages: presigned uploads, client updates, cloud health, exports,
// automation runs, style presets and workflows.
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>

#include "app.hpp"
#include "config.hpp"
#include "render.hpp"
#include "tasks.hpp"

namespace cloud {

namespace {

// Registers HTTP routes on the app's router; each handler checks the request, ends early through
// refuse or refuse_field, and otherwise answers JSON. An upload takes two requests joined by a
// token in a process-wide map. An export reads a finished task, converts its images on disk and
// records a row per image in the exports table. Runs and workflows are stored JSON records, and
// their actions edit a copy through change_record, so a refusal inside an action stores nothing.
// Handlers keep a reference to app, which must outlive them.
constexpr std::size_t kPresignedCap = 20ull * 1024 * 1024;

// What a token stands for between the request that issues it and the PUT that spends it. Entries
// live in memory only, so a restart voids every address not yet used.
struct Presigned {
    // One of the three lower-case types accepted at issue. The PUT lower-cases and trims its own
    // header before comparing, so this must stay lower case to match.
    std::string content_type;
    std::string name;  // the media name the PUT will write
    // Milliseconds on the now_ms() clock. The address still works at exactly this time and is
    // refused once now_ms() is past it.
    std::int64_t expires = 0;
};

// Guards the map below. Both upload handlers hold it across their whole search and change, so
// lookup and erase act as one step.
std::mutex presigned_mutex;
// The map is built on the first call. The reference it returns may be used only while
// presigned_mutex is held.
std::map<std::string, Presigned>& presigned() {
    static std::map<std::string, Presigned> m;
    return m;
}

// Reads columns by position, so the statement must select id, task_id, file_name, format, size,
// status, created_at in that order and already stand on a row. Both SELECTs that feed it repeat
// this list; changing one means changing the other and the indexes here. The disk path is left out
// of the answer.
json::object export_json(Stmt& st) {
    return json::object{{"id", st.i64(0)},       {"taskId", st.i64(1)},   {"fileName", st.text(2)},
                        {"format", st.text(3)},  {"size", st.i64(4)},     {"status", st.text(5)},
                        {"createdAt", iso_time(st.i64(6))}};
}

// A plain file name from the naming pattern: no separators, no dots at the start.
// A state change on one of the caller's records: the kind's write guard decides, `change` edits
// the stored record, and the answer carries the record as stored.
template <typename Change>
auto change_record(App& app, const ResourceKind& kind, Request& q, Change&& change) {
    // The guard runs before anything is edited, and `change` works on a copy. It may therefore
    // call refuse halfway through its edits: the stored record stays as it was until
    // update_record.
    auto id = q.param_id("id");
    auto rec = get_record(*app.db, kind.name, id);
    if (!rec) refuse(404, "记录不存在");
    kind.write_guard(q, *rec);
    json::object patch = *rec;
    change(patch);
    update_record(app, kind, id, patch);
    // Read back rather than answering with patch, so the caller sees the result of update_record.
    // The id is then put on the answer by hand.
    json::object view = *get_record(*app.db, kind.name, id);
    view["id"] = id;
    return json_response(json::object{{"success", true}, {kind.item_key, view}});
}

// Turns separators, control characters and characters reserved in file names into underscores,
// then strips leading dots and spaces. "../a:b" first becomes ".._a_b", then "_a_b". The loop uses
// unsigned char so that bytes of multi-byte UTF-8 text, which are 128 or more, do not count as
// below 32 and pass through unchanged.
std::string plain_name(std::string s) {
    std::string out;
    for (unsigned char c : s) out += (c == '/' || c == '\\' || c < 32 || c == ':' || c == '*' || c == '?' || c == '"' ||
                                      c == '<' || c == '>' || c == '|')
                                         ? '_'
                                         : static_cast<char>(c);
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
    // A name of nothing but dots and spaces, such as "...", is empty by now and still needs a
    // usable file name.
    if (out.empty()) out = "export";
    return utf8_prefix(out, 120);
}

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// replaced again and the loop ends. `from` must not be empty, since an empty string matches at
// every position; the callers pass fixed placeholders.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (auto pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) s.replace(pos, from.size(), to);
    return s;
}

// Validates everything before touching the disk, then handles the images one by one. An image that
// cannot be read or converted does not stop the others: it gets a row with status "failed", and
// the request still answers success.
Response create_export(App& app, Request& q) {
    auto& body = q.json();
    auto task_id = jnum(body, "task_id");
    if (!task_id) refuse_field("task_id", "缺少任务 task_id");
    auto id = static_cast<std::int64_t>(*task_id);
    // Access is checked before the task is polled, so a caller without access learns nothing about
    // its status.
    app.engine->check_access(*q.user, id);
    auto task = app.engine->poll_json(id);
    if (jstr(task, "status") != "success") refuse(400, "只能导出已成功的任务");
    // Folding "jpeg" into "jpg" gives one spelling for the file extension, the converter's
    // argument and the format column.
    std::string format = lower(jstr(body, "format", "png"));
    if (format == "jpeg") format = "jpg";
    if (format != "png" && format != "jpg" && format != "webp") refuse_field("format", "格式只能是 png、jpg 或 webp");
    // Out-of-range quality is pulled in rather than refused: 0 becomes 1 and 250 becomes 100.
    int quality = static_cast<int>(std::clamp<std::int64_t>(jint(body, "quality", 90), 1, 100));
    // Both stay 0 when no resize is asked for, and convert_image receives them like that. With
    // resize on, a missing width or height falls outside 64 to 8192 and is refused.
    int w = 0, h = 0;
    if (jbool(body, "resize")) {
        w = static_cast<int>(jint(body, "resize_width"));
        h = static_cast<int>(jint(body, "resize_height"));
        if (w < 64 || w > 8192 || h < 64 || h > 8192) refuse_field("resize_width", "尺寸必须在 64 到 8192 之间");
    }
    // The output folder is one name inside the export area.
    std::string folder = trim(jstr(body, "output_path"));
    if (folder.empty()) folder = "default";
    // "." would mean the user's export folder itself and ".." the folder above it, which holds all
    // users' exports. A NUL byte would cut the path short once it reaches the system as a C
    // string.
    if (folder.find('/') != std::string::npos || folder.find('\\') != std::string::npos || folder == "." || folder == ".." ||
        folder.find('\0') != std::string::npos)
        refuse_field("output_path", "输出目录只能是一个文件夹名");
    // Only the task's own results, whatever `file_paths` names.
    std::vector<std::string> results;
    if (auto* paths = jfind(task, "resultLocalPaths"); paths && paths->is_array())
        for (auto& p : paths->get_array())
            if (p.is_string()) results.emplace_back(p.get_string());
    // With results a and b, file_paths [b, c] exports b alone: names outside the results are
    // dropped without an error. A missing or empty list means all results. If names were given but
    // none matched, the request is refused below instead of falling back to all.
    std::vector<std::string> wanted;
    if (auto* fp = jfind(body, "file_paths"); fp && fp->is_array() && !fp->get_array().empty()) {
        for (auto& p : fp->get_array())
            if (p.is_string() && std::find(results.begin(), results.end(), std::string(p.get_string())) != results.end())
                wanted.emplace_back(p.get_string());
    } else {
        wanted = results;
    }
    if (wanted.empty()) refuse(400, "没有可导出的文件（只能导出该任务自己的结果）");
    std::string naming = jstr(body, "naming", "{taskId}_{index}");
    // The user id is part of the path, so two users who choose the same folder name write to
    // different places.
    auto dir = app.cfg.data_dir / "exports" / std::to_string(q.user->id) / folder;
    fs::create_directories(dir);
    json::array made;
    int index = 0;
    for (auto& url : wanted) {
        // Counts from 1 and advances for failed images too, so a number follows the position in
        // `wanted`. With the default pattern, the second image of task 42 becomes "42_2.png".
        ++index;
        std::string name = plain_name(replace_all(replace_all(naming, "{taskId}", std::to_string(id)), "{index}", std::to_string(index)));
        std::string file_name = name + "." + format;
        // Assumed failed with size 0 until the converted bytes have been written, so each way of
        // skipping the block below leaves the right values for the row.
        std::string status = "failed";
        std::int64_t size = 0;
        auto bytes = app.read_own_image(url);
        if (bytes)
            if (auto out = convert_image(*bytes, format, quality, w, h)) {
                std::ofstream(dir / file_name, std::ios::binary | std::ios::trunc) << *out;
                size = static_cast<std::int64_t>(out->size());
                status = "completed";
            }
        // Taken only after reading and converting, so slow image work does not hold up other users
        // of the database. It must cover both the INSERT and last_id(), or another insert in
        // between could make the SELECT return someone else's row. It is released at the end of
        // each round.
        auto lock = app.db->lock();
        app.db->prepare("INSERT INTO exports (user_id, task_id, file_name, format, size, status, path, created_at) VALUES (?,?,?,?,?,?,?,?)")
            .args(q.user->id, id, file_name, format, size, status, (dir / file_name).string(), now_ms())
            .run();
        auto st = app.db->prepare("SELECT id, task_id, file_name, format, size, status, created_at FROM exports WHERE id = ?");
        st.args(app.db->last_id());
        st.step();
        made.push_back(export_json(st));
    }
    return json_response(json::object{{"success", true}, {"exports", made}, {"count", made.size()}});
}

// Returns a reference into `flow`, so edits through it change the flow directly; it is valid only
// while the nodes array is not resized or replaced. The first node with the id wins, and "nodes"
// must already be an array.
json::object& node_of(json::object& flow, const std::string& node_id) {
    for (auto& n : flow["nodes"].as_array())
        if (jstr(n, "id") == node_id) return n.as_object();
    refuse(404, "节点不存在");
}

}  // namespace

// For runs, presets and workflows, the special routes are added first and add_resource_routes then
// adds the kind's general ones. The lambdas copy `b` and the small helper lambdas because these
// locals are gone when requests arrive.
void register_later(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    // Presigned uploads: one object per address, image types only, short expiry, size cap.
    r.add(V::post, b + "/upload/presigned-url", Access::User, [&app, b](Request& q) {
        auto& body = q.json();
        std::string type = jstr(body, "content_type", "image/png");
        // An unsupported type yields an empty extension, which the next line refuses. The file
        // extension thus comes from this list and not from text sent by the client.
        std::string ext = type == "image/png" ? "png" : type == "image/jpeg" ? "jpg" : type == "image/webp" ? "webp" : "";
        if (ext.empty()) refuse_field("content_type", "只支持图片类型");
        static const std::set<std::string> prefixes = {"reference-images", "materials", "works"};
        // The prefix is only checked; neither the address nor the file name depends on it.
        if (!prefixes.count(jstr(body, "prefix", "reference-images"))) refuse_field("prefix", "不支持的前缀");
        // 5 seconds becomes 60 and a day becomes 3600. The answer reports the clamped value, so
        // clients should rely on that and not on what they asked for.
        auto secs = std::clamp<std::int64_t>(jint(body, "expires_seconds", 3600), 60, 3600);
        // The PUT route requires no login, so this token is the whole permission to upload. It is
        // drawn separately from the media name, so handing out final_url does not reveal it.
        std::string token = random_hex(24);
        std::string name = random_hex(16) + "." + ext;
        {
            std::lock_guard g(presigned_mutex);
            auto now = now_ms();
            // Expired entries are swept whenever a new address is issued, which keeps abandoned
            // uploads from piling up. erase returns the following iterator, so the loop has no
            // step of its own.
            for (auto it = presigned().begin(); it != presigned().end();)
                it = it->second.expires < now ? presigned().erase(it) : std::next(it);
            presigned()[token] = Presigned{type, name, now + secs * 1000};
        }
        return json_response(json::object{{"success", true},
                                          {"presigned_url", app.public_base() + b + "/upload/put/" + token},
                                          {"final_url", app.public_base() + "/media/" + name},
                                          {"expires_seconds", secs}});
    });
    r.add(V::put, b + "/upload/put/{token}", Access::None, [&app](Request& q) {
        Presigned p;
        {
            // Every check runs under the lock and before the erase. A PUT refused for its type,
            // size or data leaves the token usable until it expires, while two PUTs at once cannot
            // both spend it.
            std::lock_guard g(presigned_mutex);
            auto it = presigned().find(q.param("token"));
            if (it == presigned().end() || it->second.expires < now_ms()) refuse(403, "上传地址无效或已过期");
            // Copied because the erase below destroys the entry, while the name is still needed
            // after the lock is gone.
            p = it->second;
            if (lower(trim(q.content_type)) != p.content_type) refuse(400, "Content-Type 与签名不符");
            // A body of exactly 20 MiB (20971520 bytes) is accepted.
            if (q.body.size() > kPresignedCap) refuse(413, "文件过大");
            if (!probe_image(q.body)) refuse(400, "图片数据无法解码");
            presigned().erase(it);  // single use
        }
        // Written under a temporary name and then renamed within the same folder, so the final
        // name never shows a half-written image. The disk work happens outside the lock, and by
        // now the token is spent: if this fails, the client needs a new address.
        auto tmp = app.media_dir() / (p.name + ".part");
        std::ofstream(tmp, std::ios::binary | std::ios::trunc) << q.body;
        fs::rename(tmp, app.media_dir() / p.name);
        return ok_response("已上传");
    });

    // Client updates: no installer has been published to this stand-in.
    r.add(V::get, b + "/ambercove/update/info", Access::User, [](Request&) {
        return json_response(json::object{{"success", true}, {"current_version", "0.1.0"}});
    });
    r.add(V::get, b + "/ambercove/update/check", Access::User, [](Request&) {
        return json_response(json::object{{"success", true}, {"version", "0.1.0"}, {"date", iso_date(now_ms())},
                                          {"body", "当前已是最新版本"}, {"download_url", ""}, {"history", json::array()}});
    });
    r.add(V::get, b + "/ambercove/update/files", Access::Admin, [](Request&) {
        return json_response(json::object{{"success", true}, {"files", json::array()}});
    });
    r.add(V::post, b + "/ambercove/update/config/clear", Access::Admin, [](Request&) { return ok_response("更新配置已清除"); });

    r.add(V::get, b + "/system/cloud_health", Access::Admin, [&app](Request&) {
        std::error_code ec;
        std::int64_t objects = 0, bytes = 0;
        // With an error code passed, a media folder that cannot be opened gives an empty loop and
        // zero totals instead of an exception. Every directory entry counts, including uploads
        // still named ".part".
        for (auto& e : fs::directory_iterator(app.media_dir(), ec)) {
            ++objects;
            bytes += static_cast<std::int64_t>(e.file_size(ec));
        }
        // Only the object count, total size, process id and times are measured; the other values
        // are constants, "overall" among them. Sizes are in units of 1048576 bytes, so 3145728
        // bytes reads as 3.0.
        return json_response(json::object{
            {"overall", "ok"}, {"alert_count", 0}, {"alerts", json::array()}, {"generated_at", iso_time(now_ms())},
            {"processes", json::object{{"counts", json::object{{"praven-cloud", 1}}}, {"expected", json::object{{"praven-cloud", 1}}}}},
            {"process_singletons_guard", json::object{{"alerts_count", 0}, {"checked_at", iso_time(now_ms())}, {"alerts", json::array()}}},
            {"singleton_lock", json::object{{"status", "ok"}, {"held_by_pid", static_cast<std::int64_t>(getpid())}, {"message", "正常"}}},
            {"memory", json::object{{"percent", 0}, {"used_mb", 0}, {"total_mb", 0}}},
            {"mysql", json::object{{"status", "ok"}, {"threads_connected", 1}, {"max_connections", 1}, {"use_percent", 100}}},
            {"cos", json::object{{"status", "ok"}, {"total_objects", objects}, {"total_size_mb", static_cast<double>(bytes) / 1048576.0},
                                 {"old_30d_count", 0}}},
            {"redis", json::object{{"status", "ok"}, {"version", "local"}, {"connected_clients", 0}}},
            {"systemd_units", json::object{{"praven-cloud", json::object{{"name", "praven-cloud"}, {"active", true}, {"enabled", true}}}}}});
    });

    // Exports of a task's own results.
    r.add(V::post, b + "/exports/create", Access::User, [&app](Request& q) { return create_export(app, q); });
    // Newest first, failed exports included. The lock is held until all rows have been stepped
    // through.
    r.add(V::get, b + "/exports/list", Access::User, [&app](Request& q) {
        auto lock = app.db->lock();
        auto st = app.db->prepare("SELECT id, task_id, file_name, format, size, status, created_at FROM exports WHERE user_id = ? ORDER BY id DESC");
        st.args(q.user->id);
        json::array out;
        while (st.step()) out.push_back(export_json(st));
        return json_response(json::object{{"success", true}, {"exports", out}});
    });
    // Removes the row first and the file second. The path comes from the database row, never from
    // the request.
    r.add(V::delete_, b + "/exports/{id}", Access::User, [&app](Request& q) {
        std::string path;
        {
            auto lock = app.db->lock();
            // The user id is part of the condition, so another user's export gets the same 404 as
            // one that does not exist.
            auto st = app.db->prepare("SELECT path FROM exports WHERE id = ? AND user_id = ?");
            st.args(q.param_id("id"), q.user->id);
            if (!st.step()) refuse(404, "导出记录不存在");
            path = st.text(0);
            app.db->prepare("DELETE FROM exports WHERE id = ?").args(q.param_id("id")).run();
        }
        std::error_code ec;
        // The error code is ignored on purpose: a failed export has a path in its row but may have
        // no file behind it, and deleting it must still succeed.
        fs::remove(path, ec);
        return ok_response("已删除");
    });

    // The visibility rule shared by runs and presets: system records for everyone, all records for
    // administrators, otherwise only the owner's.
    auto mine = [](const Request& q, const json::object& rec) {
        return jbool(rec, "isSystem") || q.user->is_admin || jint(rec, "ownerId") == q.user->id;
    };

    // Automation runs.
    auto& runs = resource_kind("automation_runs");
    // Captures the kind by reference, so what resource_kind returns must live as long as the
    // routes do.
    auto run_action = [&app, &runs](Request& q, auto&& change) { return change_record(app, runs, q, change); };
    r.add(V::post, b + "/automation/runs/{id}/start", Access::User, [run_action](Request& q) {
        return run_action(q, [](json::object& run) {
            if (jstr(run, "status") != "PENDING") refuse(400, "只有待运行的任务可以启动");
            run["status"] = "RUNNING";
            // A run without steps may start too; it is then RUNNING with nothing marked as
            // current.
            auto& steps = run["steps"].as_array();
            if (!steps.empty()) steps[0].as_object()["status"] = "RUNNING";
        });
    });
    r.add(V::post, b + "/automation/runs/{id}/cancel", Access::User, [run_action](Request& q) {
        return run_action(q, [](json::object& run) {
            auto s = jstr(run, "status");
            if (s != "PENDING" && s != "RUNNING") refuse(400, "运行已结束，无法取消");
            run["status"] = "CANCELLED";
            // Steps that have already ended keep their status: SUCCESS, RUNNING, PENDING becomes
            // SUCCESS, CANCELLED, CANCELLED.
            for (auto& st : run["steps"].as_array())
                if (jstr(st, "status") == "PENDING" || jstr(st, "status") == "RUNNING") st.as_object()["status"] = "CANCELLED";
        });
    });
    r.add(V::post, b + "/automation/runs/{id}/steps", Access::User, [run_action](Request& q) {
        // Both spellings of each field are accepted, camel case first, and a step without a name
        // is shown by its key.
        std::string key = jstr(q.json(), "stepKey", jstr(q.json(), "step_key"));
        std::string name = jstr(q.json(), "stepName", jstr(q.json(), "step_name", key));
        if (key.empty()) refuse_field("stepKey", "缺少步骤标识");
        return run_action(q, [&](json::object& run) {
            // Appended at the end, whatever state the run is in. Keys are not checked for
            // duplicates, and a later update by key changes every step that carries it.
            run["steps"].as_array().push_back(json::object{{"stepKey", key}, {"stepName", name}, {"status", "PENDING"}});
        });
    });
    r.add(V::put, b + "/automation/runs/{id}/steps/{stepId}", Access::User, [run_action](Request& q) {
        std::string status = jstr(q.json(), "status");
        std::string step = q.param("stepId");
        return run_action(q, [&](json::object& run) {
            bool found = false;
            auto& steps = run["steps"].as_array();
            // A step can be addressed by key or by zero-based position, so "0" means the first
            // step. The loop does not stop at a match: if one step has the key "1" and another
            // stands at position 1, both change. The run's own status is untouched.
            for (std::size_t i = 0; i < steps.size(); ++i)
                if (jstr(steps[i], "stepKey") == step || std::to_string(i) == step) {
                    // An empty status changes nothing but still counts as found. As the value is
                    // checked only after a match, an unknown step answers 404 even when the status
                    // is invalid too.
                    if (!status.empty()) {
                        static const std::set<std::string> ok = {"PENDING", "RUNNING", "SUCCESS", "FAILED", "CANCELLED", "SKIPPED"};
                        if (!ok.count(status)) refuse_field("status", "无效的状态");
                        steps[i].as_object()["status"] = status;
                    }
                    found = true;
                }
            if (!found) refuse(404, "步骤不存在");
        });
    });
    add_resource_routes(app, runs, mine);

    // Style presets: system presets for everyone, own presets editable.
    auto& presets = resource_kind("presets");
    r.add(V::get, b + "/presets/list", Access::User, [&app, mine](Request& q) {
        json::array items;
        // The id is the key of the listing, so it is copied into each item for the client.
        for (auto& [id, p] : list_records(*app.db, "presets"))
            if (mine(q, p)) {
                json::object v = p;
                v["id"] = id;
                items.push_back(v);
            }
        return json_response(json::object{{"success", true}, {"presets", items}});
    });
    add_resource_routes(app, presets, mine);

    // Workflows made from templates, run node by node.
    auto& flows = resource_kind("workflows");
    r.add(V::post, b + "/workflows/from-template/{templateId}", Access::User, [&app, &flows](Request& q) {
        auto tpl = get_record(*app.db, "workflow_templates", q.param_id("templateId"));
        if (!tpl) refuse(404, "模板不存在");
        json::array nodes;
        if (auto* n = jfind(*tpl, "nodes"); n && n->is_array())
            for (auto& node : n->get_array()) {
                // A template node that is not an object becomes an object holding just a status.
                // Any status kept in the template is overwritten, so each new workflow starts with
                // all its nodes pending.
                json::object copy = node.is_object() ? node.get_object() : json::object{};
                copy["status"] = "PENDING";
                nodes.push_back(copy);
            }
        json::object rec{{"name", jstr(q.json(), "name", "新工作流")}, {"templateId", q.param_id("templateId")}, {"nodes", nodes},
                         {"edges", jfind(*tpl, "edges") ? *jfind(*tpl, "edges") : json::value(json::array())}};
        // The kind's own hooks run on the record before it is stored, as the record is put
        // together here from a template.
        flows.normalise(rec, true);
        flows.on_create(q, rec);
        auto id = create_record(app, flows, rec, std::nullopt, true);
        auto view = *get_record(*app.db, "workflows", id);
        view["id"] = id;
        // The number is built from the id, which exists only after the record is created; hence
        // the second write. Id 17 gives "WF-17".
        view["taskNo"] = "WF-" + std::to_string(id);
        update_record(app, flows, id, json::object{{"taskNo", view["taskNo"]}});
        return json_response(view);
    });
    auto flow_action = [&app, &flows](Request& q, auto&& change) { return change_record(app, flows, q, change); };
    r.add(V::post, b + "/workflows/{id}/start", Access::User, [flow_action](Request& q) {
        return flow_action(q, [](json::object& w) {
            auto s = jstr(w, "status");
            if (s != "DRAFT" && s != "PAUSED") refuse(400, "工作流已在运行或已结束");
            w["status"] = "RUNNING";
            w["startedAt"] = iso_time(now_ms());
            auto& nodes = w["nodes"].as_array();
            // With no nodes, no completion call could ever finish the workflow, so it goes
            // straight to COMPLETED at 100.
            if (nodes.empty()) {
                w["status"] = "COMPLETED";
                w["progress"] = 100;
                return;
            }
            // Starts the first pending node in list order; edges are not consulted. The break
            // keeps it to one node, and also ends the use of `nodes` after a key may have been
            // added to w, which can move its values.
            for (auto& n : nodes)
                if (jstr(n, "status") == "PENDING") {
                    n.as_object()["status"] = "RUNNING";
                    n.as_object()["startedAt"] = iso_time(now_ms());
                    w["currentNodeId"] = jstr(n, "id");
                    break;
                }
        });
    });
    r.add(V::post, b + "/workflows/{id}/nodes/{nodeId}/complete", Access::User, [flow_action](Request& q) {
        std::string node_id = q.param("nodeId");
        // Without outputData the node stores null, so the key is present on every node completed
        // here.
        json::value output = jfind(q.json(), "outputData") ? *jfind(q.json(), "outputData") : json::value(nullptr);
        return flow_action(q, [&](json::object& w) {
            // Workflow and node must both be RUNNING, so completing the same node twice is refused
            // the second time.
            if (jstr(w, "status") != "RUNNING") refuse(400, "工作流未在运行");
            auto& node = node_of(w, node_id);
            if (jstr(node, "status") != "RUNNING") refuse(400, "该节点未在运行");
            node["status"] = "SUCCESS";
            node["finishedAt"] = iso_time(now_ms());
            node["outputData"] = output;
            auto& nodes = w["nodes"].as_array();
            // One pass counts finished nodes and remembers the first pending one. The node just
            // completed already reads SUCCESS, so it is included.
            std::size_t done = 0;
            std::string next;
            for (auto& n : nodes) {
                if (jstr(n, "status") == "SUCCESS") ++done;
                else if (next.empty() && jstr(n, "status") == "PENDING") next = jstr(n, "id");
            }
            // Whole percent, rounded down: with three nodes the steps are 33, 66 and 100.
            w["progress"] = static_cast<std::int64_t>(done * 100 / std::max<std::size_t>(1, nodes.size()));
            if (next.empty()) {
                w["status"] = "COMPLETED";
                w["finishedAt"] = iso_time(now_ms());
                w["currentNodeId"] = nullptr;
            } else {
                // Looked up afresh instead of through `nodes`, because setting "progress" may have
                // added a key to w and moved its values.
                auto& n = node_of(w, next);
                n["status"] = "RUNNING";
                n["startedAt"] = iso_time(now_ms());
                w["currentNodeId"] = next;
            }
        });
    });
    r.add(V::get, b + "/workflows/{id}/status", Access::User, [&app, &flows](Request& q) {
        auto id = q.param_id("id");
        auto rec = get_record(*app.db, "workflows", id);
        if (!rec) refuse(404, "记录不存在");
        // Reading needs only the kind's read guard, unlike the actions, which go through its write
        // guard.
        flows.read_guard(q, *rec);
        json::array nodes;
        // A short list in node order for polling clients, next to the full record. A node without
        // a status is reported as PENDING.
        if (auto* n = jfind(*rec, "nodes"); n && n->is_array())
            for (auto& node : n->get_array())
                nodes.push_back(json::object{{"nodeId", jstr(node, "id")}, {"status", jstr(node, "status", "PENDING")},
                                             {"startedAt", jstr(node, "startedAt")}, {"finishedAt", jstr(node, "finishedAt")},
                                             {"errorMessage", jstr(node, "errorMessage")}});
        json::object w = *rec;
        w["id"] = id;
        return json_response(json::object{{"success", true}, {"workflow", w}, {"nodes", nodes}});
    });
    // Unlike the rule for runs and presets, isSystem gives no access here: a workflow is open only
    // to its owner and administrators.
    add_resource_routes(app, flows, [](const Request& q, const json::object& rec) {
        return q.user->is_admin || jint(rec, "ownerId") == q.user->id;
    });
}

}  // namespace cloud
