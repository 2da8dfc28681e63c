#include "bridge/file_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/pct_string_view.hpp>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "bridge/fs_util.hpp"
#include "bridge/served_roots.hpp"
#include "bridge/text_util.hpp"

namespace praven::bridge {
namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

struct Range {
    std::uint64_t first, last;
};

// "bytes=a-b", "bytes=a-" or "bytes=-n" for a body of `size` bytes. nullopt: no usable single
// range (the whole file is sent); `unsatisfiable` set: answer 416.
std::optional<Range> parse_range(std::string_view h, std::uint64_t size, bool& unsatisfiable) {
    unsatisfiable = false;
    constexpr std::string_view kPrefix = "bytes=";
    if (h.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    h.remove_prefix(kPrefix.size());
    while (!h.empty() && h.front() == ' ') h.remove_prefix(1);
    while (!h.empty() && h.back() == ' ') h.remove_suffix(1);
    if (h.find(',') != std::string_view::npos) return std::nullopt;  // several ranges: whole file
    const auto dash = h.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view s, std::uint64_t& v) {
        if (s.empty()) return false;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    std::string_view a = h.substr(0, dash), b = h.substr(dash + 1);
    std::uint64_t first = 0, last = 0;
    if (a.empty()) {
        std::uint64_t n = 0;
        if (!number(b, n)) return std::nullopt;
        if (n == 0 || size == 0) {
            unsatisfiable = true;
            return std::nullopt;
        }
        first = n >= size ? 0 : size - n;
        last = size - 1;
    } else {
        if (!number(a, first)) return std::nullopt;
        if (b.empty()) last = size == 0 ? 0 : size - 1;
        else if (!number(b, last) || last < first) return std::nullopt;
        if (first >= size) {
            unsatisfiable = true;
            return std::nullopt;
        }
        if (last >= size) last = size - 1;
    }
    return Range{first, last};
}

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

Response not_found(const Request& req) {
    Response res{http::status::not_found, req.version()};
    res.keep_alive(req.keep_alive());
    res.prepare_payload();
    return res;
}

Response answer(const Request& req, std::uint16_t port, const std::string& origin) {
    // Only requests addressed to our own loopback address and port: a page of another site that
    // rebinds its name to 127.0.0.1 sends its own host name and is refused.
    if (req[http::field::host] != "127.0.0.1:" + std::to_string(port)) return not_found(req);
    const std::string path = file_server_path(req.target());
    if (path.find('\0') != std::string::npos) return not_found(req);
    std::error_code ec;
    const fs::path canon = fs::canonical(path, ec);
    if (ec || !is_served(canon)) return not_found(req);
    auto data = read_whole_file(canon);
    if (!data) return not_found(req);

    Response res{http::status::ok, req.version()};
    res.set(http::field::content_type, file_server_mime(path));
    res.set(http::field::access_control_allow_origin, origin);
    res.set(http::field::accept_ranges, "bytes");
    res.keep_alive(req.keep_alive());
    const std::uint64_t size = data->size();
    if (auto h = req.find(http::field::range); h != req.end()) {
        bool unsatisfiable = false;
        auto range = parse_range(h->value(), size, unsatisfiable);
        if (unsatisfiable) {
            Response bad{http::status::range_not_satisfiable, req.version()};
            bad.set(http::field::content_range, "bytes */" + std::to_string(size));
            bad.set(http::field::access_control_allow_origin, origin);
            bad.keep_alive(req.keep_alive());
            bad.prepare_payload();
            return bad;
        }
        if (range) {
            res.result(http::status::partial_content);
            res.set(http::field::content_range, "bytes " + std::to_string(range->first) + "-" +
                                                     std::to_string(range->last) + "/" + std::to_string(size));
            res.body() = data->substr(range->first, range->last - range->first + 1);
            res.prepare_payload();
            return res;
        }
    }
    res.body() = std::move(*data);
    res.prepare_payload();
    return res;
}

// One connection: read a request, answer it, and go on while the client keeps the connection.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, std::uint16_t port, const std::string& origin)
        : stream_(std::move(socket)), port_(port), origin_(origin) {}

    void start() { read(); }

private:
    void read() {
        parser_.emplace();
        parser_->body_limit(1024 * 1024);  // bodies are not used; a small one is read and dropped
        parser_->header_limit(64 * 1024);  // a deep path of Chinese names is long once encoded
        stream_.expires_after(std::chrono::seconds(60));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        if (ec) return close();
        Request req = parser_->release();
        // Every method is answered like GET; the file is read here, on the one server thread,
        // so requests are served one at a time in arrival order.
        res_ = std::make_shared<Response>(answer(req, port_, origin_));
        stream_.expires_after(std::chrono::seconds(300));
        http::async_write(stream_, *res_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || !self->res_->keep_alive()) return self->close();
            self->res_.reset();
            self->read();
        });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<Response> res_;
    std::uint16_t port_;
    const std::string& origin_;
};

}  // namespace

struct FileServer::Impl {
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::string origin;
    std::uint16_t port = 0;
    std::thread thread;

    void accept() {
        acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
            if (!acceptor.is_open()) return;
            if (!ec) std::make_shared<Session>(std::move(socket), port, origin)->start();
            accept();
        });
    }

    // `serve_local_files`: the request loop, until the io context is stopped.
    void serve_local_files() { io.run(); }
};

namespace {

beast::error_code bind_to(tcp::acceptor& acceptor, std::uint16_t port) {
    beast::error_code ec;
    const tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), port);
    if (acceptor.is_open()) acceptor.close(ec);
    acceptor.open(ep.protocol(), ec);
    if (ec) return ec;
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    acceptor.bind(ep, ec);
    if (ec) return ec;
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    return ec;
}

}  // namespace

FileServer::FileServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<std::unique_ptr<FileServer>> FileServer::start(const FileServerOptions& options) {
    auto impl = std::make_unique<Impl>();
    impl->origin = options.allowed_origin;
    beast::error_code ec = bind_to(impl->acceptor, options.preferred_port);
    if (ec && options.preferred_port != 0) ec = bind_to(impl->acceptor, 0);
    if (ec) return fail("无法启动文件服务器: " + describe(std::error_code(ec.value(), std::system_category())));
    impl->port = impl->acceptor.local_endpoint().port();
    impl->accept();
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->serve_local_files(); });
    return std::unique_ptr<FileServer>(new FileServer(std::move(impl)));
}

FileServer::~FileServer() {
    if (!impl_) return;
    asio::post(impl_->io, [i = impl_.get()] {
        beast::error_code ignored;
        i->acceptor.close(ignored);
        i->io.stop();
    });
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::uint16_t FileServer::port() const { return impl_->port; }

Result<std::uint16_t> start_file_server(const FileServerOptions& options) {
    auto server = FileServer::start(options);
    if (!server) return fail(server.error());
    const std::uint16_t port = (*server)->port();
    file_server_port.store(port);
    std::cerr << "[file-server] 启动于 127.0.0.1:" << port << std::endl;
    // Serves until the process ends; never stopped or joined.
    static std::unique_ptr<FileServer> process_server;
    process_server = std::move(*server);
    return port;
}

std::string_view file_server_mime(std::string_view path) {
    const auto dot = path.rfind('.');
    std::string ext(dot == std::string_view::npos ? path : path.substr(dot + 1));
    for (char& c : ext) c = lower(c);
    struct Row {
        std::string_view ext, mime;
    };
    static constexpr Row kTable[] = {
        {"png", "image/png"},   {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"webp", "image/webp"}, {"bmp", "image/bmp"},   {"mp4", "video/mp4"},   {"m4v", "video/mp4"},
        {"webm", "video/webm"}, {"mov", "video/quicktime"}, {"mp3", "audio/mpeg"}, {"wav", "audio/wav"},
        {"m4a", "audio/mp4"},   {"aac", "audio/aac"},   {"ogg", "audio/ogg"},   {"flac", "audio/flac"},
    };
    for (const auto& row : kTable)
        if (row.ext == ext) return row.mime;
    return "application/octet-stream";
}

std::string file_server_path(std::string_view target) {
    while (!target.empty() && target.front() == '/') target.remove_prefix(1);
    // A "%" that does not start an escape is kept as it is: escape it, so the decoder sees only
    // well-formed escapes.
    std::string escaped;
    escaped.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && !(i + 2 < target.size() && is_hex(target[i + 1]) && is_hex(target[i + 2])))
            escaped += "%25";
        else
            escaped += target[i];
    }
    auto pct = boost::urls::make_pct_string_view(escaped);
    if (!pct) return std::string(target);
    std::string decoded = pct->decode();
    if (!is_valid_utf8(decoded)) return std::string(target);
    return decoded;
}

}  // namespace praven::bridge
