/*
 * Answers HTTP requests with canned replies from a background thread, so a test can call a
 * blocking client on its own thread. The constructor binds a port and starts the loop, which takes
 * one connection, reads one request, picks a reply by target and closes. Socket calls are
 * synchronous, so the io_context is never run. The two threads share the atomic stop flag and
 * request counter, and the destructor ends the loop before the members go away.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for download tests: fixed routes, one connection at a time.
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <string>
#include <thread>

namespace praven::test {

class LocalServer {
public:
    // Port 0 lets the system pick a free port. The acceptor is listening before the thread starts,
    // so an early client waits in the queue instead of being refused.
    LocalServer() : acceptor_(io_, {boost::asio::ip::make_address_v4("127.0.0.1"), 0}) {
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { loop(); });
    }
    ~LocalServer() {
        // Must come before the connect: otherwise the loop could take the wake-up connection for a
        // request and wait for data on a socket that stays open until after the join.
        stop_ = true;
        boost::system::error_code ec;
        boost::asio::ip::tcp::socket wake(io_);
        wake.connect(acceptor_.local_endpoint(), ec);  // unblocks accept
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requests() const { return requests_; }

private:
    void loop() {
        namespace http = boost::beast::http;
        while (!stop_) {
            boost::asio::ip::tcp::socket s(io_);
            boost::system::error_code ec;
            acceptor_.accept(s, ec);
            if (ec || stop_) break;
            boost::beast::flat_buffer buf;
            http::request<http::string_body> req;
            http::read(s, buf, req, ec);
            if (ec) continue;
            ++requests_;
            const std::string target(req.target());
            http::response<http::string_body> res{http::status::ok, 11};
            res.keep_alive(false);
            if (target == "/three") res.body() = std::string("\x00\x01\xff", 3);
            else if (target == "/png") res.body() = std::string("\x89PNG\r\n\x1a\n-data", 13);
            else if (target == "/empty") res.body() = "";
            else if (target == "/missing") res.result(http::status::not_found), res.body() = "no";
            else if (target == "/to-three") res.result(http::status::found), res.set(http::field::location, "/three");
            else if (target == "/to-file") res.result(http::status::found), res.set(http::field::location, "file:///etc/hostname");
            else if (target == "/big") res.body() = std::string(5000, 'x');
            else if (target == "/stall") {
                // Headers promise a body that never comes.
                std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc";
                boost::asio::write(s, boost::asio::buffer(head), ec);
                // The flag is checked every 50 ms, so the destructor need not wait out the full
                // 1.5 seconds.
                for (int i = 0; i < 30 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            } else res.result(http::status::not_found);
            // Sets Content-Length from the body, so it has to follow the route choice.
            res.prepare_payload();
            http::write(s, res, ec);
            s.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
        }
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace praven::test
