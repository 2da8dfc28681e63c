#pragma once
// A small blocking HTTP/1.1 client over one keep-alive connection to 127.0.0.1, for tests and
// benchmarks of the file server.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <string>

namespace praven::test {

class LoopbackClient {
public:
    explicit LoopbackClient(std::uint16_t port) : port_(port), socket_(io_) {
        socket_.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
    }

    using Response = boost::beast::http::response<boost::beast::http::string_body>;

    Response request(const std::string& target, boost::beast::http::verb verb = boost::beast::http::verb::get,
                     std::string host = {}, std::string range = {}) {
        namespace http = boost::beast::http;
        http::request<http::string_body> req{verb, target, 11};
        req.set(http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port_) : host);
        if (!range.empty()) req.set(http::field::range, range);
        if (verb == http::verb::post) req.body() = "ignored";
        req.keep_alive(true);
        req.prepare_payload();
        http::write(socket_, req);
        // The answer to HEAD has a Content-Length but no body: the parser must not wait for one.
        http::response_parser<http::string_body> parser;
        parser.body_limit(boost::none);
        if (verb == http::verb::head) parser.skip(true);
        http::read(socket_, buffer_, parser);
        return parser.release();
    }

private:
    std::uint16_t port_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

}  // namespace praven::test
