// Exports of a task's own results, converted and stored under the export area.
#include <fstream>

#include "service/app.hpp"
#include "service/route_groups.hpp"
#include "domain/tasks.hpp"
#include "results/render.hpp"

namespace cloud {

namespace {

// Reads columns by position, so a query passed here must select id, task_id, file_name, format,
// size, status and created_at in that order, and must already stand on a row.
json::object export_json(Stmt& st) {
    return json::object{{"id", st.i64(0)},       {"taskId", st.i64(1)},   {"fileName", st.text(2)},
                        {"format", st.text(3)},  {"size", st.i64(4)},     {"status", st.text(5)},
                        {"createdAt", iso_time(st.i64(6))}};
}

// A plain file name from the naming pattern: no separators, no dots at the start.
std::string plain_name(std::string s) {
    // Characters are replaced before leading dots and spaces are removed: "../a:b" first becomes
    // ".._a_b" and then "_a_b".
    std::string out;
    for (unsigned char c : s) out += (c == '/' || c == '\\' || c < 32 || c == ':' || c == '*' || c == '?' || c == '"' ||
                                      c == '<' || c == '>' || c == '|')
                                         ? '_'
                                         : static_cast<char>(c);
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
    // A name made only of dots and spaces is empty by now and needs a substitute, or the file
    // would be called just ".png".
    if (out.empty()) out = "export";
    return utf8_prefix(out, 120);
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again without end. The searched text must not be empty,
    // because an empty text matches at every position.
    for (auto pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) s.replace(pos, from.size(), to);
    return s;
}

// Checks the whole request before touching the disk, then converts the chosen results one by one
// and records an export row for each, whether or not the conversion worked.
Response create_export(App& app, Request& q) {
    auto& body = q.json();
    auto task_id = jnum(body, "task_id");
    if (!task_id) refuse_field("task_id", "缺少任务 task_id");
    auto id = static_cast<std::int64_t>(*task_id);
    // Must come before poll_json, which is given only the task id and no user.
    app.engine->check_access(*q.user, id);
    auto task = app.engine->poll_json(id);
    if (jstr(task, "status") != "success") refuse(400, "只能导出已成功的任务");
    std::string format = lower(jstr(body, "format", "png"));
    // One spelling is kept, because the value becomes both the file extension and the stored
    // format.
    if (format == "jpeg") format = "jpg";
    if (format != "png" && format != "jpg" && format != "webp") refuse_field("format", "格式只能是 png、jpg 或 webp");
    // Out-of-range values are pulled in and not refused: 0 becomes 1 and 250 becomes 100.
    int quality = static_cast<int>(std::clamp<std::int64_t>(jint(body, "quality", 90), 1, 100));
    // Both stay 0 when no resize is asked for, and convert_image receives them like that.
    int w = 0, h = 0;
    if (jbool(body, "resize")) {
        w = static_cast<int>(jint(body, "resize_width"));
        h = static_cast<int>(jint(body, "resize_height"));
        if (w < 64 || w > 8192 || h < 64 || h > 8192) refuse_field("resize_width", "尺寸必须在 64 到 8192 之间");
    }
    // The output folder is one name inside the export area.
    std::string folder = trim(jstr(body, "output_path"));
    if (folder.empty()) folder = "default";
    // The name is joined to the user's export directory below, so a separator or ".." would lead
    // to a different directory.
    if (folder.find('/') != std::string::npos || folder.find('\\') != std::string::npos || folder == "." || folder == ".." ||
        folder.find('\0') != std::string::npos)
        refuse_field("output_path", "输出目录只能是一个文件夹名");
    // Only the task's own results, whatever `file_paths` names.
    std::vector<std::string> results;
    if (auto* paths = jfind(task, "resultLocalPaths"); paths && paths->is_array())
        for (auto& p : paths->get_array())
            if (p.is_string()) results.emplace_back(p.get_string());
    std::vector<std::string> wanted;
    // A missing or empty file_paths, or one that is not a list, means all results. Otherwise
    // entries must equal a result address exactly; those that do not are dropped without an error,
    // and the request is refused only if none remain.
    if (auto* fp = jfind(body, "file_paths"); fp && fp->is_array() && !fp->get_array().empty()) {
        for (auto& p : fp->get_array())
            if (p.is_string() && std::find(results.begin(), results.end(), std::string(p.get_string())) != results.end())
                wanted.emplace_back(p.get_string());
    } else {
        wanted = results;
    }
    if (wanted.empty()) refuse(400, "没有可导出的文件（只能导出该任务自己的结果）");
    std::string naming = jstr(body, "naming", "{taskId}_{index}");
    auto dir = app.cfg.data_dir / "exports" / std::to_string(q.user->id) / folder;
    fs::create_directories(dir);
    json::array made;
    int index = 0;
    for (auto& url : wanted) {
        ++index;
        // The placeholders are filled in before cleaning, so the finished name is what gets
        // checked. With the default pattern, the first picture of task 57 as png becomes
        // "57_1.png".
        std::string name = plain_name(replace_all(replace_all(naming, "{taskId}", std::to_string(id)), "{index}", std::to_string(index)));
        std::string file_name = name + "." + format;
        // Stays "failed" with size 0 unless the picture is both read and converted. One bad
        // picture therefore gets its own row and the loop goes on.
        std::string status = "failed";
        std::int64_t size = 0;
        auto bytes = app.read_own_image(url);
        if (bytes)
            if (auto out = convert_image(*bytes, format, quality, w, h)) {
                std::ofstream(dir / file_name, std::ios::binary | std::ios::trunc) << *out;
                size = static_cast<std::int64_t>(out->size());
                status = "completed";
            }
        // Taken only after the conversion, so that slow work does not block other users of the
        // database. Insert and last_id need the same lock, as another insert in between would
        // change the id.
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

}  // namespace

static void register_exports(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    r.add(V::post, b + "/exports/create", Access::User, [&app](Request& q) { return create_export(app, q); });
    r.add(V::get, b + "/exports/list", Access::User, [&app](Request& q) {
        auto lock = app.db->lock();
        auto st = app.db->prepare("SELECT id, task_id, file_name, format, size, status, created_at FROM exports WHERE user_id = ? ORDER BY id DESC");
        st.args(q.user->id);
        json::array out;
        while (st.step()) out.push_back(export_json(st));
        return json_response(json::object{{"success", true}, {"exports", out}});
    });
    // The path is read before its row is deleted, as nothing else here knows it. An export of
    // another user gives the same 404 as one that does not exist.
    r.add(V::delete_, b + "/exports/{id}", Access::User, [&app](Request& q) {
        std::string path;
        {
            auto lock = app.db->lock();
            auto st = app.db->prepare("SELECT path FROM exports WHERE id = ? AND user_id = ?");
            st.args(q.param_id("id"), q.user->id);
            if (!st.step()) refuse(404, "导出记录不存在");
            path = st.text(0);
            app.db->prepare("DELETE FROM exports WHERE id = ?").args(q.param_id("id")).run();
        }
        // With an error code, remove does not throw if the file is not there, which is normal for
        // a failed export that never wrote one.
        std::error_code ec;
        fs::remove(path, ec);
        return ok_response("已删除");
    });
}

static const RouteGroup routes("exports", register_exports);

}  // namespace cloud
