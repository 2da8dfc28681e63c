#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace cloud {

class App;
struct User;

std::string hash_password(std::string_view password);
bool verify_password(const std::string& hash, std::string_view password);
// The password rule of registration, change and reset; answers the refusal text or nullopt.
std::optional<std::string> password_problem(std::string_view password);
// Issues a new session token for the user; the store keeps only its hash.
std::string issue_token(App& app, std::int64_t user_id);

}  // namespace cloud
