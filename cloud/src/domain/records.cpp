// Generic configuration records: store, cache, secrets, and the model and task-type views.
#include "domain/resources.hpp"
#include "domain/resources_internal.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "service/app.hpp"
#include "domain/model_sizes.hpp"
#include "domain/points.hpp"
#include "service/route_groups.hpp"

namespace cloud {

// Stores configuration records as JSON rows identified by kind and id, and serves reads from one
// parsed list per kind held in the store's cache. A write runs the kind's normalise function,
// moves secret fields into a separately sealed column, checks uniqueness, and drops the cached
// lists before it commits. The model, task-type and billing lookups at the end scan those shared
// lists, which are const and may be in use by several requests at once, so a caller who wants to
// alter a record works on a copy.
static std::string cache_key(const std::string& kind) { return "resources:" + kind; }

// Every submit reads models, task types and billing rules; they are parsed once per change, not
// per request. The caller holds the store lock.
static std::shared_ptr<const Records> records_of(Db& db, const std::string& kind) {
    auto key = cache_key(kind);
    // Looked up again although shared_records has just missed: while this thread waited for the
    // lock, another may have built the list.
    if (auto hit = db.cached(key)) return std::static_pointer_cast<const Records>(hit);
    auto st = db.prepare("SELECT id, data FROM resources WHERE kind = ? ORDER BY id");
    st.args(kind);
    auto out = std::make_shared<Records>();
    while (st.step()) out->emplace_back(st.i64(0), parse_object(st.text(1)));
    db.keep(key, out);
    return out;
}

// A cached copy is taken without the store lock, which a commit holds; only a miss reads the
// rows under it. Any copy is made outside it, so concurrent requests do not queue behind one
// another's copies.
std::shared_ptr<const Records> shared_records(Db& db, const std::string& kind) {
    // The cast relies on records_of storing a Records list under this key. The returned pointer
    // keeps the list alive even if a write drops it from the cache meanwhile.
    if (auto hit = db.cached(cache_key(kind))) return std::static_pointer_cast<const Records>(hit);
    auto lock = db.lock();
    return records_of(db, kind);
}

// Copies the whole list, so the caller may sort or edit it. Loops that only read are cheaper on
// shared_records.
std::vector<std::pair<std::int64_t, json::object>> list_records(Db& db, const std::string& kind) {
    return *shared_records(db, kind);
}

// Scans the list and copies just the matching record, so changes to the result do not reach the
// cache.
std::optional<json::object> get_record(Db& db, const std::string& kind, std::int64_t id) {
    auto records = shared_records(db, kind);
    for (auto& [rid, r] : *records)
        if (rid == id) return r;
    return std::nullopt;
}

// Gives nullopt for a missing record, for one without secrets and for a sealed text that cannot be
// opened; callers cannot tell these apart.
std::optional<json::object> record_secrets(App& app, const std::string& kind, std::int64_t id) {
    std::string sealed;
    {
        // The lock covers only the read of the sealed text and is released before unsealing.
        auto lock = app.db->lock();
        auto st = app.db->prepare("SELECT secret FROM resources WHERE kind = ? AND id = ?");
        st.args(kind, id);
        if (!st.step() || st.is_null(0)) return std::nullopt;
        sealed = st.text(0);
    }
    auto plain = app.unseal(sealed);
    if (!plain) return std::nullopt;
    return parse_object(*plain);
}

// Moves secret fields out of the record into the sealed column's object.
static void split_secrets(const ResourceKind& kind, json::object& record, json::object& secrets) {
    for (auto& f : kind.secret_fields) {
        auto it = record.find(f);
        if (it == record.end()) continue;
        // Copied before the erase, which destroys the value the iterator points to. The field
        // leaves the record in every case, so even an ignored secret never lands in the plain data
        // column.
        json::value v = it->value();
        record.erase(it);
        if (v.is_string() && placeholder_secret(std::string(v.get_string()))) continue;  // masked echo: keep the stored one
        // A null is dropped like a masked echo, so sending null does not clear a stored secret.
        if (v.is_null()) continue;
        secrets[f] = v;
    }
}

static void check_unique(Db& db, const ResourceKind& kind, const json::object& record, std::int64_t self) {
    // Kinds with an empty unique_field allow duplicates, as does a record that lacks the field.
    if (kind.unique_field.empty()) return;
    auto* v = jfind(record, kind.unique_field);
    if (!v) return;
    // Values are compared as text. On an update self is the record's own id, so that saving it
    // unchanged does not collide with itself.
    std::string want = as_text(*v);
    for (auto& [id, r] : list_records(db, kind.name))
        if (id != self && jstr(r, kind.unique_field) == want) refuse(400, kind.unique_field + " 已存在: " + want);
}

// Validates a record as a create would, so stamps added afterwards survive normalisation.
void kind_check_create(const ResourceKind& kind, json::object& record) {
    // The id lives in its own column, and views add it back from there; one sent in the body is
    // ignored.
    record.erase("id");
    kind.normalise(record, true);
}

// Pass normalised as true when kind_check_create has run already and stamps were added since.
// Normalising again would erase isSystem and ownerId for the kinds that strip them.
std::int64_t create_record(App& app, const ResourceKind& kind, json::object record, std::optional<std::int64_t> id,
                           bool normalised) {
    if (!normalised) kind_check_create(kind, record);
    json::object secrets;
    // Has to come before the record is serialised, since the data column is stored unsealed.
    split_secrets(kind, record, secrets);
    auto now = now_ms();
    // A createdAt that came with the record is kept.
    if (!jfind(record, "createdAt")) record["createdAt"] = iso_time(now);
    Tx tx(*app.db);
    check_unique(*app.db, kind, record, 0);
    std::int64_t new_id = 0;
    if (id) {
        new_id = *id;
    } else {
        // Numbering starts at the kind's first_id and never falls below it. With a first_id of
        // 2000, an empty table or a highest id of 7 both give 2000, and a highest id of 2004 gives
        // 2005.
        auto st = app.db->prepare("SELECT COALESCE(MAX(id) + 1, ?) FROM resources WHERE kind = ?");
        st.args(kind.first_id, kind.name);
        st.step();
        new_id = std::max(kind.first_id, st.i64(0));
    }
    std::optional<std::string> sealed;
    // Without secrets the column stays NULL, which record_secrets reports as nullopt.
    if (!secrets.empty()) sealed = app.seal(json::serialize(secrets));
    app.db->prepare("INSERT INTO resources (kind, id, data, secret, created_at, updated_at) VALUES (?,?,?,?,?,?)")
        .args(kind.name, new_id, json::serialize(record), sealed, now, now)
        .run();
    // Dropped before the commit: a reader that misses now has to go through the store lock,
    // whereas dropping it afterwards would leave a moment in which the old list is still served.
    app.db->forget_all();
    tx.commit();
    return new_id;
}

// Merges at the top level only: a key in the patch replaces the stored value whole, so a patch of
// request_mapping must carry the complete mapping. Keys left out keep their stored values.
json::object update_record(App& app, const ResourceKind& kind, std::int64_t id, json::object patch) {
    patch.erase("id");
    // With false no defaults are filled in; otherwise a patch of one field would reset the absent
    // ones to their defaults.
    kind.normalise(patch, false);
    json::object new_secrets;
    split_secrets(kind, patch, new_secrets);
    Tx tx(*app.db);
    // Read inside the transaction, so that the merge starts from the state the update below
    // replaces.
    auto current = get_record(*app.db, kind.name, id);
    if (!current) refuse(404, "记录不存在");
    // Sending a fixed field back with its present value is accepted, which lets a form return the
    // whole record.
    for (auto& f : kind.fixed_fields)
        if (auto* v = jfind(patch, f); v && as_text(*v) != jstr(*current, f)) refuse_field(f, f + " 创建后不可修改");
    for (auto& [k, v] : patch) (*current)[k] = v;
    // Checks the merged record rather than the patch, against the other records of the kind.
    check_unique(*app.db, kind, *current, id);
    current->erase("updatedAt");
    (*current)["updatedAt"] = iso_time(now_ms());
    if (!new_secrets.empty()) {
        // New secrets are laid over the stored ones, so replacing a model's api_key keeps its
        // api_headers. If nothing is stored or it cannot be opened, the new ones stand alone.
        json::object merged = record_secrets(app, kind.name, id).value_or(json::object());
        for (auto& [k, v] : new_secrets) merged[k] = v;
        app.db->prepare("UPDATE resources SET secret = ? WHERE kind = ? AND id = ?")
            .args(app.seal(json::serialize(merged)), kind.name, id)
            .run();
    }
    app.db->prepare("UPDATE resources SET data = ?, updated_at = ? WHERE kind = ? AND id = ?")
        .args(json::serialize(*current), now_ms(), kind.name, id)
        .run();
    app.db->forget_all();
    tx.commit();
    return *current;
}

// The count of changed rows is read under the same lock as the delete, so it belongs to this
// statement. False means there was no such record.
bool delete_record(Db& db, const std::string& kind, std::int64_t id) {
    auto lock = db.lock();
    db.prepare("DELETE FROM resources WHERE kind = ? AND id = ?").args(kind, id).run();
    db.forget_all();
    return db.changes() > 0;
}

// Needs a logged-in user on the request unless the record is a system one, as the user is
// dereferenced after that test.
bool own_or_system(const Request& req, const json::object& record) {
    return jbool(record, "isSystem") || req.user->is_admin || jint(record, "ownerId") == req.user->id;
}

// Edits a stored record through a callback: load, guard, change, save, answer. The guard sees the
// stored record before the callback touches it, so the change cannot influence the permission
// check.
Response change_record(App& app, const ResourceKind& kind, Request& req, const std::function<void(json::object&)>& change) {
    auto id = req.param_id("id");
    auto rec = get_record(*app.db, kind.name, id);
    if (!rec) refuse(404, "记录不存在");
    kind.write_guard(req, *rec);
    json::object patch = *rec;
    change(patch);
    // The full copy goes in as the patch. Kinds whose normalise strips isSystem and ownerId lose
    // them from the patch only, and the merge keeps the stored ones.
    update_record(app, kind, id, patch);
    // Fetched anew to show the record as normalised and merged, not as the callback left it.
    json::object view = *get_record(*app.db, kind.name, id);
    view["id"] = id;
    return json_response(json::object{{"success", true}, {kind.item_key, view}});
}

// Builds the view from a fixed list of fields, so a newly stored field stays invisible until it is
// named here. The renamed fields are given in both spellings, with null where the record has no
// value.
json::object model_public_view(const json::object& m, std::int64_t id) {
    auto get = [&](const char* k, json::value fallback) {
        auto* v = jfind(m, k);
        return v ? *v : fallback;
    };
    json::object v;
    v["id"] = id;
    for (auto [snake, camel] : std::initializer_list<std::pair<const char*, const char*>>{
             {"model_name", "modelName"}, {"display_name", "displayName"}, {"brand_alias", "brandAlias"},
             {"model_type", "modelType"}, {"icon_type", "iconType"}, {"is_default", "isDefault"},
             {"is_active", "isActive"}, {"sort_order", "sortOrder"}, {"billing_mode", "billingMode"},
             {"base_cost", "baseCost"}, {"per_k_cost", "perKCost"}, {"param_definitions", "paramDefinitions"},
             {"request_mapping", "requestMapping"}, {"response_mapping", "responseMapping"},
             {"result_query_config", "resultQueryConfig"}, {"direct_download", "directDownload"},
             {"is_verified", "isVerified"}, {"visibility_mode", "visibilityMode"}}) {
        json::value x = get(snake, nullptr);
        v[snake] = x;
        v[camel] = x;
    }
    for (const char* k : {"alias", "provider", "extra_params", "api_endpoint", "base_url", "premium_multiplier"})
        v[k] = get(k, nullptr);
    v["capabilities"] = get("capabilities", json::array());
    // Unlike the top-level keys, the nested billing object fills gaps with the defaults
    // normalise_model uses on creation: param, 10, 5 and 1.
    v["billing"] = json::object{{"mode", get("billing_mode", "param")},
                                {"base_cost", get("base_cost", 10)},
                                {"per_k_cost", get("per_k_cost", 5)},
                                {"premium_multiplier", get("premium_multiplier", 1)}};
    return v;
}

// A missing visibility_mode counts as public and a missing is_active as true; the other modes,
// "verified" included, hide the model.
bool visible_to_users(const json::object& m) {
    auto vis = jstr(m, "visibility_mode");
    return jbool(m, "is_active", true) && (vis.empty() || vis == "public");
}

std::vector<std::pair<std::int64_t, json::object>> sorted_models(App& app) {
    auto all = list_records(*app.db, "models");
    // The list arrives in id order and the sort is stable, so models with equal sort_order stay in
    // id order. A missing sort_order counts as 99, the same as the creation default.
    std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) {
        return jint(a.second, "sort_order", 99) < jint(b.second, "sort_order", 99);
    });
    return all;
}

std::vector<json::object> active_models(App& app) {
    std::vector<json::object> out;
    for (auto& [id, m] : sorted_models(app))
        if (visible_to_users(m)) out.push_back(model_public_view(m, id));
    return out;
}

std::vector<json::object> all_task_types(App& app) {
    std::vector<json::object> out;
    for (auto& [id, r] : list_records(*app.db, "task_types")) out.push_back(present_task_type(app, r, id, false));
    return out;
}

// If several records share the task_id, the one with the lowest id answers. Only the match is
// turned into a view.
std::optional<json::object> find_task_type(App& app, const std::string& task_id) {
    auto records = shared_records(*app.db, "task_types");
    for (auto& [id, r] : *records)
        if (jstr(r, "task_id") == task_id) return present_task_type(app, r, id, false);
    return std::nullopt;
}

// The same match as find_task_type, without building the view.
bool task_type_known(App& app, const std::string& task_id) {
    auto records = shared_records(*app.db, "task_types");
    for (auto& [id, r] : *records)
        if (jstr(r, "task_id") == task_id) return true;
    return false;
}

// A model that says nothing about direct_download is treated as allowing it.
static ModelChoice model_choice(const json::object& m, std::int64_t id) {
    return ModelChoice{id, jstr(m, "model_name"), jbool(m, "direct_download", true)};
}

// Copies three values instead of the whole record, unlike find_model_by_id.
std::optional<ModelChoice> choose_model_by_id(App& app, std::int64_t id) {
    auto records = shared_records(*app.db, "models");
    for (auto& [rid, m] : *records)
        if (rid == id) return model_choice(m, id);
    return std::nullopt;
}

// The same match as find_model_by_name.
std::optional<ModelChoice> choose_model_by_name(App& app, const std::string& name) {
    if (name.empty()) return std::nullopt;
    auto records = shared_records(*app.db, "models");
    for (auto& [id, m] : *records) {
        // The first record in id order that matches by one of the four names or by its id wins. A
        // record with the alias "2003" and a lower id is therefore chosen ahead of record 2003
        // itself. The stored names are trimmed but the wanted name is not, so callers should pass
        // it trimmed.
        for (const char* k : {"model_name", "display_name", "alias", "brand_alias"})
            if (trim(jstr(m, k)) == name) return model_choice(m, id);
        if (std::to_string(id) == name) return model_choice(m, id);
    }
    return std::nullopt;
}

// Returns the stored record with its id added, not the public view, so fields the view omits are
// present. Sealed secrets are not among them.
std::optional<json::object> find_model_by_id(App& app, std::int64_t id) {
    auto r = get_record(*app.db, "models", id);
    if (!r) return std::nullopt;
    json::object v = *r;
    v["id"] = id;
    return v;
}

std::optional<json::object> find_model_by_name(App& app, const std::string& name) {
    // An empty name has to stop here, because a model without an alias reads as empty text and
    // would match it.
    if (name.empty()) return std::nullopt;
    auto records = shared_records(*app.db, "models");
    for (auto& [id, m] : *records) {
        for (const char* k : {"model_name", "display_name", "alias", "brand_alias"})
            if (trim(jstr(m, k)) == name) {
                json::object v = m;
                v["id"] = id;
                return v;
            }
        if (std::to_string(id) == name) {
            json::object v = m;
            v["id"] = id;
            return v;
        }
    }
    return std::nullopt;
}

// The rules live in the single record with id 1. If it or a usable number in it is missing, 5
// applies, the same default normalise_billing_rules sets on creation.
double llm_points_per_call(App& app) {
    auto records = shared_records(*app.db, "billing_rules");
    for (auto& [id, r] : *records)
        if (id == 1)
            if (auto n = jnum(r, "llm_points_per_call")) return *n;
    return 5;
}
}  // namespace cloud
