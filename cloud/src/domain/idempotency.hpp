#pragma once
// Idempotent submits: a request carrying an Idempotency-Key that was already answered gets the
// first answer again (the same task, charged once), whatever reached the client the first time.
#include <mutex>
#include <optional>
#include <string>

#include "http/api.hpp"

namespace cloud {

class Db;

// The request's key ("" when it carries none); a key that is too long or not printable is refused.
std::string idempotency_key_of(const Request& req);

// Held from the lookup of a key to the remembering of its answer, so that two requests with
// one key never both create a task.
std::mutex& idempotency_mutex();

std::optional<json::object> remembered_answer(Db& db, std::int64_t user_id, const std::string& key);
void remember_answer(Db& db, std::int64_t user_id, const std::string& key, const json::object& answer);

}  // namespace cloud
