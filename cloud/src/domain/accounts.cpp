// Account rules: password hashing and its rule, sessions, the sign-in lock, the slider puzzle,
// contact checks and the account views.
#include "domain/accounts.hpp"

#include <sodium.h>

#include <map>
#include <regex>
#include <semaphore>

#include "service/app.hpp"

namespace cloud {

namespace {

constexpr int kMaxFailures = 5;
constexpr std::int64_t kFailureWindowMs = 15LL * 60 * 1000;
constexpr std::int64_t kCaptchaMs = 5LL * 60 * 1000;
// The slider may miss by this much on either side: with the true x at 120, answers from 114 to 126
// pass and 127 fails.
constexpr int kCaptchaTolerance = 6;

}  // namespace

// Expired puzzles are swept out on each create, so the map needs no timer. A puzzle created as
// verified can be taken at once, without a call to verify.
std::string CaptchaStore::create(int x, bool verified) {
    std::lock_guard g(m_);
    auto now = now_ms();
    for (auto it = items_.begin(); it != items_.end();)
        it = it->second.expires < now ? items_.erase(it) : std::next(it);
    std::string key = random_hex(16);
    items_[key] = Captcha{x, now + kCaptchaMs, 0, verified};
    return key;
}

std::string CaptchaStore::verify(const std::string& key, int x) {
    std::lock_guard g(m_);
    auto it = items_.find(key);
    if (it == items_.end() || it->second.expires < now_ms()) return "验证码已过期,请刷新后重试";
    auto& c = it->second;
    // A solved key answers success again, whatever x is sent, so a repeated request costs no
    // attempt.
    if (c.verified) return "";
    // The attempt is counted before the distance is compared. Five answers are compared; the sixth
    // removes the puzzle, and later calls with that key get the expired text.
    if (++c.attempts > 5) {
        items_.erase(it);
        return "验证次数过多,请换一张";
    }
    if (std::abs(c.x - x) > kCaptchaTolerance) return "滑块验证失败";
    c.verified = true;
    return "";
}

// The check and the erase share one lock, so two callers with the same key cannot both receive it.
// An unsolved or expired key stays in the map, the latter until the next create.
std::optional<Captcha> CaptchaStore::take_verified(const std::string& key) {
    std::lock_guard g(m_);
    auto it = items_.find(key);
    if (it == items_.end() || !it->second.verified || it->second.expires < now_ms()) return std::nullopt;
    Captcha c = it->second;
    items_.erase(it);
    return c;
}

// The copy still carries its verified flag and attempts, so the user need not solve the puzzle
// again unless its expiry has passed.
void CaptchaStore::give_back(const std::string& key, const Captcha& c) {
    std::lock_guard g(m_);
    items_[key] = c;
}

// Reads x without checking expiry, counting an attempt or removing the puzzle.
std::optional<int> CaptchaStore::peek(const std::string& key) {
    std::lock_guard g(m_);
    auto it = items_.find(key);
    if (it == items_.end()) return std::nullopt;
    return it->second.x;
}

CaptchaStore& captchas() {
    static CaptchaStore s;
    return s;
}

bool valid_email(const std::string& e) {
    static const std::regex re(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    return e.size() <= 254 && std::regex_match(e, re);
}

bool valid_phone(const std::string& p) {
    static const std::regex re(R"(^1[3-9][0-9]{9}$)");
    return std::regex_match(p, re);
}

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx). The bytes C3 A9 of "é" count
// as 1. The text is not checked for being valid UTF-8.
std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// An unknown id gives an empty object, which callers can tell from a real account.
json::object user_json(Db& db, std::int64_t id) {
    auto st = db.prepare(
        "SELECT id, username, nickname, email, phone, is_admin, avatar, created_at, last_login_at, status "
        "FROM users WHERE id = ?");
    st.args(id);
    if (!st.step()) return {};
    bool admin = st.i64(5) != 0;
    return json::object{
        {"id", st.i64(0)},
        {"username", st.text(1)},
        {"nickname", st.text(2)},
        {"email", st.text(3)},
        {"phone", st.text(4)},
        {"isAdmin", admin},
        {"is_admin", admin},
        {"role", admin ? "admin" : "user"},
        {"avatar", st.text(6)},
        {"createdAt", iso_time(st.i64(7))},
        {"lastLoginAt", st.is_null(8) ? json::value(nullptr) : json::value(iso_time(st.i64(8)))},
        {"status", st.text(9)},
    };
}

// Narrows user_json to the profile fields, leaving out role and status. For an unknown id each
// lookup on the empty object yields null, so the keys are present with null values.
json::object profile_json(Db& db, std::int64_t id) {
    auto u = user_json(db, id);
    return json::object{{"id", u["id"]},         {"phone", u["phone"]},         {"email", u["email"]},
                        {"nickname", u["nickname"]}, {"avatar", u["avatar"]},       {"createdAt", u["createdAt"]},
                        {"lastLoginAt", u["lastLoginAt"]}, {"username", u["username"]}};
}

bool contact_taken(Db& db, const char* column, const std::string& value, std::int64_t except_user) {
    // A column name cannot be a bound parameter, so it is joined into the text; the value itself
    // is bound. Leaving out except_user lets an account keep its own contact.
    std::string sql = std::string("SELECT id FROM users WHERE ") + column + " = ? AND id != ?";
    auto st = db.prepare(sql);  // column is one of two fixed names
    st.args(value, except_user);
    return st.step();
}

void revoke_sessions(Db& db, std::int64_t user_id) {
    db.prepare("DELETE FROM sessions WHERE user_id = ?").args(user_id).run();
}

// Looks the token up by its hash and only reads: marking it used is left to the caller. A token
// whose expiry equals the current time no longer counts.
std::optional<std::int64_t> reset_token_user(Db& db, const std::string& token) {
    if (token.empty()) return std::nullopt;
    auto st = db.prepare("SELECT user_id FROM reset_tokens WHERE token_hash = ? AND used = 0 AND expires_at > ?");
    st.args(sha256_hex(token), now_ms());
    if (!st.step()) return std::nullopt;
    return st.i64(0);
}


const std::string& dummy_password_hash() {
    // Hashed once, on the first call, then reused; that first call takes a hash slot like any
    // other.
    static const std::string h = hash_password("not-a-real-password-Aa1");
    return h;
}

void refuse_sign_in_locked(std::int64_t ms) {
    // Rounds up to whole seconds, so 1 ms becomes 1 and 1500 ms becomes 2, and a client that waits
    // as told does not come back early.
    auto secs = (ms + 999) / 1000;
    throw ApiError{429, json::object{{"detail", "登录失败次数过多,请 " + std::to_string(secs) + " 秒后重试"}},
                   {{"Retry-After", std::to_string(secs)}}};
}

// Reading the row, checking the lock and writing the new count form one transaction. A locked name
// leaves by the throw before anything is written, so tries during a lock do not extend it.
bool count_sign_in_try(Db& db, const std::string& key) {
    auto now = now_ms();
    Tx tx(db);
    auto st = db.prepare("SELECT count, first_at, locked_until FROM login_failures WHERE name = ?");
    st.args(key);
    int count = 1;
    std::int64_t first = now;
    if (st.step()) {
        if (st.i64(2) > now) refuse_sign_in_locked(st.i64(2) - now);
        // The count goes on only while no lock was set and the first try is under 15 minutes old.
        // Otherwise, also after a lock has run out, this try starts a new window at 1.
        if (st.i64(2) == 0 && now - st.i64(1) < kFailureWindowMs) {
            count = static_cast<int>(st.i64(0)) + 1;
            first = st.i64(1);
        }
    }
    // With four tries stored, this one makes five, and the lock is written before the password is
    // known. The true answer tells the caller so; this function does not clear the row after a
    // correct password.
    bool last_try = count >= kMaxFailures;
    db.prepare(
          "INSERT INTO login_failures (name, count, first_at, locked_until) VALUES (?,?,?,?) "
          "ON CONFLICT(name) DO UPDATE SET count = excluded.count, first_at = excluded.first_at, "
          "locked_until = excluded.locked_until")
        .args(key, count, first, last_try ? now + kSignInLockMs : 0)
        .run();
    tx.commit();
    return last_try;
}

// Each hash takes 64 MiB for a moment: a few at a time, so a burst of sign-ins cannot exhaust memory.
static std::counting_semaphore<64>& hash_slots() {
    // Two hashes run at once and further callers wait; the 64 in the type is just the upper bound
    // the semaphore must support.
    static std::counting_semaphore<64> slots(2);
    return slots;
}

// Ties the slot to a scope, so it is released on a throw as well as on a return.
struct HashSlot {
    HashSlot() { hash_slots().acquire(); }
    ~HashSlot() { hash_slots().release(); }
};

std::string hash_password(std::string_view password) {
    HashSlot slot;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing failed (out of memory)");
    // The buffer is a zero-terminated string holding the salt and cost settings too, so
    // verify_password needs nothing but this text.
    return out;
}

bool verify_password(const std::string& hash, std::string_view password) {
    // An account without a hash matches no password, and is refused before a slot is taken.
    if (hash.empty()) return false;
    HashSlot slot;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// Length counts code points, so 32 Chinese characters pass although they take 96 bytes. The first
// broken rule is the one reported.
std::optional<std::string> password_problem(std::string_view pw) {
    auto n = utf8_length(pw);
    if (n < 8) return "密码长度至少8位";
    if (n > 32) return "密码长度不能超过32位";
    bool up = false, low = false, digit = false;
    // Just ASCII letters and digits meet the three rules; an accented capital does not count as
    // upper case.
    for (unsigned char c : pw) {
        up |= c >= 'A' && c <= 'Z';
        low |= c >= 'a' && c <= 'z';
        digit |= c >= '0' && c <= '9';
    }
    if (!up) return "密码必须包含至少一个大写字母";
    if (!low) return "密码必须包含至少一个小写字母";
    if (!digit) return "密码必须包含至少一个数字";
    return std::nullopt;
}

// The plain token exists only in the return value and cannot be read back from the table. Each
// issue also clears expired sessions of all users.
std::string issue_token(App& app, std::int64_t user_id) {
    std::string token = random_hex(32);
    auto lock = app.db->lock();
    auto now = now_ms();
    app.db->prepare("DELETE FROM sessions WHERE expires_at < ?").args(now).run();
    app.db->prepare("INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES (?,?,?,?)")
        .args(sha256_hex(token), user_id, now, now + kSessionMs)
        .run();
    return token;
}

std::optional<int> captcha_solution(const std::string& key) { return captchas().peek(key); }

}  // namespace cloud
