// Sign-in, registration, captcha, password change and recovery, profile.
#include <fstream>

#include "service/app.hpp"
#include "domain/accounts.hpp"
#include "domain/points.hpp"
#include "results/render.hpp"
#include "service/route_groups.hpp"

namespace cloud {

namespace {

Response login(App& app, Request& req) {
    auto& body = req.json();
    std::string name = trim(jstr(body, "username"));
    std::string password = jstr(body, "password");
    if (name.empty() || password.empty()) refuse(400, "请输入手机号或邮箱和密码");
    // Lower-cased so that "Ann" and "ANN" share one failure count, in line with the NOCASE lookup
    // below. The DELETE after a success must use this same key.
    std::string key = lower(name);
    auto& db = *app.db;
    auto now = now_ms();
    // Every try is counted before the password is checked; a success clears the count again.
    bool last_try = count_sign_in_try(db, key);
    std::int64_t user_id = 0;
    std::string hash, status;
    {
        // The lock covers the lookup only and is released before the slow password check, so other
        // requests are not held up by it.
        auto lock = db.lock();
        auto st = db.prepare(
            "SELECT id, password_hash, status FROM users WHERE username = ? COLLATE NOCASE OR email = ? COLLATE NOCASE "
            "OR phone = ? LIMIT 1");
        // The one typed name is tried as username, email and phone. Without a match user_id stays
        // 0, which the check below counts as a failure.
        st.args(name, name, name);
        if (st.step()) {
            user_id = st.i64(0);
            hash = st.text(1);
            status = st.text(2);
        }
    }
    // The same work and the same answer whether or not the account exists.
    bool ok = verify_password(user_id ? hash : dummy_password_hash(), password) && user_id != 0;
    if (!ok) {
        // The try that uses up the allowance is told about the lock at once instead of getting the
        // plain wrong-password answer. A correct password on that same try still signs in.
        if (last_try) refuse_sign_in_locked(kSignInLockMs);
        refuse(400, "账号或密码错误");
    }
    // Checked after the password, so only someone who knows it learns that the account is
    // disabled. The failure count is not cleared on this path.
    if (status != "active") refuse(403, "账号已被停用，请联系管理员");
    std::string token = issue_token(app, user_id);
    json::object out;
    {
        auto lock = db.lock();
        db.prepare("DELETE FROM login_failures WHERE name = ?").args(key).run();
        db.prepare("UPDATE users SET last_login_at = ? WHERE id = ?").args(now, user_id).run();
        // Read once under the lock, so points and subscription in the answer describe the same
        // state.
        Pots p = load_pots(db, user_id);
        out["access_token"] = token;
        out["token_type"] = "bearer";
        // Milliseconds to whole seconds for the client.
        out["expires_in"] = kSessionMs / 1000;
        out["user"] = user_json(db, user_id);
        out["points"] = points_json(p);
        out["subscription"] = subscription_json(p);
    }
    return json_response(out);
}

// Cheap checks come first, then the captcha, then the slow hash and last the transaction. A
// refusal leaves the function by exception, so the clean-up on the way out rests on destructors.
Response register_user(App& app, Request& req) {
    auto& body = req.json();
    // Taken exactly as typed: spaces at the ends of a password count, while the other fields are
    // trimmed.
    std::string password = jstr(body, "password");
    std::string nickname = trim(jstr(body, "nickname"));
    std::string email = trim(jstr(body, "email"));
    std::string phone = trim(jstr(body, "phone"));
    std::string captcha_key = jstr(body, "captcha_key");
    if (auto p = password_problem(password)) refuse(400, *p);
    if (email.empty() && phone.empty()) refuse(400, "邮箱或手机号至少填一个");
    if (!email.empty() && !valid_email(email)) refuse(400, "请输入有效的邮箱格式");
    if (!phone.empty() && !valid_phone(phone)) refuse(400, "请输入有效的中国大陆手机号");
    // Counts characters, not bytes, so 20 Chinese characters pass. An empty nickname passes too.
    if (utf8_length(nickname) > 20) refuse(400, "昵称不能超过20个字符");
    auto& db = *app.db;
    {
        // An early look, so that a taken contact is refused before the captcha is used up. It
        // reserves nothing, which is why the transaction below asks again.
        auto lock = db.lock();
        if (!email.empty() && contact_taken(db, "email", email, 0)) refuse(400, "该邮箱已被注册");
        if (!phone.empty() && contact_taken(db, "phone", phone, 0)) refuse(400, "该手机号已被注册");
    }
    // The key is taken before the slow hash, so one solved puzzle opens one account; a refusal
    // after this point gives it back for the next try.
    auto captcha = captcha_key.empty() ? std::nullopt : captchas().take_verified(captcha_key);
    // A missing key and a key that take_verified does not accept end in the same refusal.
    if (!captcha) refuse(400, "请先完成滑块验证");
    // Returns the captcha on any exit before `done` is set, exceptions included. It holds
    // references, so captcha_key and captcha must be declared before it and stay unchanged. Being
    // declared before `tx`, it is destroyed after it, so the transaction has ended by the time the
    // key can be used again.
    struct GiveBack {
        const std::string& key;
        const Captcha& c;
        bool done = false;
        ~GiveBack() {
            if (!done) captchas().give_back(key, c);
        }
    } give_back{captcha_key, *captcha};
    std::string hash = hash_password(password);
    // Opened only after the hash is ready, to keep the transaction short.
    Tx tx(db);
    // Another registration may have taken the contact while the hash was computed. Checking inside
    // the transaction ties the answer to the insert that follows.
    if (!email.empty() && contact_taken(db, "email", email, 0)) refuse(400, "该邮箱已被注册");
    if (!phone.empty() && contact_taken(db, "phone", phone, 0)) refuse(400, "该手机号已被注册");
    std::string username = !email.empty() ? email : phone;
    {
        // Usernames need their own check: put_profile can set an email or phone later without
        // touching the username, so the columns can differ.
        auto st = db.prepare("SELECT 1 FROM users WHERE username = ? COLLATE NOCASE");
        st.args(username);
        if (st.step()) refuse(400, !email.empty() ? "该邮箱已被注册" : "该手机号已被注册");
    }
    // A contact that was not given stays an empty optional instead of an empty string. Code
    // elsewhere, such as the query in reset_password, tells a missing contact by NULL.
    std::optional<std::string> e, p;
    if (!email.empty()) e = email;
    if (!phone.empty()) p = phone;
    db.prepare(
          "INSERT INTO users (username, email, phone, nickname, password_hash, created_at, balance, total_earned) "
          "VALUES (?,?,?,?,?,?,?,?)")
        .args(username, e, p, nickname, hash, now_ms(), kSignupPoints, kSignupPoints)
        .run();
    // Read straight after the insert, before another statement can change the last id.
    auto id = db.last_id();
    // The row above starts with kSignupPoints as balance and total_earned. This entry records the
    // same amount in the same transaction, so balance and ledger agree.
    ledger_add(db, id, "bonus", kSignupPoints, 0, "注册赠送 " + std::to_string(kSignupPoints) + " 珀币");
    tx.commit();
    // Set only after the commit, so a commit that throws still gives the captcha back.
    give_back.done = true;
    auto lock = db.lock();
    return json_response(json::object{{"success", true}, {"message", "注册成功"}, {"user", user_json(db, id)}}, 200);
}

Response get_captcha(App& app, Request&) {
    int x = 60 + static_cast<int>(random_uniform(200));  // piece left edge inside 320 - 50
    int y = 10 + static_cast<int>(random_uniform(100));
    // Read once, so the flag stored with the captcha and the one in the answer are the same even
    // if the setting changes in between.
    bool white = app.captcha_whitelisted.load();
    // The store keeps x as the solution. The answer carries y but not x, which the user has to
    // find by moving the piece.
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
    // The offset may be fractional and is rounded to the nearest pixel: 131.6 is checked as 132.
    // An empty string means success; other text is the reason shown to the user.
    auto problem = captchas().verify(key, static_cast<int>(std::lround(*x)));
    if (!problem.empty()) refuse(400, problem);
    return json_response(json::object{{"success", true}, {"message", "验证通过"}});
}

Response check_field(App& app, Request& req, bool is_email) {
    auto& body = req.json();
    std::string v = trim(jstr(body, is_email ? "email" : "phone"));
    // Signed-in users are left out of the search, so their own address counts as available.
    // Without a sign-in, 0 is passed, as registration does.
    std::int64_t self = req.user ? req.user->id : 0;
    // A malformed value is an ordinary answer with available false, not a refusal, so a form can
    // show the message beside the field.
    if (is_email ? !valid_email(v) : !valid_phone(v))
        return json_response(json::object{
            {"available", false}, {"message", is_email ? "请输入有效的邮箱格式" : "请输入有效的中国大陆手机号"}});
    auto lock = app.db->lock();
    bool t = contact_taken(*app.db, is_email ? "email" : "phone", v, self);
    std::string msg = t ? (is_email ? "该邮箱已被注册" : "该手机号已被注册") : (is_email ? "邮箱可用" : "手机号可用");
    return json_response(json::object{{"available", !t}, {"message", msg}});
}

Response change_password(App& app, Request& req) {
    auto& body = req.json();
    std::string old_pw = jstr(body, "old_password");
    std::string new_pw = jstr(body, "new_password");
    // Falls back to the new password, so a client that sends no confirmation passes the comparison
    // below.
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
        // The new hash and the end of the old sessions are committed together, so no session from
        // before outlives the change.
        Tx tx(db);
        db.prepare("UPDATE users SET password_hash = ? WHERE id = ?").args(nh, req.user->id).run();
        revoke_sessions(db, req.user->id);
        tx.commit();
    }
    // Must come after revoke_sessions, which would otherwise end this session too. The caller
    // stays signed in with the new token while other devices have to sign in again.
    std::string token = issue_token(app, req.user->id);
    return json_response(json::object{{"success", true}, {"access_token", token}, {"message", "密码修改成功"}});
}

Response me(App& app, Request& req) {
    // One lock spans all the reads, so user, points and subscription belong to the same moment.
    auto lock = app.db->lock();
    Pots p = load_pots(*app.db, req.user->id);
    return json_response(json::object{{"success", true},
                                      {"user", user_json(*app.db, req.user->id)},
                                      {"points", points_json(p)},
                                      {"subscription", subscription_json(p)}});
}

Response forgot_password(App& app, Request& req) {
    std::string email = trim(jstr(req.json(), "email"));
    // Sent whether or not the address has an account, so the text does not reveal who is
    // registered. Only a malformed address is refused, and that is decided before the lookup.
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
        // The token itself goes only into the link; the table keeps its SHA-256, so a stored row
        // cannot be used as a link.
        std::string token = random_hex(32);
        {
            auto lock = app.db->lock();
            app.db->prepare("INSERT INTO reset_tokens (token_hash, user_id, expires_at) VALUES (?,?,?)")
                .args(sha256_hex(token), user_id, now_ms() + kResetMs)
                .run();
        }
        // No mail network here: the message goes to the local outbox folder.
        std::string link = app.public_base() + "/#/reset-password?token=" + token;
        // The random part keeps two mails written in the same millisecond from sharing a name.
        auto file = app.outbox_dir() / (std::to_string(now_ms()) + "-" + random_hex(4) + ".eml");
        std::ofstream out(file);
        out << "To: " << email << "\nSubject: 重置密码\nContent-Type: text/plain; charset=utf-8\n\n"
            << "请在 30 分钟内打开下面的链接重置密码：\n" << link << "\n";
        // Names neither the address nor the link, since the link alone is enough to set a new
        // password.
        app.log("password reset mail written to the outbox");
    }
    return json_response(json::object{{"success", true}, {"message", answer}});
}

Response verify_reset(App& app, Request& req) {
    auto lock = app.db->lock();
    // Only asks about the token and does not mark it used, so the page can check a link before the
    // user submits the form.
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
    // Hashed before the token is looked up, so the slow work stays outside the transaction.
    std::string hash = hash_password(pw);
    auto& db = *app.db;
    Tx tx(db);
    // Looked up in the same transaction that marks it used. If a later step fails, nothing is
    // committed and the link can be tried again.
    auto uid = reset_token_user(db, token);
    if (!uid) refuse(400, "链接无效或已过期");
    db.prepare("UPDATE reset_tokens SET used = 1 WHERE token_hash = ?").args(sha256_hex(token)).run();
    db.prepare("UPDATE users SET password_hash = ? WHERE id = ?").args(hash, *uid).run();
    // Sessions opened with the old password end here. No token is issued in return, so the user
    // signs in afresh.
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
    // One transaction for the whole form: if the phone is refused, a nickname or email already
    // updated above is not kept.
    Tx tx(db);
    auto current = user_json(db, req.user->id);
    // A nickname that is absent is left alone, but one sent empty is refused as too short. For
    // email and phone, empty means the same as absent.
    if (auto* n = jfind(body, "nickname")) {
        std::string nick = trim(as_text(*n));
        if (utf8_length(nick) < 2) refuse_field("nickname", "昵称至少2个字符");
        if (utf8_length(nick) > 50) refuse_field("nickname", "昵称最多50个字符");
        db.prepare("UPDATE users SET nickname = ? WHERE id = ?").args(nick, req.user->id).run();
    }
    std::string email = trim(jstr(body, "email"));
    // A form that sends the stored value back unchanged skips this block. Otherwise an email can
    // be filled in once, and a different one is refused after that.
    if (!email.empty() && email != as_text(current["email"])) {
        if (!as_text(current["email"]).empty()) refuse(400, "邮箱已设置，不可更改");
        if (!valid_email(email)) refuse_field("email", "请输入有效的邮箱格式");
        if (contact_taken(db, "email", email, req.user->id)) refuse(400, "该邮箱已被注册");
        db.prepare("UPDATE users SET email = ? WHERE id = ?").args(email, req.user->id).run();
    }
    std::string phone = trim(jstr(body, "phone"));
    // Same rule as for the email: set once, then fixed, with the stored value accepted as no
    // change.
    if (!phone.empty() && phone != as_text(current["phone"])) {
        if (!as_text(current["phone"]).empty()) refuse(400, "手机号已设置，不可更改");
        if (!valid_phone(phone)) refuse_field("phone", "请输入有效的中国大陆手机号");
        if (contact_taken(db, "phone", phone, req.user->id)) refuse(400, "该手机号已被注册");
        db.prepare("UPDATE users SET phone = ? WHERE id = ?").args(phone, req.user->id).run();
    }
    tx.commit();
    return json_response(json::object{{"success", true}, {"profile", profile_json(db, req.user->id)}});
}

}  // namespace

static void register_accounts(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";
    // Adapts a plain handler to the router's one-argument form. The app is captured by reference,
    // so it must outlive the routes; the function pointer is copied, because `f` is gone once bind
    // returns.
    auto bind = [&app](Response (*f)(App&, Request&)) { return [&app, f](Request& q) { return f(app, q); }; };
    r.add(V::post, b + "/auth/login", Access::None, bind(login));
    r.add(V::post, b + "/auth/register", Access::None, bind(register_user));
    r.add(V::get, b + "/auth/captcha", Access::None, bind(get_captcha));
    r.add(V::post, b + "/auth/captcha/verify", Access::None, bind(verify_captcha));
    // check_field takes a third argument, so it needs its own lambda instead of bind. Access is
    // optional because both new visitors and signed-in users ask.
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
        // Drops the seven characters of "Bearer ", so "Bearer abc" gives "abc". The min keeps
        // substr from throwing on a shorter header, which then yields an empty token.
        std::string token = trim(q.authorization.substr(std::min<std::size_t>(7, q.authorization.size())));
        auto lock = app.db->lock();
        // Ends only the session of this token; the user's other sessions stay.
        app.db->prepare("DELETE FROM sessions WHERE token_hash = ?").args(sha256_hex(token)).run();
        return ok_response("已退出登录");
    });
}

// Constructed at static initialisation, this object hands register_accounts over under the group's
// name. The function is local to the file, so nothing else can call it by name.
static const RouteGroup routes("accounts", register_accounts);

}  // namespace cloud
