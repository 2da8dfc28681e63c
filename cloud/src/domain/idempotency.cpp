/*
 * Checks a submit's key, looks up the answer stored for that user and key, and stores a new one.
 * The lookup spares a repeat its work, but the table's conflict rule decides when two requests
 * race. Keys are separate for each user.
 */
#include "domain/idempotency.hpp"

#include "service/util.hpp"
#include "store/db.hpp"

namespace cloud {

namespace {
constexpr std::size_t kMaxKeyLength = 128;
}

std::string idempotency_key_of(const Request& req) {
    std::string key = trim(req.idempotency_key);
    if (key.size() > kMaxKeyLength) refuse(422, "Idempotency-Key 过长（最多 128 个字符）");
    // Spaces inside the key, control characters and non-ASCII bytes are refused; outer spaces were
    // trimmed before.
    for (unsigned char c : key)
        if (c < 0x21 || c > 0x7e) refuse(422, "Idempotency-Key 只能包含可见的 ASCII 字符");
    return key;
}

std::optional<json::object> remembered_answer(Db& db, std::int64_t user_id, const std::string& key) {
    // Committed answers only, read without waiting for a commit under way.
    auto lock = db.read_lock();
    auto st = db.read_prepare("SELECT answer FROM idempotent_answers WHERE user_id = ? AND key = ?");
    st.args(user_id, key);
    if (!st.step()) return std::nullopt;
    boost::system::error_code ec;
    auto v = json::parse(st.text(0), ec);
    // A stored text that is not a JSON object counts as no answer.
    if (ec || !v.is_object()) return std::nullopt;
    return v.get_object();
}

void remember_answer(Db& db, std::int64_t user_id, const std::string& key, const json::object& answer) {
    auto lock = db.lock();
    db.prepare("INSERT INTO idempotent_answers (user_id, key, answer, created_at) VALUES (?,?,?,?) "
               "ON CONFLICT (user_id, key) DO NOTHING")
        .args(user_id, key, json::serialize(answer), now_ms())
        .run();
    // No changed row means the key was already there; the first answer stays.
    if (db.changes() == 0) throw KeyAlreadyAnswered();
}

}  // namespace cloud
