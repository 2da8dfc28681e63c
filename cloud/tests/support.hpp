#pragma once
// Test support: the service started in-process on a free port, and small HTTP and WebSocket clients.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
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
namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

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
inline Reply request(std::uint16_t port, http::verb method, const std::string& target, const std::string& body = "",
                     const std::map<std::string, std::string>& headers = {}, int timeout_ms = 30000) {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::milliseconds(timeout_ms));
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!body.empty()) req.set(http::field::content_type, "application/json");
    for (auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    req.prepare_payload();
    // Asynchronous steps, so the time-out applies (the stream's expiry does not cover blocking calls).
    beast::flat_buffer buf;
    http::response_parser<http::string_body> parser;
    parser.body_limit(512ull * 1024 * 1024);
    beast::error_code ec = asio::error::timed_out;
    http::async_write(stream, req, [&](beast::error_code wec, std::size_t) {
        if (wec) {
            ec = wec;
            return;
        }
        http::async_read(stream, buf, parser, [&](beast::error_code rec, std::size_t) { ec = rec; });
    });
    ioc.run_for(std::chrono::milliseconds(timeout_ms));
    Reply r;
    if (ec) return r;
    auto res = parser.release();
    r.status = res.result_int();
    r.body = res.body();
    for (auto& f : res) r.headers[cloud::lower(std::string(f.name_string()))] = std::string(f.value());
    return r;
}

// A WebSocket client that collects text messages.
class Channel {
public:
    Channel(std::uint16_t port, const std::string& target, const std::string& origin = "app://localhost")
        : ws_(ioc_) {
        auto& sock = beast::get_lowest_layer(ws_);
        sock.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        ws_.set_option(beast::websocket::stream_base::decorator([origin](beast::websocket::request_type& req) {
            if (!origin.empty()) req.set(http::field::origin, origin);
        }));
        ws_.handshake("127.0.0.1", target);
    }
    // The next message, or nullopt on close or time-out.
    std::optional<std::string> next(int timeout_ms = 10000) {
        beast::flat_buffer buf;
        std::optional<std::string> out;
        bool done = false;
        ws_.async_read(buf, [&](beast::error_code ec, std::size_t) {
            if (!ec) out = beast::buffers_to_string(buf.data());
            done = true;
        });
        ioc_.restart();
        ioc_.run_for(std::chrono::milliseconds(timeout_ms));
        if (!done) {
            beast::get_lowest_layer(ws_).cancel();
            ioc_.restart();
            ioc_.run_for(std::chrono::milliseconds(500));
            closed_ = true;
            return std::nullopt;
        }
        if (!out) closed_ = true;
        return out;
    }
    bool closed() const { return closed_; }

private:
    asio::io_context ioc_;
    beast::websocket::stream<beast::tcp_stream> ws_;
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
