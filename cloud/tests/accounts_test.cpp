// Sign-in, registration with the captcha, locks, password change and recovery, profile.
#include <fstream>
#include <algorithm>
#include <regex>

#include "support.hpp"

using namespace test;

namespace {

// Exercises the account endpoints over HTTP and judges them by status, answer body and follow-up
// requests. Each test makes its own Service and prepares it through the /__control paths, which
// switch the captcha mode, reveal a puzzle's solution and expose the mails sent. solved_captcha
// turns that solution into a verified key for registration, and all_at_once sends requests from
// parallel threads to show that limits hold under concurrency. Order matters inside a test: many
// steps rely on a key, token, lock or account left behind by an earlier request.
std::string solved_captcha(Service& s) {
    auto cap = s.get("/api/v1/auth/captcha").json();
    std::string key = str(cap, "captcha_key");
    auto x = s.get("/__control/captcha/" + key).json();
    // Three off the exact position on purpose, so the helper also relies on the tolerance. For a
    // puzzle at x = 100 it sends 103.
    auto v = s.post("/api/v1/auth/captcha/verify", json::object{{"captcha_key", key}, {"x_offset", num(x, "x") + 3}});
    EXPECT_EQ(v.status, 200u) << v.body;
    return key;
}

// Sends every body at once to one path; answers the statuses.
std::vector<unsigned> all_at_once(Service& s, const std::string& path, const std::vector<json::object>& bodies) {
    // Sized before any thread starts: each thread writes only its own element, so no lock is
    // needed and statuses[i] belongs to bodies[i].
    std::vector<unsigned> statuses(bodies.size());
    std::vector<std::thread> threads;
    // The index is captured by value; by reference, a thread could see it after the loop has moved
    // on.
    for (std::size_t i = 0; i < bodies.size(); ++i)
        threads.emplace_back([&, i] { statuses[i] = s.post(path, bodies[i]).status; });
    // The threads refer to locals and parameters of this function, so all must end before it
    // returns.
    for (auto& t : threads) t.join();
    return statuses;
}

}  // namespace

TEST(Accounts, CaptchaPuzzleMustBeSolvedOnceBeforeRegistering) {
    Service s;
    // Turns the puzzle on; in whitelisted mode the key would be accepted without a drag and the
    // refusals below could not be seen.
    s.post("/__control/captcha", json::object{{"whitelisted", false}});
    auto cap = s.get("/api/v1/auth/captcha").json();
    EXPECT_FALSE(cap.at("whitelisted").as_bool());
    auto bg = cloud::parse_data_url(str(cap, "background"));
    auto piece = cloud::parse_data_url(str(cap, "slider"));
    // Stops the test here if either image fails to parse, because both are dereferenced next.
    ASSERT_TRUE(bg && piece);
    EXPECT_EQ(cloud::probe_image(bg->bytes), (std::pair{320, 160}));
    EXPECT_EQ(cloud::probe_image(piece->bytes), (std::pair{50, 50}));

    std::string key = str(cap, "captcha_key");
    // The control path gives the true position, from which one wrong and one nearly right offset
    // are derived: for x = 100 they are 140 and 96.
    int x = static_cast<int>(num(s.get("/__control/captcha/" + key).json(), "x"));
    // Unverified key: refused.
    auto early = s.post("/api/v1/auth/register", json::object{{"email", "a@example.com"}, {"password", "Passw0rdX"}, {"captcha_key", key}});
    EXPECT_EQ(early.status, 400u);
    EXPECT_EQ(str(early.json(), "detail"), "请先完成滑块验证");
    // A wrong offset fails, the right one (within the tolerance) passes.
    EXPECT_EQ(s.post("/api/v1/auth/captcha/verify", json::object{{"captcha_key", key}, {"x_offset", x + 40}}).status, 400u);
    // Sent with the same key as the wrong offset before it, so a failed try must not use the key
    // up.
    EXPECT_EQ(s.post("/api/v1/auth/captcha/verify", json::object{{"captcha_key", key}, {"x_offset", x - 4}}).status, 200u);
    auto ok = s.post("/api/v1/auth/register", json::object{{"email", "a@example.com"}, {"password", "Passw0rdX"}, {"captcha_key", key}});
    EXPECT_EQ(ok.status, 200u) << ok.body;
    // Single use.
    auto again = s.post("/api/v1/auth/register", json::object{{"phone", "13800000000"}, {"password", "Passw0rdX"}, {"captcha_key", key}});
    // The phone number is new and the password valid, so the spent key is the only reason left for
    // a refusal.
    EXPECT_EQ(again.status, 400u);
    // Whitelisted mode answers whitelisted and needs no drag.
    s.post("/__control/captcha", json::object{{"whitelisted", true}});
    auto w = s.get("/api/v1/auth/captcha").json();
    EXPECT_TRUE(w.at("whitelisted").as_bool());
    // No verify call is made for this key. The phone number is the one refused above, so that
    // attempt must not have left an account behind.
    EXPECT_EQ(s.post("/api/v1/auth/register", json::object{{"phone", "13800000000"}, {"password", "Passw0rdX"},
                                                          {"captcha_key", w.at("captcha_key")}}).status, 200u);
}

TEST(Accounts, RegistrationRulesAreEnforcedOnTheServer) {
    Service s;
    s.post("/__control/captcha", json::object{{"whitelisted", false}});
    // Each body breaks one rule and names the message expected for it. The lengths sit outside the
    // 8 to 32 range: "short1A" has 7 characters, and 33 letters plus "A1" make 35.
    struct Case {
        json::object body;
        std::string detail;
    } cases[] = {
        {{{"email", "b@example.com"}, {"password", "short1A"}}, "密码长度至少8位"},
        {{{"email", "b@example.com"}, {"password", std::string(33, 'a') + "A1"}}, "密码长度不能超过32位"},
        {{{"email", "b@example.com"}, {"password", "password1"}}, "密码必须包含至少一个大写字母"},
        {{{"email", "b@example.com"}, {"password", "PASSWORD1"}}, "密码必须包含至少一个小写字母"},
        {{{"email", "b@example.com"}, {"password", "Passwordx"}}, "密码必须包含至少一个数字"},
        {{{"password", "Passw0rdX"}}, "邮箱或手机号至少填一个"},
        {{{"email", "not-an-email"}, {"password", "Passw0rdX"}}, "请输入有效的邮箱格式"},
        {{{"phone", "12345"}, {"password", "Passw0rdX"}}, "请输入有效的中国大陆手机号"},
    };
    for (auto& c : cases) {
        // A freshly solved key for each case, so the captcha cannot be what causes the 400. The
        // loop takes the case by reference because the key is written into its body.
        c.body["captcha_key"] = solved_captcha(s);
        auto r = s.post("/api/v1/auth/register", c.body);
        EXPECT_EQ(r.status, 400u) << json::serialize(c.body);
        EXPECT_EQ(str(r.json(), "detail"), c.detail) << json::serialize(c.body);
    }
    auto key = solved_captcha(s);
    // One account takes both the email and the phone number; the duplicate and availability checks
    // below depend on it.
    ASSERT_EQ(s.post("/api/v1/auth/register", json::object{{"email", "b@example.com"}, {"phone", "13900000001"},
                                                          {"password", "Passw0rdX"}, {"captcha_key", key}}).status, 200u);
    // Uniqueness, and a failed attempt keeps the verified key usable.
    auto key2 = solved_captcha(s);
    // Differs from the registered address only in the capital B, so uniqueness has to ignore case.
    auto dup = s.post("/api/v1/auth/register", json::object{{"email", "B@example.com"}, {"password", "Passw0rdX"}, {"captcha_key", key2}});
    EXPECT_EQ(dup.status, 400u);
    auto dup_phone = s.post("/api/v1/auth/register", json::object{{"phone", "13900000001"}, {"password", "Passw0rdX"}, {"captcha_key", key2}});
    EXPECT_EQ(str(dup_phone.json(), "detail"), "该手机号已被注册");
    // key2 has been through two refused registrations by now and must still open an account: only
    // a successful one spends it.
    EXPECT_EQ(s.post("/api/v1/auth/register", json::object{{"email", "c@example.com"}, {"password", "Passw0rdX"}, {"captcha_key", key2}}).status, 200u);
    // Availability checks.
    EXPECT_FALSE(s.post("/api/v1/auth/check-email", json::object{{"email", "b@example.com"}}).json().at("available").as_bool());
    EXPECT_TRUE(s.post("/api/v1/auth/check-email", json::object{{"email", "new@example.com"}}).json().at("available").as_bool());
    EXPECT_FALSE(s.post("/api/v1/auth/check-phone", json::object{{"phone", "13900000001"}}).json().at("available").as_bool());
}

TEST(Accounts, WrongPasswordDoesNotRevealTheAccountAndLocksAfterRepeatedFailures) {
    Service s;
    s.user("lock@example.com");
    // First of the failures counted for this name. With the three in the loop that makes four
    // answers of 400, and the fifth try gets 429.
    auto wrong = s.post("/api/v1/auth/login", json::object{{"username", "lock@example.com"}, {"password", "Wrong0pass"}});
    auto nobody = s.post("/api/v1/auth/login", json::object{{"username", "nobody@example.com"}, {"password", "Wrong0pass"}});
    EXPECT_EQ(wrong.status, 400u);
    EXPECT_EQ(nobody.status, 400u);
    // The whole bodies are compared, so neither the text nor an extra field may tell a known name
    // from an unknown one.
    EXPECT_EQ(wrong.body, nobody.body);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.post("/api/v1/auth/login", json::object{{"username", "lock@example.com"}, {"password", "Wrong0pass"}}).status, 400u);
    auto locked = s.post("/api/v1/auth/login", json::object{{"username", "lock@example.com"}, {"password", "Wrong0pass"}});
    EXPECT_EQ(locked.status, 429u);
    // stoi throws on a missing or non-numeric header, which fails the test as well.
    auto secs = std::stoi(locked.header("retry-after"));
    EXPECT_GT(secs, 0);
    // While locked even the right password is refused; other names are unaffected.
    auto right = s.post("/api/v1/auth/login", json::object{{"username", "lock@example.com"}, {"password", "Passw0rdX"}});
    EXPECT_EQ(right.status, 429u);
    // Signing in as another name shows that failures are counted by name and not for the service
    // as a whole.
    EXPECT_EQ(s.post("/api/v1/auth/login", json::object{{"username", "admin"}, {"password", kAdminPassword}}).status, 200u);
    // Unknown names lock the same way.
    for (int i = 0; i < 4; ++i) s.post("/api/v1/auth/login", json::object{{"username", "ghost@example.com"}, {"password", "x"}});
    // The loop used up four tries, so this fifth one meets the lock although no such account
    // exists.
    EXPECT_EQ(s.post("/api/v1/auth/login", json::object{{"username", "ghost@example.com"}, {"password", "x"}}).status, 429u);
}

TEST(Accounts, OneSolvedPuzzleOpensOneAccountEvenWhenSentAtOnce) {
    Service s;
    s.post("/__control/captcha", json::object{{"whitelisted", false}});
    std::string key = solved_captcha(s);
    std::vector<json::object> bodies;
    // Ten different addresses, so no request can fail as a duplicate; the shared key is the only
    // thing they compete for.
    for (int i = 0; i < 10; ++i)
        bodies.push_back(json::object{{"email", "many" + std::to_string(i) + "@example.com"}, {"password", "Passw0rdX"},
                                      {"captcha_key", key}});
    auto statuses = all_at_once(s, "/api/v1/auth/register", bodies);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200u), 1);
    // 1 + 9 covers all ten requests, so a different status, such as a server error, would fail one
    // of the two counts.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 400u), 9);
}

TEST(Accounts, WrongPasswordsSentAtOnceGetNoMoreTriesThanOneByOne) {
    Service s;
    s.user("burst@example.com");
    // Thirty identical wrong sign-ins. If checking and counting a failure were separate steps,
    // several threads could pass the check before the count rose, and more than four would get
    // 400.
    std::vector<json::object> bodies(30, json::object{{"username", "burst@example.com"}, {"password", "Wrong0pass"}});
    auto statuses = all_at_once(s, "/api/v1/auth/login", bodies);
    // Four refusals of the password; the fifth try and every later one meet the lock.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 400u), 4);
    // 4 + 26 = 30, so every request is accounted for.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429u), 26);
    // The right password is refused too, which shows that the burst left the lock in place.
    EXPECT_EQ(s.post("/api/v1/auth/login", json::object{{"username", "burst@example.com"}, {"password", "Passw0rdX"}}).status, 429u);
}

TEST(Accounts, APasswordResetUnlocksOnlyItsOwnAccount) {
    Service s;
    s.user("locked@example.com");
    s.user("other@example.com");
    auto wrong = [&](const std::string& name) {
        return s.post("/api/v1/auth/login", json::object{{"username", name}, {"password", "Wrong0pass"}}).status;
    };
    // Five tries reach the lock: four are refused for the password and the fifth is locked. Both
    // accounts are brought to the same state, so the reset is the only difference between them.
    for (int i = 0; i < 5; ++i) wrong("locked@example.com");
    for (int i = 0; i < 5; ++i) wrong("other@example.com");
    s.post("/api/v1/auth/forgot-password", json::object{{"email", "other@example.com"}});
    std::smatch m;
    // Kept in a named string because the match results hold iterators into it; a temporary would
    // leave m[1] dangling. Only one recovery was requested, so the first mail is the right one.
    std::string mail(s.get("/__control/outbox").json().at("mails").as_array().at(0).as_string());
    ASSERT_TRUE(std::regex_search(mail, m, std::regex("#/reset-password\\?token=([0-9a-f]+)")));
    ASSERT_EQ(s.post("/api/v1/auth/reset-password",
                     json::object{{"token", std::string(m[1])}, {"new_password", "Reset0Pass"}, {"confirm_password", "Reset0Pass"}})
                  .status,
              200u);
    // The lock is lifted and the new password works at once, without waiting for the lock to run
    // out.
    EXPECT_EQ(s.post("/api/v1/auth/login", json::object{{"username", "other@example.com"}, {"password", "Reset0Pass"}}).status, 200u);
    // Uses the correct password, so 429 can only come from the lock that is still in force.
    EXPECT_EQ(s.post("/api/v1/auth/login", json::object{{"username", "locked@example.com"}, {"password", "Passw0rdX"}}).status, 429u);
}

TEST(Accounts, LoginAnswerCarriesUserPointsAndSubscription) {
    Service s;
    s.user("me@example.com");
    auto r = s.post("/api/v1/auth/login", json::object{{"username", "me@example.com"}, {"password", "Passw0rdX"}}).json();
    EXPECT_EQ(str(r.at("user"), "email"), "me@example.com");
    EXPECT_FALSE(r.at("user").at("isAdmin").as_bool());
    // A new account starts with a balance of 1000; /auth/me has to report the same figure below.
    EXPECT_EQ(num(r.at("points"), "balance"), 1000);
    // Checks only that the fields are present; their values are not compared.
    for (const char* k : {"resourcePack", "monthlyQuota", "monthlyConsumed", "planType", "planExpires", "planStart"})
        EXPECT_TRUE(r.at("points").as_object().contains(k)) << k;
    // at() throws if the field is missing, so it must be there and be null for an account without
    // a plan.
    EXPECT_TRUE(r.at("subscription").is_null());
    auto me = s.get("/api/v1/auth/me", str(r, "access_token")).json();
    EXPECT_EQ(num(me.at("points"), "balance"), 1000);
    auto admin = s.post("/api/v1/auth/login", json::object{{"username", "admin"}, {"password", kAdminPassword}}).json();
    EXPECT_TRUE(admin.at("user").at("isAdmin").as_bool());
}

TEST(Accounts, PasswordChangeRules) {
    Service s;
    auto token = s.user("pw@example.com");
    auto wrong = s.post("/api/v1/auth/password/change",
                        json::object{{"old_password", "Nope0000A"}, {"new_password", "NewPassw0rd"}, {"confirm_password", "NewPassw0rd"}}, token);
    EXPECT_EQ(wrong.status, 400u);  // never 401: that would read as an expired sign-in
    // The old password is correct here, so the refusal comes from the rules for the new one.
    // "weakweak" lacks a digit as well; the capital letter is reported first.
    auto weak = s.post("/api/v1/auth/password/change",
                       json::object{{"old_password", "Passw0rdX"}, {"new_password", "weakweak"}, {"confirm_password", "weakweak"}}, token);
    EXPECT_EQ(str(weak.json(), "detail"), "密码必须包含至少一个大写字母");
    auto ok = s.post("/api/v1/auth/password/change",
                     json::object{{"old_password", "Passw0rdX"}, {"new_password", "NewPassw0rd"}, {"confirm_password", "NewPassw0rd"}}, token);
    ASSERT_EQ(ok.status, 200u);
    // The change answers with a new token, so the caller stays signed in while the token used for
    // the request stops working.
    std::string fresh = str(ok.json(), "access_token");
    EXPECT_EQ(s.get("/api/v1/auth/me", token).status, 401u);  // old sessions end
    EXPECT_EQ(s.get("/api/v1/auth/me", fresh).status, 200u);
    EXPECT_EQ(s.post("/api/v1/auth/login", json::object{{"username", "pw@example.com"}, {"password", "NewPassw0rd"}}).status, 200u);
}

TEST(Accounts, PasswordRecoveryThroughTheOutbox) {
    Service s;
    s.user("rec@example.com");
    auto a = s.post("/api/v1/auth/forgot-password", json::object{{"email", "rec@example.com"}});
    auto b = s.post("/api/v1/auth/forgot-password", json::object{{"email", "unknown@example.com"}});
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.body, b.body);  // the same answer whether or not the address is registered
    EXPECT_EQ(str(a.json(), "message"), "如该邮箱已注册,您将收到找回密码的邮件");
    auto mails = s.get("/__control/outbox").json().at("mails").as_array();
    // Two requests but one mail: the unknown address gets the same answer and nothing is sent. The
    // size must hold before mails[0] is read.
    ASSERT_EQ(mails.size(), 1u);
    std::smatch m;
    std::string mail(mails[0].as_string());
    ASSERT_TRUE(std::regex_search(mail, m, std::regex("#/reset-password\\?token=([0-9a-f]+)")));
    std::string token = m[1];
    // Asking whether the token is valid does not spend it; the same token is used for the reset
    // below.
    EXPECT_TRUE(s.get("/api/v1/auth/forgot-password/verify-token?token=" + token).json().at("valid").as_bool());
    EXPECT_FALSE(s.get("/api/v1/auth/forgot-password/verify-token?token=deadbeef").json().at("valid").as_bool());
    // A refused password must not spend the token either, since the next request succeeds with it.
    auto weak = s.post("/api/v1/auth/reset-password", json::object{{"token", token}, {"new_password", "abc"}, {"confirm_password", "abc"}});
    EXPECT_EQ(weak.status, 400u);
    auto ok = s.post("/api/v1/auth/reset-password", json::object{{"token", token}, {"new_password", "Reset0Pass"}, {"confirm_password", "Reset0Pass"}});
    EXPECT_EQ(ok.status, 200u);
    // The new password meets the rules, so the refusal is due to the token, which works once.
    EXPECT_EQ(s.post("/api/v1/auth/reset-password", json::object{{"token", token}, {"new_password", "Other0Pass"}, {"confirm_password", "Other0Pass"}}).status, 400u);
    EXPECT_FALSE(s.get("/api/v1/auth/forgot-password/verify-token?token=" + token).json().at("valid").as_bool());
    EXPECT_EQ(s.post("/api/v1/auth/login", json::object{{"username", "rec@example.com"}, {"password", "Reset0Pass"}}).status, 200u);
    // The store keeps no token in the clear.
    std::ifstream db(s.dir() / "cloud.sqlite3", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(token), std::string::npos);
}

TEST(Accounts, ProfileEmailAndPhoneAreSetOnce) {
    Service s;
    auto token = s.user("prof@example.com");
    auto p = s.get("/api/v1/users/profile", token).json();
    EXPECT_EQ(str(p.at("profile"), "email"), "prof@example.com");
    // The account was made with an email only, so the phone number is still free to be set; the
    // nickname travels in the same request.
    auto put = s.call(http::verb::put, "/api/v1/users/profile", json::object{{"nickname", "小店主"}, {"phone", "13700000002"}}, token);
    ASSERT_EQ(put.status, 200u) << put.body;
    EXPECT_EQ(str(put.json().at("profile"), "phone"), "13700000002");
    EXPECT_EQ(str(put.json().at("profile"), "nickname"), "小店主");
    auto change = s.call(http::verb::put, "/api/v1/users/profile", json::object{{"email", "other@example.com"}}, token);
    // The email was set at registration, so a different one is refused.
    EXPECT_EQ(change.status, 400u);
    auto shortnick = s.call(http::verb::put, "/api/v1/users/profile", json::object{{"nickname", "a"}}, token);
    EXPECT_EQ(shortnick.status, 422u);
    // A nickname that is too short answers 422 with a list of errors in detail, unlike the plain
    // string that the 400 answers carry.
    EXPECT_EQ(str(shortnick.json().at("detail").as_array()[0], "msg"), "昵称至少2个字符");
}
