#include "bridge/file_server.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <climits>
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

// What an answer depends on, taken from a request's head while Beast's parser reads it. A
// connection keeps one, so its strings keep their room from one request to the next.
struct RequestHead {
    int version = 11;
    bool head_only = false;  // HEAD: the same head without the body
    std::string target;
    // The first Host, Range and Connection field, as a message's lookup finds them.
    std::string host, range, connection;
    bool has_host = false, has_range = false, has_connection = false;

    void clear() {
        version = 11;
        head_only = false;
        target.clear();
        host.clear();
        range.clear();
        connection.clear();
        has_host = has_range = has_connection = false;
    }

    // HTTP/1.1 keeps the connection unless it says "close"; HTTP/1.0 only when it says "keep-alive".
    bool keep_alive() const {
        if (version < 11) return has_connection && http::token_list{connection}.exists("keep-alive");
        return !has_connection || !http::token_list{connection}.exists("close");
    }
};

// Beast's request parser that keeps only what `RequestHead` holds: no header container and no
// body are built (a body is read and dropped), so reading a request allocates nothing.
class HeadReader final : public http::basic_parser<true> {
public:
    explicit HeadReader(RequestHead& into) : into_(into) {
        into_.clear();
        body_limit(1024 * 1024);  // bodies are not used; a small one is read and dropped
        header_limit(64 * 1024);  // a deep path of Chinese names is long once encoded
    }

private:
    void on_request_impl(http::verb method, beast::string_view, beast::string_view target, int version,
                         beast::error_code&) override {
        into_.head_only = method == http::verb::head;
        into_.target.assign(target.data(), target.size());
        into_.version = version;
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code&) override {}
    void on_field_impl(http::field name, beast::string_view, beast::string_view value, beast::error_code&) override {
        auto first = [&](std::string& text, bool& seen) {
            if (seen) return;
            seen = true;
            text.assign(value.data(), value.size());
        };
        if (name == http::field::host) first(into_.host, into_.has_host);
        else if (name == http::field::range) first(into_.range, into_.has_range);
        else if (name == http::field::connection) first(into_.connection, into_.has_connection);
    }
    void on_header_impl(beast::error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, beast::error_code&) override {}
    std::size_t on_body_impl(beast::string_view body, beast::error_code&) override { return body.size(); }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, beast::error_code&) override {
        return body.size();
    }
    void on_finish_impl(beast::error_code&) override {}

    RequestHead& into_;
};

void append_number(std::string& out, std::uint64_t n) {
    char text[20];
    const auto end = std::to_chars(text, text + sizeof text, n).ptr;
    out.append(text, static_cast<std::size_t>(end - text));
}

struct HeadField {
    std::string_view name, value;
};

// Appends an answer's head to `out` as it goes on the wire: the status line, `fields` in order,
// the Connection field the version needs to say `keep_alive`, and the length of the body.
void write_head(std::string& out, int version, http::status status, std::initializer_list<HeadField> fields,
                bool keep_alive, std::uint64_t length) {
    out += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    append_number(out, static_cast<unsigned>(status));
    out += ' ';
    const auto reason = http::obsolete_reason(status);
    out.append(reason.data(), reason.size());
    out += "\r\n";
    for (const auto& f : fields) {
        out += f.name;
        out += ": ";
        out += f.value;
        out += "\r\n";
    }
    // HTTP/1.1 keeps the connection unless told, HTTP/1.0 closes it unless told.
    if (version < 11 && keep_alive) out += "Connection: keep-alive\r\n";
    else if (version >= 11 && !keep_alive) out += "Connection: close\r\n";
    out += "Content-Length: ";
    append_number(out, length);
    out += "\r\n\r\n";
}

// "bytes <first>-<last>/<size>", or "bytes */<size>" without a range, in `text`.
std::string_view content_range(char (&text)[80], const std::optional<Range>& range, std::uint64_t size) {
    char* at = text;
    auto put = [&](std::string_view s) { at = std::copy(s.begin(), s.end(), at); };
    auto number = [&](std::uint64_t n) { at = std::to_chars(at, text + sizeof text, n).ptr; };
    put("bytes ");
    if (range) {
        number(range->first);
        put("-");
        number(range->last);
    } else {
        put("*");
    }
    put("/");
    number(size);
    return {text, static_cast<std::size_t>(at - text)};
}

// The part of an open file that follows an answer's head; none (fd -1) for a refusal.
struct Answer {
    int fd = -1;
    std::uint64_t offset = 0, length = 0;
};

// The file `path` names, opened for reading (closed on exec) with its size, when it is a regular
// file whose real place (links resolved) lies in a served root; -1 otherwise. A path below a
// root's canonical form is opened beneath that folder's handle; any other is resolved once: the
// file is first taken as a bare reference, which neither reads it nor waits on a pipe, its real
// place is read back from that reference, and only then is that same file opened.
int open_served(const std::string& path, std::uint64_t& size) {
    struct stat beneath {};
    if (const int fd = open_beneath_served_root(path, beneath); fd >= 0) {
        size = static_cast<std::uint64_t>(beneath.st_size);
        return fd;
    }
    const int ref = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (ref < 0) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(ref);
    int fd = -1;
    struct stat st {};
    if (::fstat(ref, &st) == 0 && S_ISREG(st.st_mode)) {
        char real[PATH_MAX];
        const ssize_t n = ::readlink(self.c_str(), real, sizeof real);
        if (n > 0 && n < static_cast<ssize_t>(sizeof real)) {
            if (is_served_canonical(fs::path(std::string(real, static_cast<std::size_t>(n)))))
                fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
        } else {  // no /proc: resolved by name, as the other commands do
            std::error_code ec;
            const fs::path place = fs::canonical(path, ec);
            if (!ec && is_served_canonical(place)) fd = ::open(place.c_str(), O_RDONLY | O_CLOEXEC);
        }
    }
    ::close(ref);
    if (fd >= 0) size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

// Appends the head of the answer to `req` to `out` and opens the file it names. `path` is room
// for the decoded path, kept by the connection.
Answer answer(const RequestHead& req, std::string_view self_host, const std::string& origin, std::string& path,
              std::string& out) {
    const bool keep = req.keep_alive();
    auto refuse = [&] {
        write_head(out, req.version, http::status::not_found, {}, keep, 0);
        return Answer{};
    };
    // Only requests addressed to our own loopback address and port: a page of another site that
    // rebinds its name to 127.0.0.1 sends its own host name and is refused.
    if (req.host != self_host) return refuse();
    decode_file_server_path(req.target, path);
    if (path.find('\0') != std::string::npos) return refuse();
    std::uint64_t size = 0;
    const int fd = open_served(path, size);
    if (fd < 0) return refuse();

    std::optional<Range> range;
    char range_text[80];
    if (req.has_range) {
        bool unsatisfiable = false;
        range = parse_range(req.range, size, unsatisfiable);
        if (unsatisfiable) {
            ::close(fd);
            write_head(out, req.version, http::status::range_not_satisfiable,
                       {{"Content-Range", content_range(range_text, std::nullopt, size)},
                        {"Access-Control-Allow-Origin", origin}},
                       keep, 0);
            return Answer{};
        }
    }
    const std::string_view mime = file_server_mime(path);
    Answer a{fd, 0, size};
    if (range) {
        a.offset = range->first;
        a.length = range->last - range->first + 1;
        write_head(out, req.version, http::status::partial_content,
                   {{"Content-Range", content_range(range_text, range, size)},
                    {"Content-Type", mime},
                    {"Access-Control-Allow-Origin", origin},
                    {"Accept-Ranges", "bytes"}},
                   keep, a.length);
    } else {
        write_head(out, req.version, http::status::ok,
                   {{"Content-Type", mime}, {"Access-Control-Allow-Origin", origin}, {"Accept-Ranges", "bytes"}},
                   keep, a.length);
    }
    return a;
}

// One connection: read a request, answer it, and go on while the client keeps the connection.
// A small answer (the head, and a part of the file up to kInline bytes) leaves in one write; a
// larger part is sent straight from disk with sendfile, a slice at a time, so a large file costs
// no memory and the other connections are served between its slices. The request's head, the
// decoded path and the answer's head live in the connection's own buffers, reused by every
// request it carries.
class Session : public std::enable_shared_from_this<Session> {
public:
    // `self_host`: the Host a request to us names, "127.0.0.1:<port>".
    Session(tcp::socket socket, const std::string& self_host, const std::string& origin)
        : socket_(std::move(socket)), timer_(socket_.get_executor()), self_host_(self_host), origin_(origin) {}
    ~Session() { close_file(); }

    void start() {
        beast::error_code ignored;
        socket_.native_non_blocking(true, ignored);
        // The head and the file of a large answer go out as two writes; without this the second
        // one would wait for the client's delayed acknowledgement.
        socket_.set_option(tcp::no_delay(true), ignored);
        out_.reserve(512);
        watch(std::chrono::seconds(60));
        read();
    }

private:
    static constexpr std::size_t kSlice = 1u << 20;
    static constexpr std::uint64_t kInline = 64u * 1024;
    using Clock = std::chrono::steady_clock;

    // An idle connection is closed after a while. One timer per connection, moved only when it
    // fires: setting a timer for every request costs system calls in the reactor.
    void watch(Clock::duration limit) {
        deadline_ = Clock::now() + limit;
        if (timing_) return;
        timing_ = true;
        timer_.expires_at(deadline_);
        timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
            auto self = weak.lock();
            if (!self) return;
            self->timing_ = false;
            if (ec || !self->socket_.is_open()) return;
            if (Clock::now() >= self->deadline_) return self->close();
            self->watch(self->deadline_ - Clock::now());
        });
    }

    void read() {
        reader_.emplace(request_);
        deadline_ = Clock::now() + std::chrono::seconds(60);
        take_request();
    }

    // Parses what has arrived (a pipelined request may be there already) and reads more until the
    // request is whole; then answers it. The reads go through the reactor: after a read that found
    // the socket empty it waits for the next request's event without another system call.
    void take_request() {
        while (buffer_.size() > 0) {
            beast::error_code ec;
            const std::size_t used = reader_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec && ec != http::error::need_more) return close();  // not a request we can read
            if (reader_->is_done()) return on_request();
            if (ec || used == 0) break;
        }
        const std::size_t room = beast::read_size(buffer_, 65536);
        if (room == 0) return close();
        socket_.async_read_some(buffer_.prepare(room), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            // An error, or the client closed the connection.
            if (ec) return self->close();
            self->buffer_.commit(n);
            self->take_request();
        });
    }

    void on_request() {
        // Every method is answered like GET; HEAD gets the same head without the body.
        out_.clear();
        answer_ = answer(request_, self_host_, origin_, path_, out_);
        keep_alive_ = request_.keep_alive();
        deadline_ = Clock::now() + std::chrono::seconds(300);
        if (answer_.fd < 0) return write_out(false);
        if (request_.head_only) {
            close_file();
            return write_out(false);
        }
        if (answer_.length <= kInline) {
            // A few bytes, as a player's probe of a clip's tail: read here and sent with the head.
            const std::size_t at = out_.size();
            out_.resize(at + static_cast<std::size_t>(answer_.length));
            std::size_t got = 0;
            while (got < answer_.length) {
                const ssize_t n = ::pread(answer_.fd, out_.data() + at + got, static_cast<std::size_t>(answer_.length) - got,
                                          static_cast<off_t>(answer_.offset + got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return close();  // the file got shorter than its head said
                got += static_cast<std::size_t>(n);
            }
            // The file is closed once the answer is out (after_answer): the client need not wait for that.
            return write_out(false);
        }
        // Corked until the file has gone out: the head leaves in one segment with the first bytes
        // of the file instead of a small segment of its own.
        cork(true);
        write_out(true);
    }

    // Sends what is left of `out_` now, waiting for room when the socket is full; then the file
    // (`then_file`) or the next request.
    void write_out(bool then_file) {
        while (sent_ < out_.size()) {
            const ssize_t n = ::send(socket_.native_handle(), out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL);
            if (n > 0) {
                sent_ += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this(), then_file](beast::error_code ec) {
                    if (ec) return self->close();
                    self->write_out(then_file);
                });
                return;
            }
            return close();
        }
        sent_ = 0;
        out_.clear();
        if (then_file) return send_slices();
        after_answer();
    }

    void send_slices() {
        const int sock = socket_.native_handle();
        std::size_t sent_now = 0;
        while (answer_.length > 0 && sent_now < kSlice) {
            off_t off = static_cast<off_t>(answer_.offset);
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(answer_.length, kSlice));
            const ssize_t n = ::sendfile(sock, answer_.fd, &off, want);
            if (n > 0) {
                answer_.offset += static_cast<std::uint64_t>(n);
                answer_.length -= static_cast<std::uint64_t>(n);
                sent_now += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](beast::error_code ec) {
                    if (ec) return self->close();
                    self->send_slices();
                });
                return;
            }
            // The client went away, or the file got shorter than its head said.
            return close();
        }
        if (answer_.length > 0) {
            // Let the other connections have their turn between two slices.
            asio::post(socket_.get_executor(), [self = shared_from_this()] { self->send_slices(); });
            return;
        }
        close_file();
        cork(false);
        after_answer();
    }

    void cork(bool on) {
        const int v = on ? 1 : 0;
        ::setsockopt(socket_.native_handle(), IPPROTO_TCP, TCP_CORK, &v, sizeof v);
    }

    void after_answer() {
        close_file();
        if (!keep_alive_) return close();
        read();
    }

    void close_file() {
        if (answer_.fd >= 0) ::close(answer_.fd);
        answer_.fd = -1;
    }

    void close() {
        close_file();
        beast::error_code ignored;
        timer_.cancel();
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        socket_.close(ignored);
    }

    tcp::socket socket_;
    asio::steady_timer timer_;
    Clock::time_point deadline_{};
    bool timing_ = false;
    beast::flat_buffer buffer_;
    RequestHead request_;
    std::optional<HeadReader> reader_;  // made anew in place for every request
    std::string path_;
    Answer answer_;
    std::string out_;
    std::size_t sent_ = 0;
    bool keep_alive_ = true;
    const std::string& self_host_;
    const std::string& origin_;
};

}  // namespace

struct FileServer::Impl {
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::string origin;
    std::uint16_t port = 0;
    std::string self_host;
    std::thread thread;

    // Connections are taken with accept4, so that each socket is closed on exec from its first
    // moment: no program the host starts meanwhile inherits one.
    void accept() {
        acceptor.async_wait(tcp::acceptor::wait_read, [this](beast::error_code ec) {
            if (!acceptor.is_open()) return;
            if (!ec) {
                const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0) {
                    beast::error_code assign_ec;
                    tcp::socket socket(io);
                    socket.assign(tcp::v4(), fd, assign_ec);
                    if (assign_ec) ::close(fd);
                    else std::make_shared<Session>(std::move(socket), self_host, origin)->start();
                }
            }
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
    // Closed on exec from its creation: the web process and every program the host starts would
    // otherwise keep the port bound after we quit.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return beast::error_code(errno, boost::system::system_category());
    acceptor.assign(ep.protocol(), fd, ec);
    if (ec) {
        ::close(fd);
        return ec;
    }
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
    impl->self_host = "127.0.0.1:" + std::to_string(impl->port);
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
    const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
    struct Row {
        std::string_view ext, mime;
    };
    static constexpr Row kTable[] = {
        {"png", "image/png"},   {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"webp", "image/webp"}, {"bmp", "image/bmp"},   {"mp4", "video/mp4"},   {"m4v", "video/mp4"},
        {"webm", "video/webm"}, {"mov", "video/quicktime"}, {"mp3", "audio/mpeg"}, {"wav", "audio/wav"},
        {"m4a", "audio/mp4"},   {"aac", "audio/aac"},   {"ogg", "audio/ogg"},   {"flac", "audio/flac"},
    };
    // The table's extensions are lower-case; the path's are compared as lower-cased.
    auto same = [&](std::string_view known) {
        if (known.size() != ext.size()) return false;
        for (std::size_t i = 0; i < ext.size(); ++i)
            if (lower(ext[i]) != known[i]) return false;
        return true;
    };
    for (const auto& row : kTable)
        if (same(row.ext)) return row.mime;
    return "application/octet-stream";
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return lower(c) - 'a' + 10;
}

}  // namespace

void decode_file_server_path(std::string_view target, std::string& out) {
    while (!target.empty() && target.front() == '/') target.remove_prefix(1);
    // Decoding only shortens the text: written in place into room for the whole target. A "%"
    // that does not start an escape is kept as it is.
    out.resize(target.size());
    char* at = out.data();
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && is_hex(target[i + 1]) && is_hex(target[i + 2])) {
            *at++ = static_cast<char>(hex_value(target[i + 1]) * 16 + hex_value(target[i + 2]));
            i += 2;
        } else {
            *at++ = target[i];
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    if (!is_valid_utf8(out)) out.assign(target.data(), target.size());
}

std::string file_server_path(std::string_view target) {
    std::string path;
    decode_file_server_path(target, path);
    return path;
}

}  // namespace praven::bridge
