#pragma once
// Account rules: passwords, sessions, the sign-in lock, the slider puzzle, contact checks and the
// account's public views. The routes that use them live in endpoints/accounts.cpp.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "http/api.hpp"
#include "store/db.hpp"
#include "service/util.hpp"

namespace cloud {

class App;
struct User;

inline constexpr std::int64_t kSessionMs = 7LL * 24 * 3600 * 1000;
inline constexpr std::int64_t kResetMs = 30LL * 60 * 1000;
inline constexpr std::int64_t kSignupPoints = 1000;
inline constexpr std::int64_t kSignInLockMs = 5LL * 60 * 1000;

std::string hash_password(std::string_view password);
bool verify_password(const std::string& hash, std::string_view password);
// A hash to verify against when the account does not exist, so both cases cost the same time.
const std::string& dummy_password_hash();
// The password rule of registration, change and reset; answers the refusal text or nullopt.
std::optional<std::string> password_problem(std::string_view password);
// Issues a new session token for the user; the store keeps only its hash.
std::string issue_token(App& app, std::int64_t user_id);
// Callers hold the store lock or a transaction.
void revoke_sessions(Db& db, std::int64_t user_id);
// The account a live, unused reset token belongs to.
std::optional<std::int64_t> reset_token_user(Db& db, const std::string& token);

// Counts a sign-in try for the name before its password is checked, in one step with the lock
// check, so tries sent at once cannot all pass a check made before any of them was counted.
// Throws the 429 while the name is locked; answers true when this try locks it if it fails.
bool count_sign_in_try(Db& db, const std::string& name_key);
// The 429 of a locked name, with its Retry-After.
[[noreturn]] void refuse_sign_in_locked(std::int64_t ms_left);

struct Captcha {
    int x = 0;
    std::int64_t expires = 0;
    int attempts = 0;
    bool verified = false;
};

class CaptchaStore {
public:
    std::string create(int x, bool verified);
    // Answers an empty text on success, else the refusal.
    std::string verify(const std::string& key, int x);
    // Takes a solved key: the one caller that gets it, whatever others ask at the same time.
    std::optional<Captcha> take_verified(const std::string& key);
    // Gives a taken key back (its registration failed), with the expiry it had.
    void give_back(const std::string& key, const Captcha& c);
    std::optional<int> peek(const std::string& key);

private:
    std::mutex m_;
    std::map<std::string, Captcha> items_;
};

CaptchaStore& captchas();
// For the test-control layer: the true x of a puzzle.
std::optional<int> captcha_solution(const std::string& key);

bool valid_email(const std::string& e);
bool valid_phone(const std::string& p);
std::size_t utf8_length(std::string_view s);
// Whether another account than except_user holds the value; column is "email" or "phone".
bool contact_taken(Db& db, const char* column, const std::string& value, std::int64_t except_user);

json::object user_json(Db& db, std::int64_t id);
json::object profile_json(Db& db, std::int64_t id);

}  // namespace cloud
