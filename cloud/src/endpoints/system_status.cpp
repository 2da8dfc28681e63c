// The system status document, the health summary and the (simulated) restart and clear actions.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <mutex>
#include <set>

#include "service/app.hpp"
#include "service/route_groups.hpp"
#include "domain/resources.hpp"
#include "domain/tasks.hpp"
#include "endpoints/system_status.hpp"

namespace cloud {

namespace {

// Status document: a fixed set of checks whose statuses the test layer can switch.
std::mutex status_mutex;
// The object is built on first use. Both callers hold status_mutex while they work with the
// returned reference, and a new caller has to do the same.
json::object& status_overrides() {
    static json::object o;
    return o;
}

// 30 minutes is 1,800,000 ms. The Chinese messages about stuck tasks write out "30 分钟" themselves,
// so they must change together with this value.
constexpr std::int64_t kStuckAfterMs = 30LL * 60 * 1000;

// Returns every stuck task in id order with no limit, unlike the list in the status document. The
// database lock ends with the function, so the clear action works on a finished list without
// holding it.
std::vector<std::int64_t> stuck_task_ids(App& app) {
    std::vector<std::int64_t> ids;
    auto lock = app.db->lock();
    auto st = app.db->prepare("SELECT id FROM tasks WHERE status IN ('queued','running') AND created_at < ? ORDER BY id");
    // Age counts from creation, not from the start of the run: a task that queued for 29 minutes
    // and has run for 2 is already included. The comparison is strict, so one exactly 30 minutes
    // old is not.
    st.args(now_ms() - kStuckAfterMs);
    while (st.step()) ids.push_back(st.i64(0));
    return ids;
}

// A "<key>: <n> kB" line of a /proc file, in MB; 0 when it cannot be read.
std::int64_t proc_mb(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    // The colon is part of the match, so a key that is merely the start of a longer field name is
    // passed over. A file that did not open ends the loop at once and gives 0.
    while (std::getline(in, line))
        if (starts_with(line, key + ":")) {
            try {
                // stoll skips the padding before the number and stops at the unit, so "MemTotal:
                // 16384000 kB" becomes 16384000 / 1024 = 16000. Text without a number, or one too
                // large, throws and ends as 0.
                return std::stoll(line.substr(key.size() + 1)) / 1024;
            } catch (const std::exception&) {
                return 0;
            }
        }
    return 0;
}

// A share in percent with one decimal; 0 of nothing is 0.
double percent_of(double part, double whole) { return whole > 0 ? std::round(1000.0 * part / whole) / 10 : 0; }

struct Memory {
    std::int64_t used_mb = 0;   // resident memory of this process
    std::int64_t total_mb = 0;  // memory of the machine
    // Rounds to one decimal by scaling first: 250 of 16000 MB is 15.625 per mille, rounded to 16,
    // so 1.6 percent. An unreadable total is 0 and must not be divided by.
    double percent() const { return total_mb > 0 ? std::round(1000.0 * used_mb / total_mb) / 10 : 0; }
};

// The braces fill the fields in the order they are declared, so reordering Memory would swap used
// and total here.
Memory memory_now() { return {proc_mb("/proc/self/status", "VmRSS"), proc_mb("/proc/meminfo", "MemTotal")}; }

// The store's file with its write-ahead log, in MB.
double store_mb(App& app) {
    std::error_code ec;
    std::uintmax_t bytes = 0;
    for (const char* suffix : {"", "-wal"}) {
        // A log file that does not exist sets ec and adds nothing. Each call resets ec, so a
        // failure for one file does not hide the size of the other.
        auto size = fs::file_size(fs::path(app.store_file().string() + suffix), ec);
        if (!ec) bytes += size;
    }
    // Two decimals: 1,572,864 bytes give 1.5.
    return std::round(100.0 * static_cast<double>(bytes) / 1048576.0) / 100;
}

std::string mb_text(double mb) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", mb);
    return buf;
}

// Reads the overrides and the task figures first, then adds one entry per check, and last derives
// the overall status and summary from those entries. A check added after the final loop would not
// count towards either. The admin flag affects nothing but the prompts in the stuck list.
json::object status_document(App& app, bool admin) {
    json::object overrides;
    {
        // The overrides are copied so that the mutex is not held during the database and file work
        // below, and one document sees one consistent set.
        std::lock_guard g(status_mutex);
        overrides = status_overrides();
    }
    // Clearing a switch erases its key, so a missing key means "ok".
    auto st = [&](const char* key) { return jstr(overrides, key, "ok"); };
    std::int64_t queued = 0, running = 0;
    json::array stuck;
    {
        // The lock covers both queries and is released at the end of the block, before the
        // database check below times its own statement.
        auto lock = app.db->lock();
        // A status without tasks yields no row, which is why both counters start at 0.
        auto s = app.db->prepare("SELECT status, COUNT(*) FROM tasks WHERE status IN ('queued','running') GROUP BY status");
        while (s.step()) (s.text(0) == "queued" ? queued : running) = s.i64(1);
        // At most 20 rows, oldest id first. The count and message of the stuck_tasks check are
        // taken from this list.
        auto old = app.db->prepare(
            "SELECT id, task_type, model, created_at, prompt FROM tasks WHERE status IN ('queued','running') AND created_at < ? "
            "ORDER BY id LIMIT 20");
        old.args(now_ms() - kStuckAfterMs);
        while (old.step())
            stuck.push_back(json::object{{"id", old.i64(0)}, {"type", old.text(1)}, {"model", old.text(2)},
                                         {"createdAt", iso_time(old.i64(3))},
                                         // Other users' prompts are for administrators only.
                                         {"prompt", admin ? utf8_prefix(old.text(4), 80) : std::string()}});
    }
    json::object checks;
    // A check switched by the test layer says so in its message instead of claiming it runs.
    auto check = [&](const char* key, const char* label, std::string message) {
        // The returned pointer leads into checks, and adding another entry can move the stored
        // elements. Each pointer is therefore used up before the next check is added; keep that
        // order when inserting new ones.
        auto status = st(key);
        // Any switched status other than "warn" gets the error wording, including a word the
        // document does not otherwise know.
        if (status != "ok") message = status == "warn" ? "需要注意" : "异常";
        json::object c{{"status", status}, {"label", label}, {"message", message}};
        checks[key] = c;
        return &checks[key].as_object();
    };
    // The store answers a statement: its time is the latency; a failure is the check's error.
    {
        // A steady clock, so a change of the system time cannot distort the latency. Waiting for
        // the lock is part of the measured time.
        auto started = std::chrono::steady_clock::now();
        std::string failure;
        try {
            auto lock = app.db->lock();
            app.db->prepare("SELECT 1").run();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Cut to whole milliseconds, so a statement that takes 0.4 ms is reported as 0.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        auto* db = check("database", "数据库 (SQLite)",
                         "SQLite 存储 " + app.store_file().filename().string() + " 正常，" + mb_text(store_mb(app)) + " MB");
        (*db)["latency_ms"] = ms;
        // A real failure is written after check has applied any switch, so it replaces a switched
        // status and message as well.
        if (!failure.empty()) {
            (*db)["status"] = "error";
            (*db)["message"] = "本地存储无法读取：" + failure;
        }
    }
    // No cache server: sessions and everything else live in the SQLite store.
    check("redis", "缓存", "未使用缓存服务，会话保存在 SQLite 存储中");
    // The active and queued numbers come from the task query above; the other queues are constant
    // zeros.
    auto* celery = check("celery", "任务队列 (Celery)", "任务执行器运行中");
    (*celery)["workers"] = json::array{json::object{{"name", "local-worker"}, {"active_tasks", running}}};
    (*celery)["queues"] = json::object{{"drawing_queue", queued}, {"default_queue", 0}, {"celery_queue", 0}};
    check("async_submitter", "异步提交器", "运行中");
    (*check("beat", "定时任务 (Beat)", "心跳正常"))["heartbeat"] = json::object{{"healthy", true}, {"last_beat_ago_seconds", 1}};
    check("backend", "后端服务 (ambercove)", "运行中");
    {
        auto m = memory_now();
        auto* mem = check("memory", "内存", "本服务占用 " + std::to_string(m.used_mb) + " MB，本机共 " + std::to_string(m.total_mb) + " MB");
        (*mem)["used_mb"] = m.used_mb;
        (*mem)["total_mb"] = m.total_mb;
        (*mem)["percent"] = m.percent();
        (*mem)["oom_events_recent"] = 0;
        // The machine's figures, which the status page's memory card shows.
        auto available = proc_mb("/proc/meminfo", "MemAvailable");
        // On a machine without swap both figures are 0, and percent_of turns that into 0 instead
        // of dividing by it.
        auto swap_total = proc_mb("/proc/meminfo", "SwapTotal"), swap_free = proc_mb("/proc/meminfo", "SwapFree");
        (*mem)["mem_total_mb"] = m.total_mb;
        (*mem)["mem_available_mb"] = available;
        (*mem)["mem_used_percent"] = percent_of(m.total_mb - available, m.total_mb);
        (*mem)["swap_total_mb"] = swap_total;
        (*mem)["swap_free_mb"] = swap_free;
        (*mem)["swap_used_percent"] = percent_of(swap_total - swap_free, swap_total);
        (*mem)["oom_count_today"] = 0;
    }
    {
        // Results are written into the data folder: below 1 GB free it needs attention.
        std::error_code ec;
        // If the query fails, the size fields are left out and the check keeps the status that
        // check gave it.
        auto space = fs::space(app.cfg.data_dir, ec);
        auto* disk = check("disk", "磁盘", "充足");
        if (!ec) {
            // Integer division rounds down, so one byte short of 1 GB counts as 1023 MB and
            // triggers the warning below.
            auto free_mb = static_cast<std::int64_t>(space.available / (1024 * 1024));
            (*disk)["free_mb"] = free_mb;
            // Used is what the file system holds (free counts the blocks kept for root as well).
            double gib = 1024.0 * 1024 * 1024;
            double total = static_cast<double>(space.capacity), used = static_cast<double>(space.capacity - space.free);
            (*disk)["disk_total_gb"] = std::round(10 * total / gib) / 10;
            (*disk)["disk_used_gb"] = std::round(10 * used / gib) / 10;
            (*disk)["disk_used_percent"] = percent_of(used, total);
            // Raises the status from "ok" only, so a switched "error" is not softened to "warn" by
            // low space.
            if (free_mb < 1024 && jstr(*disk, "status") == "ok") {
                (*disk)["status"] = "warn";
                (*disk)["message"] = "数据目录所在磁盘仅剩 " + std::to_string(free_mb) + " MB";
            }
        }
    }
    auto* cos = check("cos_garbage", "对象存储清理", "无待清理对象");
    (*cos)["bucket"] = "local-media";
    (*cos)["region"] = "local";
    (*cos)["garbage_objects"] = 0;
    (*cos)["garbage_size"] = 0;
    (*cos)["referenced_temp_objects"] = 0;
    (*cos)["prefixes"] = json::array();
    // Built without check because the list decides first: any stuck task makes it "warn", whatever
    // the switch says. The switch counts only while the list is empty.
    checks["stuck_tasks"] = json::object{
        {"status", stuck.empty() ? st("stuck_tasks") : std::string("warn")},
        {"label", "卡住的任务"},
        {"message", stuck.empty() ? std::string("没有卡住的任务")
                                  : std::to_string(stuck.size()) + " 个任务排队或运行已超过 30 分钟"},
        {"count", stuck.size()},
        {"tasks", stuck}};
    checks["provider_local"] = json::object{{"status", st("provider_local")}, {"label", "本地生成服务"},
                                            {"name", "praven-cloud"}, {"base_url", app.public_base()},
                                            {"models", active_models(app).size()}, {"bucket", "local-media"},
                                            {"message", "正常"}};
    // The worst status wins. "warn" replaces only "ok", so the sequence ok, error, warn stays
    // "error".
    std::string overall = "ok";
    std::string named;  // what is not ok, by label and message
    for (auto& [k, v] : checks) {
        auto s = jstr(v, "status");
        if (s == "error") overall = "error";
        else if (s == "warn" && overall == "ok") overall = "warn";
        // Entries are joined in the order of the checks, for example "缓存（异常）；磁盘（需要注意）". Any status
        // but "ok" is named, even one that leaves overall unchanged.
        if (s != "ok") named += (named.empty() ? "" : "；") + jstr(v, "label") + "（" + jstr(v, "message") + "）";
    }
    std::string summary = overall == "ok" ? "所有服务运行正常"
                          : overall == "warn" ? "部分服务需要注意：" + named
                                              : "存在异常服务：" + named;
    return json::object{{"overall", overall}, {"summary", summary}, {"celery_mode", "local"}, {"checks", checks}};
}

// One process of this service stands for every role the health card lists.
json::object process_counts() {
    json::object counts, expected;
    for (const char* k : {"gunicorn_master", "gunicorn_workers", "celery_drawing_main", "celery_drawing_fork", "celery_default_main",
                          "celery_default_fork", "celery_beat", "async_submitter"}) {
        // Both objects get the same key and number, so the counts match what is expected by
        // construction; no process is looked up.
        counts[k] = 1;
        expected[k] = 1;
    }
    return json::object{{"counts", counts}, {"expected", expected}};
}

}  // namespace

// Takes effect with the next status document, which copies the switches under the same mutex. The
// check name is not verified: an unknown one is stored, but the document looks up only its own
// keys.
void set_status_override(const std::string& check, const std::string& status) {
    std::lock_guard g(status_mutex);
    if (status.empty() || status == "ok") status_overrides().erase(check);
    else status_overrides()[check] = status;
}

// The handlers keep a reference to app, so app has to outlive every request the router passes to
// them.
static void register_system_status(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    r.add(V::get, b + "/system/status", Access::User, [&app](Request& q) {
        return json_response(status_document(app, q.user->is_admin));
    });
    r.add(V::post, b + "/system/restart/{target}", Access::Admin, [](Request& q) {
        static const std::set<std::string> ok = {"mysql", "celery", "async-submitter", "beat", "backend", "all"};
        // The target is checked against the fixed set before it is put into the answer.
        if (!ok.count(q.param("target"))) refuse(400, "未知的重启目标");
        return json_response(json::object{{"success", true}, {"message", "已请求重启 " + q.param("target") + "（本地模拟，无实际操作）"}});
    });
    r.add(V::post, b + "/system/clear/{target}", Access::Admin, [&app](Request& q) {
        static const std::set<std::string> ok = {"redis-cache", "garbage", "cos-garbage", "stuck-tasks"};
        if (!ok.count(q.param("target"))) refuse(400, "未知的清理目标");
        if (q.param("target") == "stuck-tasks") {
            // Tasks that waited too long are failed for real, each with its refund.
            auto ids = stuck_task_ids(app);
            // The ids were collected beforehand and the database lock given up, so the engine
            // handles one task after another without this handler holding it.
            for (auto id : ids) app.engine->fail_and_refund(id, "任务等待超过 30 分钟，已由管理员清理", "failed");
            return json_response(json::object{{"success", true}, {"message", "已将 " + std::to_string(ids.size()) + " 个卡住任务标记为失败并退还珀币"}});
        }
        // Reached by the three other accepted targets, for which nothing is changed.
        return json_response(json::object{{"success", true}, {"message", "已清理 " + q.param("target") + "（本地模拟，无实际操作）"}});
    });

    r.add(V::get, b + "/system/cloud_health", Access::Admin, [&app](Request&) {
        auto m = memory_now();
        std::error_code ec;
        std::int64_t objects = 0, bytes = 0;
        // A media folder that cannot be opened gives an empty iteration and so totals of 0. The
        // walk does not go down into subfolders.
        for (auto& e : fs::directory_iterator(app.media_dir(), ec)) {
            ++objects;
            bytes += static_cast<std::int64_t>(e.file_size(ec));
        }
        // The memory, store and cos totals are measured for this request. The alerts, process
        // counts and unit states are constants, so they do not react to real trouble.
        return json_response(json::object{
            {"overall", "ok"}, {"alert_count", 0}, {"alerts", json::array()}, {"generated_at", iso_time(now_ms())},
            {"processes", process_counts()},
            {"process_singletons_guard", json::object{{"alerts_count", 0}, {"checked_at", iso_time(now_ms())}, {"alerts", json::array()}}},
            {"singleton_lock", json::object{{"status", "ok"}, {"held_by_pid", static_cast<std::int64_t>(getpid())}, {"message", "正常"}}},
            {"memory", json::object{{"percent", m.percent()}, {"used_mb", m.used_mb}, {"total_mb", m.total_mb}}},
            // There is no MySQL and no Redis: the one store is named instead.
            {"store", json::object{{"status", "ok"}, {"engine", "SQLite"}, {"version", sqlite3_libversion()},
                                   {"file", app.store_file().filename().string()}, {"size_mb", store_mb(app)}}},
            {"cos", json::object{{"status", "ok"}, {"total_objects", objects}, {"total_size_mb", static_cast<double>(bytes) / 1048576.0},
                                 {"old_30d_count", 0}}},
            {"systemd_units", json::object{{"ambercove.service", json::object{{"name", "ambercove.service"}, {"active", "active"}, {"enabled", "enabled"}}}}}});
    });
}

// A namespace-scope object: its constructor receives the function during static initialisation, so
// no explicit call to register_system_status is needed here.
static const RouteGroup routes("system-status", register_system_status);

}  // namespace cloud
