// Task submit endpoints, polls, lists, records, batches, cancel and retry.
#include "domain/tasks.hpp"
#include "domain/tasks_internal.hpp"

#include <fstream>
#include <regex>

#include "domain/idempotency.hpp"
#include "domain/resources.hpp"
#include "http/channels.hpp"
#include "results/render.hpp"
#include "results/results.hpp"
#include "service/app.hpp"
#include "service/route_groups.hpp"

namespace cloud {

// ---- endpoints ----

namespace {

// The drop mark concerns only the answer. By the time it is set the task has been created, which
// is the situation a repeat with the same key has to recover from.
Response submit_response(const Submitted& s) {
    Response r = json_response(submit_answer(s.id, s.points));
    r.drop = s.drop;
    return r;
}

// A repeat of a keyed submit gets the first answer again. The lost-answer fault applies to
// repeats too, so a client can lose several in a row; a prompt that asks to lose its answer
// loses every repeat's as well.
bool asks_to_drop(App& app, Request& q) {
    // The test_control flag is asked first, so without it the wording of a prompt cannot affect
    // the answer. The object test has to come before get_object.
    return app.cfg.test_control && q.json().is_object() && parse_faults(jstr(q.json().get_object(), "prompt")).has("drop");
}

// The overload for callers that no longer have the request: the deferred submit works out marked
// beforehand and passes it in.
Response repeated_answer(App& app, bool marked, const json::object& prior) {
    Response res = json_response(prior);
    std::lock_guard g(app.faults.mutex);
    // take stands before the "||" so that it runs for marked requests too. The other way round, a
    // marked repeat would skip the app-wide counter.
    res.drop = app.faults.take(app.faults.drop_after_create) || marked;
    return res;
}

Response repeated_answer(App& app, Request& q, const json::object& prior) {
    return repeated_answer(app, asks_to_drop(app, q), prior);
}

// A submit that carries an idempotency key runs once per key: a repeat answers the first
// answer (its task, charged once). The creating write records the answer with its task; when
// two requests with one key race, the later one's write finds the key taken and is rolled back
// (task and charge), and it answers the first one's task. Refusals are not remembered, so a
// repeat may succeed.
template <class Create>
Response once_per_key(App& app, Request& q, Create create) {
    std::string key = idempotency_key_of(q);
    // Without a key nothing is remembered, so each such request creates anew.
    if (key.empty()) return create(key);
    // Answers an ordinary repeat before any work is done. Two requests arriving together can both
    // pass this point, and the catch below settles that race.
    if (auto prior = remembered_answer(*app.db, q.user->id, key)) return repeated_answer(app, q, *prior);
    try {
        // create receives the key because the answer must be stored in the same transaction as the
        // tasks. Storing it here afterwards would leave a moment in which the charge exists but a
        // repeat finds no answer.
        return create(key);
    } catch (const KeyAlreadyAnswered&) {
        // The exception means that the other request has committed, so its answer should now be
        // readable. If it is not, an error is raised rather than creating a second time.
        auto prior = remembered_answer(*app.db, q.user->id, key);
        if (!prior) throw std::runtime_error("the answer of idempotency key " + key + " could not be read");
        return repeated_answer(app, q, *prior);
    }
}

// where and tail become part of the SQL text, so request values belong in args, which fill the
// placeholders from left to right: first those of where, then those of tail. The rows are returned
// as a finished list, and the lock is released before the caller uses them.
std::vector<Row> rows_where(App& app, const std::string& where, const std::vector<DbValue>& args,
                            const std::string& tail) {
    auto lock = app.db->lock();
    auto st = app.db->prepare(std::string("SELECT ") + kRowColumns + " FROM tasks t JOIN users u ON u.id = t.user_id " +
                              where + " " + tail);
    // SQLite numbers its parameters from 1.
    int i = 1;
    for (auto& a : args) st.bind(i++, a);
    std::vector<Row> out;
    while (st.step()) out.push_back(read_row(st));
    return out;
}

// Uses the same join and condition as rows_where, so a total agrees with the list it belongs to.
// Pass the arguments without the LIMIT and OFFSET values, which have no placeholder here.
std::int64_t count_where(App& app, const std::string& where, const std::vector<DbValue>& args) {
    auto lock = app.db->lock();
    auto st = app.db->prepare("SELECT COUNT(*) FROM tasks t JOIN users u ON u.id = t.user_id " + where);
    int i = 1;
    for (auto& a : args) st.bind(i++, a);
    // COUNT(*) without GROUP BY yields exactly one row, also for an empty table, so the result of
    // step needs no test.
    st.step();
    return st.i64(0);
}

// Reads a number from the query and forces it into 1 to max. With a maximum of 200, "0" becomes 1
// and "999" becomes 200; "abc" or a number too large for int gives the fallback, while "12x" is
// read as 12.
int page_arg(const Request& req, const char* name, int fallback, int max) {
    auto q = req.query(name);
    if (!q) return fallback;
    try {
        int v = std::stoi(*q);
        return std::clamp(v, 1, max);
    } catch (...) {
        return fallback;
    }
}

// Maps the different words for one state to the word stored in the tasks table, ignoring case:
// "Completed" becomes "success". Other words pass through in lower case, so an unknown one simply
// matches no row.
std::string status_word(const std::string& s) {
    auto l = lower(s);
    if (l == "completed" || l == "success") return "success";
    if (l == "error" || l == "failed") return "failed";
    if (l == "processing" || l == "running") return "running";
    if (l == "pending" || l == "queued") return "queued";
    return l;
}

// A task can be hidden by its own stored fault or by the app-wide set. The set is shared between
// requests and is read under its mutex.
bool gone(App& app, const Row& r) {
    std::lock_guard g(app.faults.mutex);
    return has_fault(r, "gone") || app.faults.gone_tasks.count(r.id) > 0;
}

// Counts the tasks of one batch by status and condenses them into one state. It also serves as the
// access check: it refuses unless the batch belongs to user_id or admin is set.
json::object batch_summary(App& app, const std::string& batch_id, std::int64_t user_id, bool admin) {
    auto lock = app.db->lock();
    auto b = app.db->prepare("SELECT id, name, created_at, user_id FROM batches WHERE id = ?");
    b.args(batch_id);
    // A missing batch and somebody else's get the same 404, so the answer does not reveal which
    // ids exist. The owner column is read only after step has delivered a row.
    if (!b.step() || (b.i64(3) != user_id && !admin)) refuse(404, "批次不存在");
    json::object out{{"batch_id", b.text(0)}, {"batch_name", b.text(1)}, {"created_at", iso_time(b.i64(2))}};
    auto st = app.db->prepare("SELECT status, COUNT(*) FROM tasks WHERE batch_id = ? GROUP BY status");
    st.args(batch_id);
    std::int64_t total = 0, done = 0, running = 0, pending = 0, failed = 0, cancelled = 0;
    while (st.step()) {
        auto s = st.text(0);
        auto n = st.i64(1);
        total += n;
        // The last branch takes any status not named above, so the five counters always add up to
        // total.
        if (s == "success") done += n;
        else if (s == "running") running += n;
        else if (s == "queued") pending += n;
        else if (s == "failed") failed += n;
        else cancelled += n;
    }
    std::int64_t finished = done + failed + cancelled;
    // With one success and three queued tasks, finished is 1 of 4 and done is above 0, so the
    // state is "running". All queued gives "pending". Once everything has finished, a single
    // success is enough for "completed"; none gives "failed". An empty batch is "completed".
    std::string status = total == 0             ? "completed"
                         : finished < total    ? (running + done + failed > 0 ? "running" : "pending")
                         : done == 0           ? "failed"
                                               : "completed";
    out["status"] = status;
    out["total_count"] = total;
    out["completed_count"] = done;
    out["running_count"] = running;
    out["pending_count"] = pending;
    // Cancelled tasks are reported as failed here, so completed, running, pending and failed add
    // up to total_count.
    out["failed_count"] = failed + cancelled;
    // Failed and cancelled tasks count as progress too: one success and one failure out of four
    // give 50. An empty batch is 100 and avoids the division by zero.
    out["progress_percent"] = total ? static_cast<double>(finished) * 100.0 / static_cast<double>(total) : 100.0;
    return out;
}

}  // namespace

// One batch of tasks; every item is prepared (and checked) before any is created.
Response submit_batch(App& app, Request& q, const std::string& key) {
    // The order is check, write, start: all items are prepared, then the batch, its tasks and the
    // remembered answer are written in one transaction, and only after the commit is anything
    // scheduled. A refusal during the checks therefore leaves nothing behind.
    auto& body = q.json();
    auto* items = jfind(body, "items");
    if (!items || !items->is_array() || items->get_array().empty()) refuse_field("items", "items 不能为空");
    auto& list = items->get_array();
    // The message spells out the limit, so it has to change along with kMaxBatchItems.
    if (list.size() > kMaxBatchItems) refuse_field("items", "一次最多提交 100 个任务");
    std::vector<Prepared> prepared;
    bool drop = false;
    for (auto& it : list) {
        if (!it.is_object()) refuse_field("items", "items 的每一项必须是对象");
        std::string type = jstr(it, "taskType", "drawing");
        // The endpoint decides how prepare treats the item. A type not listed below goes through
        // the drawing endpoint.
        std::string endpoint = "/tasks/drawing";
        if (type == "image_to_video") endpoint = "/tasks/submit/image-to-video";
        else if (type == "tts_speech" || type == "music_generation") endpoint = "/tasks/submit/tts-speech";
        else if (type == "image_analysis") endpoint = "/prompts/image-analysis";
        // A copy, because the default type is added to it and the request body should stay as it
        // was sent.
        json::object item = it.get_object();
        if (!jfind(item, "taskType")) item["taskType"] = type;
        prepared.push_back(prepare(app, endpoint, item));
        // drop is shared by all items, since a batch has one answer to lose.
        apply_control_faults(app, prepared.back(), drop);
    }
    std::string name = trim(jstr(body, "batch_name"));
    std::string batch_id;
    json::array ids;
    std::int64_t total = 0;
    // Filled in the order of prepared, so the same index finds the matching reference and faults
    // after the commit.
    std::vector<std::pair<std::int64_t, int>> scheduled;
    json::object answer;
    {
        // An exception before the commit undoes the batch, its tasks and the counter step
        // together, so no batch is left with only some of its tasks.
        Tx tx(*app.db);
        // next holds the number last given out: the first batch inserts 1, the second raises it to
        // 2. Reading it back in the same transaction keeps two batches from getting the same id.
        // The admin cleanup empties batches but leaves this counter, so numbering continues
        // afterwards.
        app.db->prepare("INSERT INTO id_counters (kind, next) VALUES ('batch', 1) ON CONFLICT(kind) DO UPDATE SET next = next + 1")
            .run();
        auto st = app.db->prepare("SELECT next FROM id_counters WHERE kind = 'batch'");
        st.step();
        batch_id = "batch-" + std::to_string(st.i64(0));
        // front is valid because an empty items list was refused above.
        if (name.empty()) name = prepared.front().type + "-" + std::to_string(now_ms());
        app.db->prepare("INSERT INTO batches (id, user_id, name, created_at) VALUES (?,?,?,?)")
            .args(batch_id, q.user->id, name, now_ms())
            .run();
        for (auto& p : prepared) {
            // Worked out once and kept, so that the delay passed to insert_task is the one the
            // engine is given later.
            int delay = effective_delay(app, p);
            auto id = insert_task(app, *q.user, p, batch_id, delay, key);
            ids.push_back(id);
            total += p.cost;
            scheduled.emplace_back(id, delay);
        }
        answer = json::object{{"success", true}, {"batch_id", batch_id}, {"task_ids", ids}, {"points_consumed", total}};
        // Must stay before the commit, so that the key and the tasks become visible together or
        // not at all.
        if (!key.empty()) remember_answer(*app.db, q.user->id, key, answer);
        tx.commit();
    }
    // Runs after the commit, so the engine is never given a task whose row could still be rolled
    // back. The reference is written before its task is scheduled, since the run may begin right
    // away.
    for (std::size_t i = 0; i < scheduled.size(); ++i) {
        write_reference(app, scheduled[i].first, prepared[i].reference);
        app.engine->schedule_new(scheduled[i].first, scheduled[i].second, prepared[i].faults);
    }
    Response res = json_response(answer);
    res.drop = drop;
    return res;
}

static void register_tasks(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";
    auto& engine = *app.engine;

    for (const char* ep : {"/tasks/drawing", "/tasks/submit/inpaint", "/prompts/image-analysis", "/prompts/text-generation",
                           "/tasks/submit/image-to-video", "/tasks/submit/video-clone-analysis", "/tasks/submit/tts-speech",
                           "/tasks/submit/video-clone-storyboard", "/tasks/submit/video-clone-shot",
                           "/tasks/submit/remove-background", "/tasks/submit/background-replace", "/tasks/submit/outpaint"}) {
        // Each handler captures its own string. The captures by reference, app and engine, have to
        // outlive the registered routes.
        std::string endpoint = ep;
        r.add(V::post, b + endpoint, Access::User, [&app, &engine, endpoint](Request& q) {
            auto& body = q.json();
            if (!body.is_object()) refuse(400, "请求体必须是 JSON 对象");
            std::string key = idempotency_key_of(q);
            // A repeat is answered before planning, so it does not pass through the submit checks
            // a second time.
            if (!key.empty())
                if (auto prior = remembered_answer(*app.db, q.user->id, key)) return repeated_answer(app, q, *prior);
            // Planning happens while the request is still being handled, so whatever it throws
            // leaves the handler directly instead of going through reply.
            auto plan = engine.plan_submit(*q.user, endpoint, body.get_object(), key);
            Response res;
            res.later = std::make_shared<Later>();
            // This function runs after the handler has returned, so it must not touch q. The user
            // id, path and drop mark are taken by value now.
            res.later->start = [&app, &engine, plan, key, user_id = q.user->id, marked = asks_to_drop(app, q),
                                path = q.path](Reply reply) {
                // The deferred counterpart of once_per_key: the outcome arrives as an
                // exception_ptr, which a try around the call could not catch. Each path through
                // the callback replies exactly once.
                engine.submit_then(plan, [&app, key, user_id, marked, path, reply](std::exception_ptr error,
                                                                                 const Submitted& s) {
                    if (!error) return reply(submit_response(s));
                    try {
                        // Rethrown only to find out its type. Any other exception falls through
                        // the empty catch and is reported unchanged at the end.
                        std::rethrow_exception(error);
                    } catch (const KeyAlreadyAnswered&) {
                        // Another request with this key was committed first: its answer is this one's.
                        auto prior = remembered_answer(*app.db, user_id, key);
                        if (prior) return reply(repeated_answer(app, marked, *prior));
                        // Replaces the key conflict, so the client is told of the unreadable
                        // answer and not of the internal signal.
                        error = std::make_exception_ptr(
                            std::runtime_error("the answer of idempotency key " + key + " could not be read"));
                    } catch (...) {
                    }
                    reply(app.failure_response(error, http::verb::post, path));
                });
            };
            return res;
        });
    }

    r.add(V::post, b + "/tasks/submit/batch", Access::User, [&app](Request& q) {
        // The batch runs within the request, so the blocking form with an ordinary try and catch
        // is enough here.
        return once_per_key(app, q, [&](const std::string& key) { return submit_batch(app, q, key); });
    });

    r.add(V::post, b + "/tasks/batch-poll", Access::User, [&app](Request& q) {
        auto* ids = jfind(q.json(), "ids");
        std::vector<std::int64_t> wanted;
        // Whole numbers are accepted also when they arrive as doubles: 12.0 asks for task 12.
        // 12.5, strings and other values are ignored without an error, and a missing list counts
        // as empty.
        if (ids && ids->is_array())
            for (auto& v : ids->get_array())
                if (v.is_int64() || v.is_uint64()) wanted.push_back(v.to_number<std::int64_t>());
                else if (v.is_double() && v.get_double() == std::floor(v.get_double()))
                    wanted.push_back(static_cast<std::int64_t>(v.get_double()));
        // Bounds the number of placeholders in the query below. Repeated ids count towards the
        // limit here, although IN returns each row once.
        if (wanted.size() > kMaxPollIds) refuse_field("ids", "一次最多查询 500 个任务，请分批查询");
        json::array results;
        bool slow = false;
        if (!wanted.empty()) {
            // Three ids give "?,?,?", so the ids are bound as values and never pasted into the SQL
            // text.
            std::string in = "?";
            for (std::size_t i = 1; i < wanted.size(); ++i) in += ",?";
            std::vector<DbValue> args;
            for (auto id : wanted) args.emplace_back(id);
            std::string where = "WHERE t.id IN (" + in + ")";
            // Ids of other users' tasks are left out of the results rather than refused, just like
            // ids that do not exist.
            if (!q.user->is_admin) {
                where += " AND t.user_id = ?";
                args.emplace_back(q.user->id);
            }
            for (auto& row : rows_where(app, where, args, "ORDER BY t.id")) {
                // Tested before the gone check, so a hidden task can still slow the answer down.
                if (has_fault(row, "slow-poll")) slow = true;
                if (gone(app, row)) continue;
                results.push_back(poll_of(row));
            }
        }
        json::object out{{"success", true}, {"results", results}};
        {
            // The figures are those of the polling user, also when an administrator polls other
            // people's tasks, and they are sent even if no id was given.
            auto lock = app.db->lock();
            put_account_figures(out, load_pots(*app.db, q.user->id));
        }
        Response res = json_response(out);
        std::lock_guard g(app.faults.mutex);
        if (slow) res.delay_ms = kSlowPollMs;
        // This delay replaces the one for slow polls instead of adding to it. take is reached only
        // when a delay is set, so the counter is not used up for nothing.
        if (app.faults.batch_poll_delay_ms > 0 && app.faults.take(app.faults.batch_poll_delay_count))
            res.delay_ms = app.faults.batch_poll_delay_ms;
        return res;
    });

    r.add(V::post, b + "/tasks/{id}/poll", Access::User, [&app](Request& q) {
        auto id = q.param_id("id");
        // Has to come before poll_json, which gets just the id and so cannot know who is asking.
        app.engine->check_access(*q.user, id);
        return json_response(app.engine->poll_json(id));
    });

    r.add(V::get, b + "/tasks/{id}", Access::User, [&app](Request& q) {
        auto id = q.param_id("id");
        // As with the single poll, the access check comes first because task_json is not told the
        // user.
        app.engine->check_access(*q.user, id);
        return json_response(json::object{{"success", true}, {"task", app.engine->task_json(id)}});
    });

    r.add(V::get, b + "/tasks/list", Access::User, [&app](Request& q) {
        // The upper bounds also keep the offset within int: at most 99,999 * 200 = 19,999,800.
        int page = page_arg(q, "page", 1, 100000);
        int size = page_arg(q, "page_size", 50, 200);
        std::string where = "WHERE t.user_id = ?";
        std::vector<DbValue> args{q.user->id};
        if (auto s = q.query("status_filter"); s && !s->empty()) {
            where += " AND t.status = ?";
            // The filter accepts the client's words too: "processing" is looked up as "running".
            args.emplace_back(status_word(*s));
        }
        if (auto s = q.query("task_type"); s && !s->empty()) {
            where += " AND t.task_type = ?";
            args.emplace_back(*s);
        }
        // Kept before the paging values are added, because the count at the end uses the condition
        // alone.
        auto all = args;
        args.emplace_back(static_cast<std::int64_t>(size));
        // Page 3 with 50 per page skips 100 rows.
        args.emplace_back(static_cast<std::int64_t>((page - 1) * size));
        auto rows = rows_where(app, where, args, "ORDER BY t.id DESC LIMIT ? OFFSET ?");
        // Tasks of the given idempotency keys come along wherever they are in the list, so a
        // client can find a submit whose answer it lost.
        if (auto keys = q.query("idempotency_keys"); keys && !keys->empty()) {
            std::vector<DbValue> kargs{q.user->id};
            std::string in;
            std::size_t start = 0;
            // kargs already holds the user id, so the loop stops after 100 keys. "a, b,,c" gives
            // a, b and c; after a trailing comma start equals the length, which substr still
            // accepts as an empty piece.
            while (start <= keys->size() && kargs.size() <= 100) {
                auto end = keys->find(',', start);
                auto k = trim(keys->substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (!k.empty()) {
                    in += in.empty() ? "?" : ",?";
                    kargs.emplace_back(k);
                }
                if (end == std::string::npos) break;
                start = end + 1;
            }
            if (!in.empty()) {
                // Tasks already on the page are skipped, so none appears twice. The answer can
                // therefore hold more than page_size tasks.
                std::set<std::int64_t> have;
                for (auto& r : rows) have.insert(r.id);
                for (auto& r : rows_where(app, "WHERE t.user_id = ? AND t.idem_key IN (" + in + ")", kargs, "ORDER BY t.id DESC"))
                    if (!have.count(r.id)) rows.push_back(r);
                // The added rows were appended at the end, so the newest-first order has to be
                // restored.
                std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id > b.id; });
            }
        }
        json::array tasks;
        // Hidden tasks are removed after the query, so a page can be shorter than asked for while
        // total still includes them.
        for (auto& row : rows)
            if (!gone(app, row)) tasks.push_back(ai_task(app, row));
        auto total = count_where(app, where, all);
        return json_response(json::object{{"success", true}, {"tasks", tasks}, {"data", tasks}, {"total", total},
                                          {"page", page}, {"page_size", size}});
    });

    r.add(V::get, b + "/tasks/admin/recent", Access::Admin, [&app](Request& q) {
        int limit = page_arg(q, "limit", 20, 500);
        json::array tasks;
        // The empty condition leaves the limit as the only value to bind.
        for (auto& row : rows_where(app, "", {static_cast<std::int64_t>(limit)}, "ORDER BY t.id DESC LIMIT ?"))
            tasks.push_back(ai_task(app, row));
        return json_response(json::object{{"success", true}, {"tasks", tasks}});
    });

    r.add(V::get, b + "/tasks/records", Access::User, [&app](Request& q) {
        int page = page_arg(q, "page", 1, 100000);
        int size = page_arg(q, "page_size", 50, 200);
        // A condition that is always true lets every filter below simply append its "AND".
        std::string where = "WHERE 1 = 1";
        std::vector<DbValue> args;
        if (!q.user->is_admin) {
            // Ordinary users see their own records, whatever user_id says.
            where += " AND t.user_id = ?";
            args.emplace_back(q.user->id);
        } else if (auto u = q.query("user_id"); u && !u->empty() && u->find_first_not_of("0123456789") == std::string::npos) {
            where += " AND t.user_id = ?";
            args.emplace_back(static_cast<std::int64_t>(std::stoll(*u)));
        }
        if (auto s = q.query("status_filter"); s && !s->empty()) {
            auto w = status_word(*s);
            // Here "running" means everything unfinished and includes queued tasks, unlike the
            // filter of the task list.
            if (w == "running") where += " AND t.status IN ('running', 'queued')";
            else {
                where += " AND t.status = ?";
                args.emplace_back(w);
            }
        }
        // The value matches a whole type or the beginning of one, so "video" also finds types such
        // as "video_clone".
        if (auto s = q.query("task_name"); s && !s->empty()) {
            where += " AND (t.task_type = ? OR t.task_type LIKE ?)";
            args.emplace_back(*s);
            args.emplace_back(*s + "%");
        }
        // Copied for the count before the limit and offset join the arguments.
        auto all = args;
        args.emplace_back(static_cast<std::int64_t>(size));
        args.emplace_back(static_cast<std::int64_t>((page - 1) * size));
        json::array records;
        for (auto& row : rows_where(app, where, args, "ORDER BY t.id DESC LIMIT ? OFFSET ?"))
            records.push_back(task_record(app, row));
        auto total = count_where(app, where, all);
        return json_response(json::object{{"success", true}, {"records", records}, {"groups", json::array()},
                                          {"total", total}, {"page", page}, {"pageSize", size}, {"page_size", size}});
    });

    r.add(V::get, b + "/tasks/batch/list", Access::User, [&app](Request& q) {
        int page = page_arg(q, "page", 1, 100000);
        int size = page_arg(q, "page_size", 20, 200);
        // The ids are read out first and the lock released; batch_summary then takes it for each
        // batch. Batches created in the same millisecond are ordered by rowid, so they keep their
        // places between pages.
        std::vector<std::string> ids;
        {
            auto lock = app.db->lock();
            auto st = app.db->prepare("SELECT id FROM batches WHERE user_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?");
            st.args(q.user->id, size, (page - 1) * size);
            while (st.step()) ids.push_back(st.text(0));
        }
        json::array batches;
        for (auto& id : ids) batches.push_back(batch_summary(app, id, q.user->id, q.user->is_admin));
        return json_response(json::object{{"success", true}, {"batches", batches}});
    });

    r.add(V::get, b + "/tasks/batch/{batchId}/status", Access::User, [&app](Request& q) {
        auto s = batch_summary(app, q.param("batchId"), q.user->id, q.user->is_admin);
        s["success"] = true;
        return json_response(s);
    });

    r.add(V::get, b + "/tasks/batch/{batchId}/tasks", Access::User, [&app](Request& q) {
        // Called only for its 404: the query below selects by batch id alone and would show
        // anybody's tasks.
        batch_summary(app, q.param("batchId"), q.user->id, q.user->is_admin);
        json::array tasks;
        for (auto& row : rows_where(app, "WHERE t.batch_id = ?", {q.param("batchId")}, "ORDER BY t.id")) {
            auto t = ai_task(app, row);
            // Copied first because adding "resultUrl" can move the object's elements, which would
            // leave a reference to "result" dangling.
            json::value first = t["result"];
            t["resultUrl"] = std::move(first);
            tasks.push_back(t);
        }
        return json_response(json::object{{"success", true}, {"tasks", tasks}});
    });

    r.add(V::post, b + "/tasks/{id}/cancel", Access::User, [&app](Request& q) {
        app.engine->cancel(*q.user, q.param_id("id"));
        return ok_response("任务已取消");
    });

    r.add(V::post, b + "/tasks/{id}/retry", Access::User, [&app](Request& q) {
        auto id = q.param_id("id");
        // The task is retried under its existing id, which is why the answer returns the id from
        // the path.
        app.engine->retry(*q.user, id);
        return json_response(json::object{{"success", true}, {"message", "任务已重新提交"}, {"task_id", id}});
    });

    r.add(V::post, b + "/tasks/cancel-pending", Access::User, [&app](Request& q) {
        // The ids are collected before the first cancel, so no query is still stepping through
        // tasks while their status changes.
        std::vector<std::int64_t> ids;
        {
            auto lock = app.db->lock();
            auto st = app.db->prepare("SELECT id FROM tasks WHERE user_id = ? AND status IN ('queued', 'running')");
            st.args(q.user->id);
            while (st.step()) ids.push_back(st.i64(0));
        }
        for (auto id : ids) app.engine->cancel(*q.user, id);
        return json_response(json::object{{"success", true}, {"message", "已取消 " + std::to_string(ids.size()) + " 个任务"},
                                          {"cancelled", ids.size()}});
    });

    r.add(V::post, b + "/tasks/admin/cleanup-all", Access::Admin, [&app](Request&) {
        std::int64_t n = 0;
        {
            // Counting and deleting share one transaction, so the reported number is that of the
            // rows deleted, and a failure leaves all three tables as they were.
            Tx tx(*app.db);
            auto st = app.db->prepare("SELECT COUNT(*) FROM tasks");
            st.step();
            n = st.i64(0);
            // Only ledger entries that belong to a task go; those without a task id stay.
            app.db->prepare("DELETE FROM ledger WHERE task_id IS NOT NULL").run();
            app.db->prepare("DELETE FROM tasks").run();
            app.db->prepare("DELETE FROM batches").run();
            tx.commit();
        }
        std::error_code ec;
        // Done after the commit, because removed files cannot be rolled back. An error lands in ec
        // and does not turn the finished cleanup into a failure.
        fs::remove_all(app.cfg.data_dir / "inputs", ec);
        return json_response(json::object{{"success", true}, {"message", "已清理 " + std::to_string(n) + " 个任务"},
                                          {"deleted", n}});
    });
}

// Hands register_tasks over during static initialisation, in the same way as the system status
// routes.
static const RouteGroup routes("tasks", register_tasks);

}  // namespace cloud
