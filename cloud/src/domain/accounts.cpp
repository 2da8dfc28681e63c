// Sign-in, registration, captcha, password change and recovery, profile.
#include "domain/accounts.hpp"

#include <sodium.h>

#include <fstream>
#include <map>
#include <regex>
#include <semaphore>

#include "service/app.hpp"
#include "domain/points.hpp"
#include "results/render.hpp"
#include "service/route_groups.hpp"

namespace cloud {

namespace {

constexpr std::int64_t kSessionMs = 7LL * 24 * 3600 * 1000;
constexpr int kMaxFailures = 5;
constexpr std::int64_t kFailureWindowMs = 15LL * 60 * 1000;
constexpr std::int64_t kLockMs = 5LL * 60 * 1000;
constexpr std::int64_t kCaptchaMs = 5LL * 60 * 1000;
constexpr std::int64_t kResetMs = 30LL * 60 * 1000;
constexpr int kCaptchaTolerance = 6;
constexpr std::int64_t kSignupPoints = 1000;

// A hash to verify against when the account does not exist, so both cases cost the same time.
const std::string& dummy_hash() {
    static const std::string h = hash_password("not-a-real-password-Aa1");
    return h;
}

struct Captcha {
    int x = 0;
    std::int64_t expires = 0;
    int attempts = 0;
    bool verified = false;
};

class CaptchaStore {
public:
    std::string create(int x, bool verified) {
        std::lock_guard g(m_);
        auto now = now_ms();
        for (auto it = items_.begin(); it != items_.end();)
            it = it->second.expires < now ? items_.erase(it) : std::next(it);
        std::string key = random_hex(16);
        items_[key] = Captcha{x, now + kCaptchaMs, 0, verified};
        return key;
    }
    // Answers an empty text on success, else the refusal.
    std::string verify(const std::string& key, int x) {
        std::lock_guard g(m_);
        auto it = items_.find(key);
        if (it == items_.end() || it->second.expires < now_ms()) return "验证码已过期,请刷新后重试";
        auto& c = it->second;
        if (c.verified) return "";
        if (++c.attempts > 5) {
            items_.erase(it);
            return "验证次数过多,请换一张";
        }
        if (std::abs(c.x - x) > kCaptchaTolerance) return "滑块验证失败";
        c.verified = true;
        return "";
    }
    // Takes a solved key: the one caller that gets it, whatever others ask at the same time.
    std::optional<Captcha> take_verified(const std::string& key) {
        std::lock_guard g(m_);
        auto it = items_.find(key);
        if (it == items_.end() || !it->second.verified || it->second.expires < now_ms()) return std::nullopt;
        Captcha c = it->second;
        items_.erase(it);
        return c;
    }
    // Gives a taken key back (its registration failed), with the expiry it had.
    void give_back(const std::string& key, const Captcha& c) {
        std::lock_guard g(m_);
        items_[key] = c;
    }
    std::optional<int> peek(const std::string& key) {
        std::lock_guard g(m_);
        auto it = items_.find(key);
        if (it == items_.end()) return std::nullopt;
        return it->second.x;
    }

private:
    std::mutex m_;
    std::map<std::string, Captcha> items_;
};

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

std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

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

json::object profile_json(Db& db, std::int64_t id) {
    auto u = user_json(db, id);
    return json::object{{"id", u["id"]},         {"phone", u["phone"]},         {"email", u["email"]},
                        {"nickname", u["nickname"]}, {"avatar", u["avatar"]},       {"createdAt", u["createdAt"]},
                        {"lastLoginAt", u["lastLoginAt"]}, {"username", u["username"]}};
}

bool taken(Db& db, const char* column, const std::string& value, std::int64_t except_user) {
    std::string sql = std::string("SELECT id FROM users WHERE ") + column + " = ? AND id != ?";
    auto st = db.prepare(sql);  // column is one of two fixed names
    st.args(value, except_user);
    return st.step();
}

Response login(App& app, Request& req) {
    auto& body = req.json();
    std::string name = trim(jstr(body, "username"));
    std::string password = jstr(body, "password");
    if (name.empty() || password.empty()) refuse(400, "请输入手机号或邮箱和密码");
    std::string key = lower(name);
    auto& db = *app.db;
    auto now = now_ms();
    auto locked_out = [](std::int64_t ms) {
        auto secs = (ms + 999) / 1000;
        return ApiError{429, json::object{{"detail", "登录失败次数过多,请 " + std::to_string(secs) + " 秒后重试"}},
                        {{"Retry-After", std::to_string(secs)}}};
    };
    // Every try is counted before the password is checked, in one step with the lock check, so
    // tries sent at once cannot all pass a check made before any of them was counted. A success
    // clears the count again.
    bool last_try = false;
    {
        Tx tx(db);
        auto st = db.prepare("SELECT count, first_at, locked_until FROM login_failures WHERE name = ?");
        st.args(key);
        int count = 1;
        std::int64_t first = now;
        if (st.step()) {
            if (st.i64(2) > now) throw locked_out(st.i64(2) - now);
            if (st.i64(2) == 0 && now - st.i64(1) < kFailureWindowMs) {
                count = static_cast<int>(st.i64(0)) + 1;
                first = st.i64(1);
            }
        }
        last_try = count >= kMaxFailures;
        db.prepare(
              "INSERT INTO login_failures (name, count, first_at, locked_until) VALUES (?,?,?,?) "
              "ON CONFLICT(name) DO UPDATE SET count = excluded.count, first_at = excluded.first_at, "
              "locked_until = excluded.locked_until")
            .args(key, count, first, last_try ? now + kLockMs : 0)
            .run();
        tx.commit();
    }
    std::int64_t user_id = 0;
    std::string hash, status;
    {
        auto lock = db.lock();
        auto st = db.prepare(
            "SELECT id, password_hash, status FROM users WHERE username = ? COLLATE NOCASE OR email = ? COLLATE NOCASE "
            "OR phone = ? LIMIT 1");
        st.args(name, name, name);
        if (st.step()) {
            user_id = st.i64(0);
            hash = st.text(1);
            status = st.text(2);
        }
    }
    // The same work and the same answer whether or not the account exists.
    bool ok = verify_password(user_id ? hash : dummy_hash(), password) && user_id != 0;
    if (!ok) {
        if (last_try) throw locked_out(kLockMs);
        refuse(400, "账号或密码错误");
    }
    if (status != "active") refuse(403, "账号已被停用，请联系管理员");
    std::string token = issue_token(app, user_id);
    json::object out;
    {
        auto lock = db.lock();
        db.prepare("DELETE FROM login_failures WHERE name = ?").args(key).run();
        db.prepare("UPDATE users SET last_login_at = ? WHERE id = ?").args(now, user_id).run();
        Pots p = load_pots(db, user_id);
        out["access_token"] = token;
        out["token_type"] = "bearer";
        out["expires_in"] = kSessionMs / 1000;
        out["user"] = user_json(db, user_id);
        out["points"] = points_json(p);
        out["subscription"] = subscription_json(p);
    }
    return json_response(out);
}

Response register_user(App& app, Request& req) {
    auto& body = req.json();
    std::string password = jstr(body, "password");
    std::string nickname = trim(jstr(body, "nickname"));
    std::string email = trim(jstr(body, "email"));
    std::string phone = trim(jstr(body, "phone"));
    std::string captcha_key = jstr(body, "captcha_key");
    if (auto p = password_problem(password)) refuse(400, *p);
    if (email.empty() && phone.empty()) refuse(400, "邮箱或手机号至少填一个");
    if (!email.empty() && !valid_email(email)) refuse(400, "请输入有效的邮箱格式");
    if (!phone.empty() && !valid_phone(phone)) refuse(400, "请输入有效的中国大陆手机号");
    if (utf8_length(nickname) > 20) refuse(400, "昵称不能超过20个字符");
    auto& db = *app.db;
    {
        auto lock = db.lock();
        if (!email.empty() && taken(db, "email", email, 0)) refuse(400, "该邮箱已被注册");
        if (!phone.empty() && taken(db, "phone", phone, 0)) refuse(400, "该手机号已被注册");
    }
    // The key is taken before the slow hash, so one solved puzzle opens one account; a refusal
    // after this point gives it back for the next try.
    auto captcha = captcha_key.empty() ? std::nullopt : captchas().take_verified(captcha_key);
    if (!captcha) refuse(400, "请先完成滑块验证");
    struct GiveBack {
        const std::string& key;
        const Captcha& c;
        bool done = false;
        ~GiveBack() {
            if (!done) captchas().give_back(key, c);
        }
    } give_back{captcha_key, *captcha};
    std::string hash = hash_password(password);
    Tx tx(db);
    if (!email.empty() && taken(db, "email", email, 0)) refuse(400, "该邮箱已被注册");
    if (!phone.empty() && taken(db, "phone", phone, 0)) refuse(400, "该手机号已被注册");
    std::string username = !email.empty() ? email : phone;
    {
        auto st = db.prepare("SELECT 1 FROM users WHERE username = ? COLLATE NOCASE");
        st.args(username);
        if (st.step()) refuse(400, !email.empty() ? "该邮箱已被注册" : "该手机号已被注册");
    }
    std::optional<std::string> e, p;
    if (!email.empty()) e = email;
    if (!phone.empty()) p = phone;
    db.prepare(
          "INSERT INTO users (username, email, phone, nickname, password_hash, created_at, balance, total_earned) "
          "VALUES (?,?,?,?,?,?,?,?)")
        .args(username, e, p, nickname, hash, now_ms(), kSignupPoints, kSignupPoints)
        .run();
    auto id = db.last_id();
    ledger_add(db, id, "bonus", kSignupPoints, 0, "注册赠送 " + std::to_string(kSignupPoints) + " 珀币");
    tx.commit();
    give_back.done = true;
    auto lock = db.lock();
    return json_response(json::object{{"success", true}, {"message", "注册成功"}, {"user", user_json(db, id)}}, 200);
}

Response get_captcha(App& app, Request&) {
    int x = 60 + static_cast<int>(random_uniform(200));  // piece left edge inside 320 - 50
    int y = 10 + static_cast<int>(random_uniform(100));
    bool white = app.captcha_whitelisted.load();
    std::string key = captchas().create(x, white);
    CaptchaImages img = render_captcha(x, y, random_uniform(0xFFFFFF));
    return json_response(json::object{
        {"captcha_key", key},
        {"background", "data:image/png;base64," + base64_encode(img.background)},
        {"slider", "data:image/png;base64," + base64_encode(img.slider)},
        {"y", y},
        {"whitelisted", white},
    });
}

Response verify_captcha(App&, Request& req) {
    auto& body = req.json();
    std::string key = jstr(body, "captcha_key");
    auto x = jnum(body, "x_offset");
    if (key.empty() || !x) refuse(400, "滑块验证失败");
    auto problem = captchas().verify(key, static_cast<int>(std::lround(*x)));
    if (!problem.empty()) refuse(400, problem);
    return json_response(json::object{{"success", true}, {"message", "验证通过"}});
}

Response check_field(App& app, Request& req, bool is_email) {
    auto& body = req.json();
    std::string v = trim(jstr(body, is_email ? "email" : "phone"));
    std::int64_t self = req.user ? req.user->id : 0;
    if (is_email ? !valid_email(v) : !valid_phone(v))
        return json_response(json::object{
            {"available", false}, {"message", is_email ? "请输入有效的邮箱格式" : "请输入有效的中国大陆手机号"}});
    auto lock = app.db->lock();
    bool t = taken(*app.db, is_email ? "email" : "phone", v, self);
    std::string msg = t ? (is_email ? "该邮箱已被注册" : "该手机号已被注册") : (is_email ? "邮箱可用" : "手机号可用");
    return json_response(json::object{{"available", !t}, {"message", msg}});
}

void revoke_sessions(Db& db, std::int64_t user_id) {
    db.prepare("DELETE FROM sessions WHERE user_id = ?").args(user_id).run();
}

Response change_password(App& app, Request& req) {
    auto& body = req.json();
    std::string old_pw = jstr(body, "old_password");
    std::string new_pw = jstr(body, "new_password");
    std::string confirm = jstr(body, "confirm_password", new_pw);
    auto& db = *app.db;
    std::string hash;
    {
        auto lock = db.lock();
        auto st = db.prepare("SELECT password_hash FROM users WHERE id = ?");
        st.args(req.user->id);
        if (st.step()) hash = st.text(0);
    }
    // A wrong old password is a 400: a 401 would read as an expired sign-in.
    if (!verify_password(hash, old_pw)) refuse(400, "当前密码错误");
    if (new_pw != confirm) refuse(400, "两次输入的密码不一致");
    if (auto p = password_problem(new_pw)) refuse(400, *p);
    if (new_pw == old_pw) refuse(400, "新密码不能与当前密码相同");
    std::string nh = hash_password(new_pw);
    {
        Tx tx(db);
        db.prepare("UPDATE users SET password_hash = ? WHERE id = ?").args(nh, req.user->id).run();
        revoke_sessions(db, req.user->id);
        tx.commit();
    }
    std::string token = issue_token(app, req.user->id);
    return json_response(json::object{{"success", true}, {"access_token", token}, {"message", "密码修改成功"}});
}

Response me(App& app, Request& req) {
    auto lock = app.db->lock();
    Pots p = load_pots(*app.db, req.user->id);
    return json_response(json::object{{"success", true},
                                      {"user", user_json(*app.db, req.user->id)},
                                      {"points", points_json(p)},
                                      {"subscription", subscription_json(p)}});
}

Response forgot_password(App& app, Request& req) {
    std::string email = trim(jstr(req.json(), "email"));
    const char* answer = "如该邮箱已注册,您将收到找回密码的邮件";
    if (!valid_email(email)) refuse(400, "请输入有效的邮箱格式");
    std::int64_t user_id = 0;
    {
        auto lock = app.db->lock();
        auto st = app.db->prepare("SELECT id FROM users WHERE email = ? COLLATE NOCASE");
        st.args(email);
        if (st.step()) user_id = st.i64(0);
    }
    if (user_id) {
        std::string token = random_hex(32);
        {
            auto lock = app.db->lock();
            app.db->prepare("INSERT INTO reset_tokens (token_hash, user_id, expires_at) VALUES (?,?,?)")
                .args(sha256_hex(token), user_id, now_ms() + kResetMs)
                .run();
        }
        // No mail network here: the message goes to the local outbox folder.
        std::string link = app.public_base() + "/#/reset-password?token=" + token;
        auto file = app.outbox_dir() / (std::to_string(now_ms()) + "-" + random_hex(4) + ".eml");
        std::ofstream out(file);
        out << "To: " << email << "\nSubject: 重置密码\nContent-Type: text/plain; charset=utf-8\n\n"
            << "请在 30 分钟内打开下面的链接重置密码：\n" << link << "\n";
        app.log("password reset mail written to the outbox");
    }
    return json_response(json::object{{"success", true}, {"message", answer}});
}

std::optional<std::int64_t> reset_token_user(Db& db, const std::string& token) {
    if (token.empty()) return std::nullopt;
    auto st = db.prepare("SELECT user_id FROM reset_tokens WHERE token_hash = ? AND used = 0 AND expires_at > ?");
    st.args(sha256_hex(token), now_ms());
    if (!st.step()) return std::nullopt;
    return st.i64(0);
}

Response verify_reset(App& app, Request& req) {
    auto lock = app.db->lock();
    bool valid = reset_token_user(*app.db, req.query_or("token", "")).has_value();
    return json_response(json::object{{"valid", valid}});
}

Response reset_password(App& app, Request& req) {
    auto& body = req.json();
    std::string token = jstr(body, "token");
    std::string pw = jstr(body, "new_password");
    std::string confirm = jstr(body, "confirm_password", pw);
    if (pw != confirm) refuse(400, "两次输入的密码不一致");
    if (auto p = password_problem(pw)) refuse(400, *p);
    std::string hash = hash_password(pw);
    auto& db = *app.db;
    Tx tx(db);
    auto uid = reset_token_user(db, token);
    if (!uid) refuse(400, "链接无效或已过期");
    db.prepare("UPDATE reset_tokens SET used = 1 WHERE token_hash = ?").args(sha256_hex(token)).run();
    db.prepare("UPDATE users SET password_hash = ? WHERE id = ?").args(hash, *uid).run();
    revoke_sessions(db, *uid);
    // Only this account's names: a reset of one account unlocks no other.
    db.prepare(
          "DELETE FROM login_failures WHERE name IN (SELECT lower(username) FROM users WHERE id = ?1 "
          "UNION SELECT lower(email) FROM users WHERE id = ?1 AND email IS NOT NULL "
          "UNION SELECT phone FROM users WHERE id = ?1 AND phone IS NOT NULL)")
        .args(*uid)
        .run();
    tx.commit();
    return json_response(json::object{{"success", true}, {"message", "密码重置成功,请使用新密码登录"}});
}

Response get_profile(App& app, Request& req) {
    auto lock = app.db->lock();
    return json_response(json::object{{"success", true}, {"profile", profile_json(*app.db, req.user->id)}});
}

Response put_profile(App& app, Request& req) {
    auto& body = req.json();
    auto& db = *app.db;
    Tx tx(db);
    auto current = user_json(db, req.user->id);
    if (auto* n = jfind(body, "nickname")) {
        std::string nick = trim(as_text(*n));
        if (utf8_length(nick) < 2) refuse_field("nickname", "昵称至少2个字符");
        if (utf8_length(nick) > 50) refuse_field("nickname", "昵称最多50个字符");
        db.prepare("UPDATE users SET nickname = ? WHERE id = ?").args(nick, req.user->id).run();
    }
    std::string email = trim(jstr(body, "email"));
    if (!email.empty() && email != as_text(current["email"])) {
        if (!as_text(current["email"]).empty()) refuse(400, "邮箱已设置，不可更改");
        if (!valid_email(email)) refuse_field("email", "请输入有效的邮箱格式");
        if (taken(db, "email", email, req.user->id)) refuse(400, "该邮箱已被注册");
        db.prepare("UPDATE users SET email = ? WHERE id = ?").args(email, req.user->id).run();
    }
    std::string phone = trim(jstr(body, "phone"));
    if (!phone.empty() && phone != as_text(current["phone"])) {
        if (!as_text(current["phone"]).empty()) refuse(400, "手机号已设置，不可更改");
        if (!valid_phone(phone)) refuse_field("phone", "请输入有效的中国大陆手机号");
        if (taken(db, "phone", phone, req.user->id)) refuse(400, "该手机号已被注册");
        db.prepare("UPDATE users SET phone = ? WHERE id = ?").args(phone, req.user->id).run();
    }
    tx.commit();
    return json_response(json::object{{"success", true}, {"profile", profile_json(db, req.user->id)}});
}

}  // namespace

// Each hash takes 64 MiB for a moment: a few at a time, so a burst of sign-ins cannot exhaust memory.
static std::counting_semaphore<64>& hash_slots() {
    static std::counting_semaphore<64> slots(2);
    return slots;
}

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
    return out;
}

bool verify_password(const std::string& hash, std::string_view password) {
    if (hash.empty()) return false;
    HashSlot slot;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::optional<std::string> password_problem(std::string_view pw) {
    auto n = utf8_length(pw);
    if (n < 8) return "密码长度至少8位";
    if (n > 32) return "密码长度不能超过32位";
    bool up = false, low = false, digit = false;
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

// For the test-control layer: the true x of a puzzle.
std::optional<int> captcha_solution(const std::string& key) { return captchas().peek(key); }

static void register_accounts(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";
    auto bind = [&app](Response (*f)(App&, Request&)) { return [&app, f](Request& q) { return f(app, q); }; };
    r.add(V::post, b + "/auth/login", Access::None, bind(login));
    r.add(V::post, b + "/auth/register", Access::None, bind(register_user));
    r.add(V::get, b + "/auth/captcha", Access::None, bind(get_captcha));
    r.add(V::post, b + "/auth/captcha/verify", Access::None, bind(verify_captcha));
    r.add(V::post, b + "/auth/check-email", Access::Optional, [&app](Request& q) { return check_field(app, q, true); });
    r.add(V::post, b + "/auth/check-phone", Access::Optional, [&app](Request& q) { return check_field(app, q, false); });
    r.add(V::post, b + "/auth/password/change", Access::User, bind(change_password));
    r.add(V::get, b + "/auth/me", Access::User, bind(me));
    r.add(V::post, b + "/auth/forgot-password", Access::None, bind(forgot_password));
    r.add(V::get, b + "/auth/forgot-password/verify-token", Access::None, bind(verify_reset));
    r.add(V::post, b + "/auth/reset-password", Access::None, bind(reset_password));
    r.add(V::get, b + "/users/profile", Access::User, bind(get_profile));
    r.add(V::put, b + "/users/profile", Access::User, bind(put_profile));
    r.add(V::post, b + "/auth/logout", Access::User, [&app](Request& q) {
        std::string token = trim(q.authorization.substr(std::min<std::size_t>(7, q.authorization.size())));
        auto lock = app.db->lock();
        app.db->prepare("DELETE FROM sessions WHERE token_hash = ?").args(sha256_hex(token)).run();
        return ok_response("已退出登录");
    });
}

static const RouteGroup routes("accounts", register_accounts);

}  // namespace cloud
