// The test clients: one HTTP request on a fresh connection, and a WebSocket that collects text
// messages. Kept out of support.hpp so that Beast's templates are compiled once for all test files.
#include "support.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace test {

namespace beast = boost::beast;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Chains the read onto the write's completion and runs both on a private io_context. A failed
// write or read, or running out of time, gives a Reply with status 0, while a failed connect
// throws.
Reply request(std::uint16_t port, http::verb method, const std::string& target, const std::string& body,
              const std::map<std::string, std::string>& headers, int timeout_ms) {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::milliseconds(timeout_ms));
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!body.empty()) req.set(http::field::content_type, "application/json");
    // Applied after the defaults, and set() replaces, so a caller's own Content-Type or Host wins.
    for (auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    // Derives Content-Length from the body, so it has to follow the body's assignment.
    req.prepare_payload();
    // Asynchronous steps, so the time-out applies (the stream's expiry does not cover blocking calls).
    beast::flat_buffer buf;
    http::response_parser<http::string_body> parser;
    parser.body_limit(512ull * 1024 * 1024);
    // Starts as a time-out, so if run_for ends before a handler has stored a result, the request
    // still counts as failed.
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
    // If a header repeats, the last value is kept.
    for (auto& f : res) r.headers[cloud::lower(std::string(f.name_string()))] = std::string(f.value());
    return r;
}

// ws is built on ioc, so ioc must be declared first; it is then also destroyed last.
struct Channel::Socket {
    asio::io_context ioc;
    beast::websocket::stream<beast::tcp_stream> ws{ioc};
};

Channel::Channel(std::uint16_t port, const std::string& target, const std::string& token, const std::string& origin)
    : socket_(std::make_unique<Socket>()) {
    auto& ws = socket_->ws;
    beast::get_lowest_layer(ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // Has to be set before the handshake, because it edits the upgrade request that the handshake
    // sends.
    ws.set_option(beast::websocket::stream_base::decorator([origin, token](beast::websocket::request_type& req) {
        if (!origin.empty()) req.set(http::field::origin, origin);
        if (!token.empty()) req.set(http::field::sec_websocket_protocol, "bearer, " + token);
    }));
    ws.handshake("127.0.0.1", target);
}

// Defined here because unique_ptr needs the complete Socket to delete it.
Channel::~Channel() = default;

std::optional<std::string> Channel::next(int timeout_ms) {
    auto& [ioc, ws] = *socket_;
    beast::flat_buffer buf;
    std::optional<std::string> out;
    bool done = false;
    ws.async_read(buf, [&](beast::error_code ec, std::size_t) {
        if (!ec) out = beast::buffers_to_string(buf.data());
        done = true;
    });
    // A context that ran out of work stays stopped, so without this a second call would return at
    // once.
    ioc.restart();
    ioc.run_for(std::chrono::milliseconds(timeout_ms));
    if (!done) {
        // The pending read refers to this function's locals. Cancelling it and running the context
        // again lets its handler finish before they go away. A time-out therefore ends the
        // channel, and closed() reports true afterwards.
        beast::get_lowest_layer(ws).cancel();
        ioc.restart();
        ioc.run_for(std::chrono::milliseconds(500));
        closed_ = true;
        return std::nullopt;
    }
    if (!out) closed_ = true;
    return out;
}

}  // namespace test
