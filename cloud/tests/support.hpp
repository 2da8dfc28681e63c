#pragma once
// Test support: the service started in-process on a free port, and small HTTP and WebSocket clients.
#include <boost/beast/http/verb.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "service/app.hpp"
#include "http/fetch.hpp"
#include "results/render.hpp"
#include "service/util.hpp"

namespace test {

namespace json = boost::json;
namespace http = boost::beast::http;
namespace fs = std::filesystem;

inline const char* kAdminPassword = "Admin12345";

inline fs::path fresh_dir(const std::string& tag) {
    auto d = fs::temp_directory_path() / ("praven-cloud-test-" + tag + "-" + cloud::random_hex(4));
    fs::remove_all(d);
    return d;
}

struct Reply {
    unsigned status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // lower-case names
    json::value json() const {
        boost::system::error_code ec;
        auto v = json::parse(body, ec);
        return ec ? json::value() : v;
    }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

// One request on a fresh connection; status 0 when the server closed without answering.
// The clients live in support.cpp, so the HTTP and WebSocket code is compiled once, not per test file.
Reply request(std::uint16_t port, http::verb method, const std::string& target, const std::string& body = "",
              const std::map<std::string, std::string>& headers = {}, int timeout_ms = 30000);

// A WebSocket client that collects text messages.
class Channel {
public:
    // With a token, it signs in as a browser does: offering the subprotocols "bearer" and the token.
    Channel(std::uint16_t port, const std::string& target, const std::string& token = "",
            const std::string& origin = "app://localhost");
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    // The next message, or nullopt on close or time-out.
    std::optional<std::string> next(int timeout_ms = 10000);
    bool closed() const { return closed_; }

private:
    struct Socket;
    std::unique_ptr<Socket> socket_;
    bool closed_ = false;
};

// The service in-process on a free port.
class Service {
public:
    explicit Service(fs::path dir = fresh_dir("svc"), int delay_ms = 0, bool test_control = true)
        : dir_(std::move(dir)), test_control_(test_control) {
        start(delay_ms);
    }
    ~Service() {
        stop();
        std::error_code ec;
        if (cleanup_) fs::remove_all(dir_, ec);
    }
    void start(int delay_ms = 0) {
        setenv("PRAVEN_ADMIN_PASSWORD", kAdminPassword, 1);
        cloud::Config cfg;
        cfg.port = 0;
        cfg.data_dir = dir_;
        cfg.task_delay_ms = delay_ms;
        cfg.test_control = test_control_;
        cfg.quiet = true;
        cfg.io_threads = 4;
        cfg.worker_threads = 4;
        app_ = std::make_unique<cloud::App>(cfg);
        port_ = app_->start();
    }
    void stop() {
        if (!app_) return;
        app_->stop();
        app_->wait();
        app_.reset();
    }
    void restart(int delay_ms = 0) {
        stop();
        start(delay_ms);
    }
    void keep_dir() { cleanup_ = false; }
    std::uint16_t port() const { return port_; }
    cloud::App& app() { return *app_; }
    const fs::path& dir() const { return dir_; }

    Reply call(http::verb m, const std::string& path, const json::value& body = nullptr, const std::string& token = "",
               std::map<std::string, std::string> headers = {}) {
        if (!token.empty()) headers["Authorization"] = "Bearer " + token;
        std::string text = body.is_null() ? "" : json::serialize(body);
        return request(port_, m, path, text, headers);
    }
    Reply get(const std::string& path, const std::string& token = "") { return call(http::verb::get, path, nullptr, token); }
    Reply post(const std::string& path, const json::value& body, const std::string& token = "") {
        return call(http::verb::post, path, body, token);
    }

    std::string login(const std::string& user, const std::string& password) {
        auto r = post("/api/v1/auth/login", json::object{{"username", user}, {"password", password}});
        EXPECT_EQ(r.status, 200u) << r.body;
        return std::string(r.json().at("access_token").as_string());
    }
    std::string admin() { return login("admin", kAdminPassword); }
    // Registers (captcha whitelisted in test mode) and signs in.
    std::string user(const std::string& email, const std::string& password = "Passw0rdX") {
        auto cap = get("/api/v1/auth/captcha").json();
        auto r = post("/api/v1/auth/register", json::object{{"email", email}, {"password", password},
                                                            {"captcha_key", cap.at("captcha_key")}});
        EXPECT_EQ(r.status, 200u) << r.body;
        return login(email, password);
    }

    // Polls a task until it reaches a final status (or the time runs out).
    json::object wait_task(std::int64_t id, const std::string& token, int timeout_ms = 30000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        json::object last;
        while (std::chrono::steady_clock::now() < until) {
            auto r = call(http::verb::post, "/api/v1/tasks/" + std::to_string(id) + "/poll", nullptr, token);
            if (r.status != 200) return json::object{{"http", r.status}};
            last = r.json().as_object();
            auto s = std::string(last.at("status").as_string());
            if (s == "success" || s == "failed" || s == "cancelled") return last;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return last;
    }

private:
    fs::path dir_;
    bool test_control_ = true;
    std::unique_ptr<cloud::App> app_;
    std::uint16_t port_ = 0;
    bool cleanup_ = true;
};

inline std::int64_t num(const json::value& v, const char* key) { return v.at(key).to_number<std::int64_t>(); }
inline std::string str(const json::value& v, const char* key) { return std::string(v.at(key).as_string()); }

}  // namespace test
