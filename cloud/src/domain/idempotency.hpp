#pragma once
// Idempotent submits: a request carrying an Idempotency-Key that was already answered gets the
// first answer again (the same task, charged once), whatever reached the client the first time.
#include <exception>
#include <optional>
#include <string>

#include "http/api.hpp"

namespace cloud {

class Db;

// The request's key ("" when it carries none); a key that is too long or not printable is refused.
std::string idempotency_key_of(const Request& req);

// Thrown by remember_answer when another request with the same key was answered first.
struct KeyAlreadyAnswered : std::exception {
    const char* what() const noexcept override { return "idempotency key already answered"; }
};

std::optional<json::object> remembered_answer(Db& db, std::int64_t user_id, const std::string& key);
// Records the answer inside the write that creates its task, so the task, its charge and the
// answer are committed together or not at all. A key already answered throws KeyAlreadyAnswered,
// which rolls that write back: two requests with one key never both keep a task, and requests
// with different keys never wait on each other.
void remember_answer(Db& db, std::int64_t user_id, const std::string& key, const json::object& answer);

}  // namespace cloud
