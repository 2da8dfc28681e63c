// Client updates: administrators publish a version with its installer; every user reads the newest
// published version and the older ones. Installers are kept under names of our own in the data
// folder (the uploaded name is metadata only) and served as downloads.
#include <fstream>
#include <mutex>

#include "service/app.hpp"
#include "service/route_groups.hpp"
#include "http/multipart.hpp"

namespace cloud {

namespace {

// Keeps the release information as one JSON document in a single meta row, with the installers as
// separate files on disk. Handlers load the whole document, and those that change it save it whole
// inside a transaction, so load and save must stay together or one administrator's change could
// overwrite another's. A random key links a release, its entry in "files" and the .bin file.
// Publishing writes the file before recording it, and deleting removes the record before the file,
// so a failure between the steps leaves an unlisted file, not an entry without one.
constexpr const char* kClientVersion = "0.1.0";
// Names the row that holds all release state. With another value, load_state would find nothing
// and start from the empty document.
constexpr const char* kStateKey = "client_updates";
// 60 MiB, or 62914560 bytes, given to read_multipart as the limit for a publish request.
constexpr std::size_t kInstallerCap = 60ull * 1024 * 1024;

fs::path installer_dir(App& app) { return app.cfg.data_dir / "updates"; }

// {published: {version, date, body, download_url, key} | null, history: [...newest first], files: [...]}
json::object load_state(App& app) {
    auto st = app.db->prepare("SELECT value FROM meta WHERE key = ?");
    st.args(kStateKey);
    if (st.step()) {
        // With an error code, parse reports bad text instead of throwing. A missing row,
        // unreadable text and a non-object value all lead to the empty document below.
        boost::system::error_code ec;
        auto v = json::parse(st.text(0), ec);
        if (!ec && v.is_object()) return v.get_object();
    }
    return json::object{{"published", nullptr}, {"history", json::array()}, {"files", json::array()}};
}

void save_state(App& app, const json::object& state) {
    // The first save inserts the row and later ones replace its value. Nothing is merged, so
    // callers must pass the complete state.
    app.db->prepare("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .args(kStateKey, json::serialize(state))
        .run();
}

json::array& array_at(json::object& o, const char* key) {
    // Indexing a missing key inserts null, which is then replaced by an empty array, as is a value
    // of the wrong type. The returned reference points into o, so don't keep it across changes to
    // o's members.
    if (!o[key].is_array()) o[key] = json::array();
    return o[key].as_array();
}

bool installer_name(const std::string& name) {
    // Only the text after the last dot counts, in any case: "Setup.EXE" passes and "setup.exe.zip"
    // does not.
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    auto ext = lower(name.substr(dot + 1));
    return ext == "exe" || ext == "msi";
}

// The uploaded name as shown and offered to the browser: its last segment, quotes and controls gone.
std::string shown_name(const std::string& uploaded) {
    // Both separators end a segment, so "C:\tmp\app.exe" and "tmp/app.exe" each give "app.exe".
    auto slash = uploaded.find_last_of("/\\");
    std::string base = slash == std::string::npos ? uploaded : uploaded.substr(slash + 1);
    std::string out;
    // The name later stands between quotes in a response header, which a quote or line break would
    // cut short. The cast keeps bytes above 0x7f from comparing as negative, so UTF-8 names
    // survive.
    for (char c : base)
        if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != 0x7f) out += c;
    return out.empty() ? "installer.exe" : out;
}

std::string download_url(App& app, const std::string& key) {
    // The full address is stored with the release, so a later change of the public base does not
    // alter releases already published.
    return app.public_base() + "/api/v1/ambercove/update/download/" + key;
}

const json::object* find_file(const json::object& state, const std::string& key) {
    auto* files = jfind(state, "files");
    if (!files || !files->is_array()) return nullptr;
    // The result points into state and is valid only while that object lives and its "files" array
    // is unchanged. Callers copy what they need first.
    for (auto& f : files->get_array())
        if (f.is_object() && jstr(f, "key") == key) return &f.get_object();
    return nullptr;
}

}  // namespace

static void register_updates(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    r.add(V::get, b + "/ambercove/update/info", Access::User, [](Request&) {
        return json_response(json::object{{"success", true}, {"current_version", kClientVersion}});
    });

    r.add(V::get, b + "/ambercove/update/check", Access::User, [&app](Request&) {
        auto lock = app.db->lock();
        auto state = load_state(app);
        json::array history;
        // Copies only the fields a client shows; the key stays out of the answer, as does the text
        // of older releases.
        for (auto& h : array_at(state, "history"))
            history.push_back(json::object{{"version", jstr(h, "version")}, {"date", jstr(h, "date")}, {"download_url", jstr(h, "download_url")}});
        auto* p = jfind(state, "published");
        // With nothing published, the answer names the built-in version with today's date and an
        // empty address. History is still sent.
        if (!p || !p->is_object())
            return json_response(json::object{{"success", true}, {"version", kClientVersion}, {"date", iso_date(now_ms())},
                                              {"body", "当前已是最新版本"}, {"download_url", ""}, {"history", history}});
        return json_response(json::object{{"success", true}, {"version", jstr(*p, "version")}, {"date", jstr(*p, "date")},
                                          {"body", jstr(*p, "body")}, {"download_url", jstr(*p, "download_url")},
                                          {"history", history}});
    });

    r.add(V::post, b + "/ambercove/update/publish", Access::Admin, [&app](Request& q) {
        auto form = read_multipart(q, kInstallerCap);
        std::string version = trim(form.field("version"));
        if (version.empty()) refuse(400, "请输入版本号");
        std::string date = trim(form.field("date"));
        if (date.empty()) date = iso_date(now_ms());
        std::string body = form.field("body");

        std::string url;
        std::optional<json::object> file_record;
        if (auto* part = form.file("file")) {
            std::string name = shown_name(part->filename);
            // Checks the shortened name, the same one that is recorded and later offered for
            // download.
            if (!installer_name(name)) refuse(400, "安装包必须是 .exe 或 .msi 文件");
            if (part->data.empty()) refuse(400, "安装包为空");
            std::string key = random_hex(16);
            fs::create_directories(installer_dir(app));
            auto path = installer_dir(app) / (key + ".bin");
            {
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out.write(part->data.data(), static_cast<std::streamsize>(part->data.size()));
                if (!out) throw std::runtime_error("installer write failed");
            }
            url = download_url(app, key);
            file_record = json::object{{"key", key}, {"name", name}, {"sha256", sha256_hex(part->data)},
                                       {"version", version}, {"created_at", now_ms()}};
        }

        Tx tx(*app.db);
        auto state = load_state(app);
        // Must run before "published" is overwritten. After publishing 1.0, 1.1 and 1.2, the
        // current release is 1.2 and history holds 1.1, then 1.0.
        if (auto* old = jfind(state, "published"); old && old->is_object()) {
            auto& history = array_at(state, "history");
            history.insert(history.begin(), *old);
        }
        // The installer is optional. Without one, the release is published with an empty address
        // and key, and "files" gains no entry.
        state["published"] = json::object{{"version", version}, {"date", date}, {"body", body}, {"download_url", url},
                                          {"key", file_record ? jstr(*file_record, "key") : std::string()}};
        if (file_record) array_at(state, "files").push_back(*file_record);
        save_state(app, state);
        tx.commit();
        // No outside object storage is configured for this service, so nothing is synchronised.
        return json_response(json::object{{"success", true}, {"version", version}, {"download_url", url}, {"cloud_sync", "未配置"}});
    });

    r.add(V::get, b + "/ambercove/update/download/{key}", Access::None, [&app](Request& q) {
        std::string key = q.param("key");
        std::string name;
        {
            auto lock = app.db->lock();
            auto state = load_state(app);
            auto* f = find_file(state, key);
            if (!f) refuse(404, "安装包不存在");
            // Copied because f points into state, which ends with this block. The block also frees
            // the database lock before the response is built.
            name = jstr(*f, "name");
        }
        Response res;
        // The key from the address becomes part of a path only after find_file has matched it to a
        // recorded installer.
        res.file = (installer_dir(app) / (key + ".bin")).string();
        res.content_type = "application/octet-stream";
        res.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
        return res;
    });

    r.add(V::get, b + "/ambercove/update/files", Access::Admin, [&app](Request&) {
        auto lock = app.db->lock();
        auto state = load_state(app);
        json::array files;
        for (auto& f : array_at(state, "files")) {
            std::error_code ec;
            auto size = fs::file_size(installer_dir(app) / (jstr(f, "key") + ".bin"), ec);
            if (ec) continue;  // a file that is gone is not offered
            files.push_back(json::object{{"key", jstr(f, "key")}, {"name", jstr(f, "name")},
                                         {"size", static_cast<std::int64_t>(size)}, {"source", "local"}});
        }
        return json_response(json::object{{"success", true}, {"files", files}});
    });

    r.add(V::post, b + "/ambercove/update/files/delete", Access::Admin, [&app](Request& q) {
        auto form = read_multipart(q, 64 * 1024);
        std::string key = form.field("key");
        std::string source = form.field("source");
        // A missing source counts as "local", the only one the file list reports.
        if (!source.empty() && source != "local") refuse(400, "未知的安装包来源");
        Tx tx(*app.db);
        auto state = load_state(app);
        auto* f = find_file(state, key);
        if (!f) refuse(404, "安装包不存在");
        // Copied now because replacing state["files"] below destroys the object f points to.
        std::string name = jstr(*f, "name");
        json::array kept;
        for (auto& x : array_at(state, "files"))
            if (jstr(x, "key") != key) kept.push_back(x);
        state["files"] = kept;
        // Releases that offered this installer no longer have a download.
        auto unlink = [&](json::value& rel) {
            // The release stays listed and loses only its address and key. A null "published"
            // fails the is_object test and is left alone.
            if (rel.is_object() && jstr(rel, "key") == key) {
                rel.as_object()["download_url"] = "";
                rel.as_object()["key"] = "";
            }
        };
        unlink(state["published"]);
        for (auto& h : array_at(state, "history")) unlink(h);
        save_state(app, state);
        tx.commit();
        std::error_code ec;
        // Runs after the commit, and the error code keeps a failed removal from throwing: the
        // request still succeeds, and the file is then no longer listed or served.
        fs::remove(installer_dir(app) / (key + ".bin"), ec);
        return json_response(json::object{{"success", true}, {"message", "已删除 " + name}});
    });

    r.add(V::post, b + "/ambercove/update/config/clear", Access::Admin, [&app](Request&) {
        Tx tx(*app.db);
        auto state = load_state(app);
        // Only the releases are cleared. "files" is kept, so the installers can still be listed,
        // downloaded by key and deleted one by one.
        state["published"] = nullptr;
        state["history"] = json::array();
        save_state(app, state);
        tx.commit();
        return ok_response("已清除发布的版本");
    });
}

static const RouteGroup routes("updates", register_updates);

}  // namespace cloud
