/*
 * Listens on the loopback interface and carries HTTP requests to App::handle and WebSocket
 * channels to the hub. Impl accepts sockets, gives each its own strand and starts an HttpSession,
 * which reads a request, answers it and reads again while the connection is kept alive. An upgrade
 * request moves the socket into a WsSession, which pushes hub messages to the client. Pending
 * handlers hold a shared_ptr to their session, so a session ends when nothing is pending and
 * nobody else holds it. Work arriving from other threads is posted to the strand before it touches
 * session state.
 */
#include "http/server.hpp"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <fcntl.h>

#include <deque>
#include <fstream>

#include "service/app.hpp"
#include "http/channels.hpp"

namespace cloud {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// JSON bodies of 64 MiB and a little room for the envelope.
constexpr std::uint64_t kBodyLimit = 65ull * 1024 * 1024;

namespace {

// A hub subscriber that writes text messages to one client. queue_, closed_ and closing_ are
// touched only on the socket's strand, so they need no lock. It must be created through
// make_shared, since its handlers take shared_from_this.
class WsSession : public ChannelPeer, public std::enable_shared_from_this<WsSession> {
public:
    WsSession(App& app, tcp::socket&& socket) : app_(app), ws_(std::move(socket)) {}

    void start(http::request<http::string_body> req, std::string key, std::function<std::string()> hello, bool close_after,
               std::string protocol) {
        key_ = std::move(key);
        hello_ = std::move(hello);
        close_after_ = close_after;
        // Sets a handshake limit and pings for idle connections. They replace the deadlines of the
        // TCP stream, which must be off while the WebSocket layer has its own.
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        // A browser drops a channel whose answer does not name the subprotocol it offered.
        ws_.set_option(websocket::stream_base::decorator([protocol](websocket::response_type& res) {
            res.set(http::field::server, "praven-cloud");
            if (!protocol.empty()) res.set(http::field::sec_websocket_protocol, protocol);
        }));
        ws_.async_accept(req, beast::bind_front_handler(&WsSession::on_accept, shared_from_this()));
    }

    void send(std::string text) override {
        asio::post(ws_.get_executor(), [self = shared_from_this(), t = std::move(text)]() mutable {
            if (self->closed_) return;
            self->queue_.push_back(std::move(t));
            // A size of 1 means that no write is running, and a WebSocket stream allows only one
            // at a time. If a second message arrives during the first write, the size is 2 and
            // write_next picks it up on completion.
            if (self->queue_.size() == 1) self->write_next();
        });
    }

    void close() override {
        asio::post(ws_.get_executor(), [self = shared_from_this()] {
            if (self->closed_) return;
            // Messages already queued still go out; the completion of the last write then calls
            // do_close. With an empty queue the close starts at once.
            self->closing_ = true;
            if (self->queue_.empty()) self->do_close();
        });
    }

private:
    void on_accept(beast::error_code ec) {
        if (ec) return;
        {
            // The lock spans subscribing and building the first message, so no other holder of
            // channel_mutex can act between the two. send only posts, so nothing is written to the
            // network under the lock.
            std::lock_guard g(app_.channel_mutex);
            app_.hub.subscribe(key_, shared_from_this());
            if (hello_) {
                auto first = hello_();
                if (!first.empty()) send(std::move(first));
            }
        }
        // Comes after send, and both post to the same strand, so the first message is queued
        // before the close is seen.
        if (close_after_) close();
        do_read();
    }

    void do_read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // The client sends nothing we act on; reading keeps control frames flowing.
            if (ec) {
                self->closed_ = true;
                // This also runs after do_close, once the pending read ends, so the same peer can
                // be unsubscribed twice.
                self->app_.hub.unsubscribe(self->key_, self.get());
                return;
            }
            // What arrived is thrown away, or the buffer would grow with each message.
            self->buffer_.consume(self->buffer_.size());
            self->do_read();
        });
    }

    void write_next() {
        ws_.text(true);
        // The buffer refers to the string inside the deque, so the front is popped only when the
        // write is done. Adding at the back meanwhile does not move it.
        ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->closed_ = true;
                self->queue_.clear();
                return;
            }
            self->queue_.pop_front();
            if (!self->queue_.empty()) self->write_next();
            else if (self->closing_) self->do_close();
        });
    }

    void do_close() {
        // Set before the close handshake starts, so a send that was already posted finds it and
        // drops its text.
        closed_ = true;
        app_.hub.unsubscribe(key_, this);
        ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
    }

    App& app_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    std::string key_;
    std::function<std::string()> hello_;
    bool closed_ = false, closing_ = false, close_after_ = false;
};

// Handles one HTTP connection, one request at a time: the next read starts only when the answer
// has been written. keep_alive_, parser_ and buffer_ therefore belong to a single exchange at any
// moment.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(App& app, tcp::socket&& socket) : app_(app), stream_(std::move(socket)), timer_(stream_.get_executor()) {}

    void start() {
        // The accept handler runs on the acceptor's strand, so the first read is moved to this
        // socket's own.
        asio::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
    }

private:
    void do_read() {
        // A parser serves one message only, so each request gets a new one. buffer_ stays, because
        // it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(kBodyLimit);
        parser_->header_limit(64 * 1024);
        // The deadline covers both the idle wait for a request and the reading of its whole body.
        stream_.expires_after(std::chrono::seconds(300));
        http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
    }

    void on_read(beast::error_code ec, std::size_t) {
        if (ec == http::error::end_of_stream) return shutdown();
        if (ec == http::error::body_limit) {
            Response r = json_response(json::object{{"detail", "请求体过大"}}, 413);
            // The rest of the body is still unread on the socket, so the connection cannot be used
            // for another request.
            keep_alive_ = false;
            return write(std::move(r), parser_->get().version(), std::string(parser_->get()[http::field::origin]),
                         parser_->get().method() == http::verb::head);
        }
        // With no new operation started, the last reference to the session goes and the socket
        // closes with it.
        if (ec) return;
        auto req = parser_->release();
        if (websocket::is_upgrade(req)) return upgrade(std::move(req));

        Request r;
        r.method = req.method();
        r.body = std::move(req.body());
        r.content_type = std::string(req[http::field::content_type]);
        r.origin = std::string(req[http::field::origin]);
        r.authorization = std::string(req[http::field::authorization]);
        r.host = std::string(req[http::field::host]);
        r.range = std::string(req[http::field::range]);
        r.idempotency_key = std::string(req["Idempotency-Key"]);
        bool head = req.method() == http::verb::head;
        // HEAD is handled as GET, and the head flag later makes write leave out the body but keep
        // its length.
        if (head) r.method = http::verb::get;
        auto parsed = boost::urls::parse_origin_form(req.target());
        Response res;
        if (!parsed) {
            res = json_response(json::object{{"detail", "无效的请求地址"}}, 400);
        } else {
            r.url = *parsed;
            for (auto seg : r.url.segments()) r.segments.push_back(seg);
            // Empty segments are left out of path, while segments loses only the trailing ones.
            // For "/a//b/" path is "/a/b" and segments is "a", "", "b".
            std::string path;
            for (auto& s : r.segments) {
                if (s.empty()) continue;
                path += '/';
                path += s;
            }
            r.path = path.empty() ? "/" : path;
            while (!r.segments.empty() && r.segments.back().empty()) r.segments.pop_back();
            res = app_.handle(r);
        }
        keep_alive_ = req.keep_alive();
        if (res.later) {
            auto later = std::move(res.later);
            // The reply may come from any thread, hence the post to the strand before the stream
            // is used. version and origin are captured by value because req and r are gone by
            // then, and self keeps the connection open until the reply arrives.
            later->start([self = shared_from_this(), version = req.version(), origin = r.origin, head](Response done) {
                asio::post(self->stream_.get_executor(), [self, done = std::move(done), version, origin, head]() mutable {
                    self->answer(std::move(done), version, origin, head);
                });
            });
            return;
        }
        answer(std::move(res), req.version(), r.origin, head);
    }

    void answer(Response res, unsigned version, const std::string& origin, bool head) {
        // Checked before the delay, so a dropped answer is dropped at once. No read follows, which
        // ends the session.
        if (res.drop) {
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
            stream_.socket().close(ignored);
            return;
        }
        if (res.delay_ms > 0) {
            auto self = shared_from_this();
            timer_.expires_after(std::chrono::milliseconds(res.delay_ms));
            // The timer alone bounds this wait; write sets a new deadline for the stream.
            stream_.expires_never();
            timer_.async_wait([self, res = std::move(res), version, origin, head](beast::error_code) mutable {
                self->write(std::move(res), version, origin, head);
            });
            return;
        }
        write(std::move(res), version, origin, head);
    }

    void upgrade(http::request<http::string_body> req) {
        std::string origin(req[http::field::origin]);
        auto parsed = boost::urls::parse_origin_form(req.target());
        std::optional<ChannelTarget> target;
        // A missing Origin is accepted, as clients other than browsers need not send one. A bad
        // target, a refused origin or host and an unknown channel all leave target empty and get
        // the same 404.
        if (parsed && (origin.empty() || app_.origin_allowed(origin)) && app_.host_allowed(req[http::field::host]))
            target = channel_target(app_, *parsed,
                                    {std::string(req[http::field::authorization]),
                                     std::string(req[http::field::sec_websocket_protocol])});
        if (!target) {
            Response r = json_response(json::object{{"detail", "未知的通道"}}, 404);
            keep_alive_ = false;
            return write(std::move(r), req.version(), origin, false);
        }
        // The deadline is switched off before the socket moves to the WsSession. This session
        // starts nothing more and ends when upgrade returns.
        stream_.expires_never();
        auto ws = std::make_shared<WsSession>(app_, stream_.release_socket());
        ws->start(std::move(req), target->key, target->hello, target->close_after_hello, target->protocol);
    }

    void write(Response res, unsigned version, const std::string&, bool head) {
        auto self = shared_from_this();
        stream_.expires_after(std::chrono::seconds(300));
        auto apply = [&](auto& msg) {
            msg.version(version);
            msg.result(res.status);
            msg.set(http::field::server, "praven-cloud");
            msg.set(http::field::content_type, res.content_type);
            // Applied after the defaults, so a header from the handler can replace the server name
            // or the content type.
            for (auto& [k, v] : res.headers) msg.set(k, v);
            msg.keep_alive(keep_alive_);
        };
        if (!res.file.empty()) {
            http::response<http::file_body> msg;
            beast::error_code ec;
            msg.body().open(res.file.c_str(), beast::file_mode::scan, ec);
            // A file that cannot be opened turns the whole answer into a 404, which drops the
            // handler's status and headers and goes out through the string branch below.
            if (!ec) {
                apply(msg);
                msg.prepare_payload();
                // The size comes from the opened file, so HEAD reports the length a GET would send
                // without reading the content.
                if (head) {
                    auto size = msg.body().size();
                    http::response<http::empty_body> h;
                    apply(h);
                    h.content_length(size);
                    return send(std::move(h));
                }
                return send(std::move(msg));
            }
            res = json_response(json::object{{"detail", "文件不存在"}}, 404);
        }
        http::response<http::string_body> msg;
        apply(msg);
        if (!head) msg.body() = std::move(res.body);
        msg.prepare_payload();
        // prepare_payload saw an empty body, so the real length is set after it. res.body still
        // holds the text because it is moved only when head is false.
        if (head) msg.content_length(res.body.size());
        send(std::move(msg));
    }

    template <class Msg>
    void send(Msg&& msg) {
        // async_write keeps a reference to the message, so the completion handler holds it until
        // the last byte is out. A file body is read from disk during that time.
        auto sp = std::make_shared<std::decay_t<Msg>>(std::forward<Msg>(msg));
        auto self = shared_from_this();
        http::async_write(stream_, *sp, [self, sp](beast::error_code ec, std::size_t) {
            if (ec) return;
            if (!self->keep_alive_) return self->shutdown();
            self->do_read();
        });
    }

    void shutdown() {
        beast::error_code ec;
        // Closes only the sending side, so the client receives the whole answer followed by the
        // end of the stream.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    App& app_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    asio::steady_timer timer_;
    bool keep_alive_ = true;
};

// Sockets are opened without close-on-exec; a program the service starts must not inherit them.
void close_on_exec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

}  // namespace

// Held by shared_ptr, so a pending accept or close can finish after the Server object is gone. The
// io_context and the App are plain references and must outlive it.
struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
    Impl(App& a, asio::io_context& i) : app(a), ioc(i), acceptor(asio::make_strand(i)) {}
    App& app;
    asio::io_context& ioc;
    tcp::acceptor acceptor;

    void accept() {
        acceptor.async_accept(asio::make_strand(ioc), [self = shared_from_this()](beast::error_code ec, tcp::socket s) {
            // is_open catches an accept that had completed before the close but whose handler ran
            // after it. Other errors do not stop the loop.
            if (ec == asio::error::operation_aborted || !self->acceptor.is_open()) return;
            if (!ec) {
                self->serve(std::move(s));
                self->drain();
            }
            self->accept();
        });
    }

    // Each accept completion waits its turn behind every request already read, so accepting one
    // connection per completion lets a burst of clients sit in the listen queue for seconds while
    // the first ones are served. Whatever is queued is taken at once instead.
    void drain() {
        // The bound keeps a steady flow of clients from holding the strand, where a posted close
        // would otherwise wait.
        for (int i = 0; i < kDrainLimit; ++i) {
            beast::error_code ec;
            tcp::socket s = acceptor.accept(asio::make_strand(ioc), ec);
            if (ec) return;  // would_block: the queue is empty; anything else is met by the next async accept
            serve(std::move(s));
        }
    }

    void serve(tcp::socket s) {
        beast::error_code ignored;
        close_on_exec(s.native_handle());
        // Small messages go out at once instead of being held back to be joined with later ones.
        s.set_option(tcp::no_delay(true), ignored);
        std::make_shared<HttpSession>(app, std::move(s))->start();
    }

    static constexpr int kDrainLimit = 1024;
};

Server::Server(App& app, asio::io_context& ioc) : impl_(std::make_shared<Impl>(app, ioc)) {}
Server::~Server() { close(); }

// Failures such as a port in use are thrown, as these calls take no error code. With port 0 the
// system picks a free port, and the return value tells which.
std::uint16_t Server::listen(std::uint16_t port) {
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
    impl_->acceptor.open(ep.protocol());
    close_on_exec(impl_->acceptor.native_handle());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen(asio::socket_base::max_listen_connections);
    // The queue is drained with synchronous accepts, which must return at once when it is empty.
    impl_->acceptor.non_blocking(true);
    // Read before accept(), while no handler can be using the acceptor yet.
    auto bound = impl_->acceptor.local_endpoint().port();
    impl_->accept();
    return bound;
}

// May be called from any thread and more than once; the destructor calls it again. It returns
// before the acceptor is closed, which needs a running io_context. Closing cancels the pending
// accept and so ends the loop, while open connections carry on.
void Server::close() {
    if (!impl_) return;
    asio::post(impl_->acceptor.get_executor(), [impl = impl_] {
        beast::error_code ec;
        impl->acceptor.close(ec);
    });
}

}  // namespace cloud
