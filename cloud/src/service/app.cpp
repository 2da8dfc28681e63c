/*
 * Runs the local HTTP service from start-up to shutdown and answers its requests. The constructor
 * prepares directories, key, store, drawing pool, task engine and routes; start then sets the port
 * that media addresses are built from. handle checks Host and Origin, chooses an API route, a
 * media file or the web build, and turns exceptions into answers; API routes pass authenticate
 * first. stop signals the end, and wait joins the request threads before the drawing pool and
 * closes the store's writes last. Channel messages go through Hub, which sends outside its lock.
 */
#include "service/app.hpp"
#include "service/route_groups.hpp"

#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>

#include "http/server.hpp"
#include "domain/tasks.hpp"

namespace cloud {

namespace {
// Nice value of the drawing threads: they still get about a tenth of a busy core each.
constexpr int kWorkerNice = 10;
}  // namespace

// Uses up one planned fault: a counter of 2 answers true twice and then false. The test and the
// decrement are separate steps, so the caller holds the faults mutex, as authenticate does.
bool Faults::take(int& counter) {
    if (counter <= 0) return false;
    --counter;
    return true;
}

// Stores a weak reference, so a subscription does not keep a peer alive. One key can hold many
// peers, and subscribing the same peer twice makes it receive each message twice.
void Hub::subscribe(const std::string& key, const std::shared_ptr<ChannelPeer>& peer) {
    std::lock_guard g(mutex_);
    peers_.emplace(key, peer);
}

// Removes each entry of this peer under the key and also sweeps out entries whose peer is already
// gone.
void Hub::unsubscribe(const std::string& key, const ChannelPeer* peer) {
    std::lock_guard g(mutex_);
    auto [b, e] = peers_.equal_range(key);
    for (auto it = b; it != e;) {
        auto sp = it->second.lock();
        if (!sp || sp.get() == peer) it = peers_.erase(it);
        else ++it;
    }
}

// Collects strong references under the lock and sends after releasing it. A send that came back
// into the hub would otherwise deadlock on the mutex, and a slow one would hold up the other keys.
// The references keep the peers alive until their send returns. Expired entries are dropped on the
// way.
void Hub::publish(const std::string& key, const std::string& text) {
    std::vector<std::shared_ptr<ChannelPeer>> targets;
    {
        std::lock_guard g(mutex_);
        auto [b, e] = peers_.equal_range(key);
        for (auto it = b; it != e;) {
            if (auto sp = it->second.lock()) {
                targets.push_back(std::move(sp));
                ++it;
            } else {
                it = peers_.erase(it);
            }
        }
    }
    for (auto& t : targets) t->send(text);
}

// The entries are erased before the peers are closed, so a publish that starts in between no
// longer finds them. As in publish, the calls to the peers happen outside the lock.
void Hub::close_all(const std::string& key) {
    std::vector<std::shared_ptr<ChannelPeer>> targets;
    {
        std::lock_guard g(mutex_);
        auto [b, e] = peers_.equal_range(key);
        for (auto it = b; it != e; ++it)
            if (auto sp = it->second.lock()) targets.push_back(std::move(sp));
        peers_.erase(key);
    }
    for (auto& t : targets) t->close();
}

// Counts live peers and leaves expired entries in place.
std::size_t Hub::count(const std::string& key) {
    std::lock_guard g(mutex_);
    std::size_t n = 0;
    auto [b, e] = peers_.equal_range(key);
    for (auto it = b; it != e; ++it)
        if (!it->second.expired()) ++n;
    return n;
}

// Returns the stored key, or makes and saves a new one when the file is missing or too short.
// Values sealed under a former key cannot be opened with a new one, so this file has to be kept
// together with the store.
static std::string load_or_create_key(const fs::path& file) {
    std::string key(crypto_secretbox_KEYBYTES, '\0');
    std::ifstream in(file, std::ios::binary);
    if (in && in.read(key.data(), static_cast<std::streamsize>(key.size())) && in.gcount() == (std::streamsize)key.size())
        return key;
    randombytes_buf(key.data(), key.size());
    // Written beside the target and renamed over it, so the final name does not show a
    // half-written key to a later start.
    auto tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(key.data(), static_cast<std::streamsize>(key.size()));
    }
    ::chmod(tmp.c_str(), 0600);
    fs::rename(tmp, file);
    return key;
}

// The order matters. libsodium is initialised before the key may need random bytes, and the
// directories exist before the key and the store are opened in them. The schema comes before the
// admin and configuration steps that work on the store, and the worker pool before the task
// engine.
App::App(Config c) : cfg(std::move(c)) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    fs::create_directories(cfg.data_dir);
    ::chmod(cfg.data_dir.c_str(), 0700);
    fs::create_directories(media_dir());
    fs::create_directories(outbox_dir());
    fs::create_directories(sandbox_dir());
    secret_key_ = load_or_create_key(cfg.data_dir / "secret.key");
    db = std::make_unique<Db>(store_file());
    ::chmod(store_file().c_str(), 0600);
    task_delay_ms = cfg.task_delay_ms;
    captcha_whitelisted = cfg.test_control;
    init_schema(*db);
    ensure_admin(*this);
    seed_config(*this);
    // hardware_concurrency may return 0 when the count is unknown; the floor of 2 covers that.
    int hw = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    // Results are drawn at a lower CPU priority than requests are answered: under a burst of
    // submits the drawing of earlier tasks otherwise takes the cores from the request threads and
    // the submits wait. The pool's threads take the priority of the thread that starts them.
    std::thread([&] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNice);
        // The helper thread is joined at once, so workers is set before the engine is built, and
        // the lowered priority does not stick to the constructing thread.
        workers = std::make_unique<asio::thread_pool>(cfg.worker_threads > 0 ? cfg.worker_threads : hw);
    }).join();
    engine = std::make_unique<TaskEngine>(*this);
    add_route_groups(*this);
}

App::~App() {
    stop();
    wait();
}

// Listens first, because the port actually bound is needed for media addresses and is the return
// value. Unfinished work is then picked up before the request threads start running handlers.
std::uint16_t App::start() {
    server_ = std::make_unique<Server>(*this, ioc);
    port = server_->listen(cfg.port);
    engine->recover();
    int n = cfg.io_threads > 0 ? cfg.io_threads : static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    for (int i = 0; i < n; ++i)
        threads_.emplace_back([this] {
            // A failing handler is logged and the thread carries on (the task engine retries its own
            // failed writes, so none of them ends here).
            for (;;) {
                try {
                    // run returns normally once the context is stopped or out of work, and that
                    // ends the thread. After an exception it may be called again without a
                    // restart.
                    ioc.run();
                    return;
                } catch (const std::exception& e) {
                    log(std::string("unhandled error: ") + e.what());
                }
            }
        });
    return port;
}

// Signals only and does not wait. Programs run for results poll ioc.stopped(), so this also ends a
// running ffmpeg or espeak-ng child.
void App::stop() {
    if (server_) server_->close();
    ioc.stop();
}

// Can be called again, as the destructor does: joined threads are cleared and each pointer is
// tested first. The request threads are joined before the drawing pool.
void App::wait() {
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    if (workers) workers->join();
    // Writes still queued are committed while their answers can still be posted to the threads' queue.
    if (db) db->close_writes();
}

std::string App::public_base() const { return "http://127.0.0.1:" + std::to_string(port); }

// Accepts exactly what store_media produces: 32 lower-case hex digits, a dot and a known
// extension. Slashes and ".." therefore cannot occur in a name. A file still being written ends in
// ".png.part", whose extension is not in the list, so it is not served.
static bool valid_media_name(std::string_view name) {
    auto dot = name.find('.');
    if (dot != 32) return false;
    for (std::size_t i = 0; i < 32; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    auto ext = name.substr(33);
    return ext == "png" || ext == "jpg" || ext == "webp" || ext == "gif" || ext == "mp4" || ext == "mp3" ||
           ext == "wav" || ext == "webm" || ext == "bin";
}

std::string App::store_media(std::string_view bytes, std::string_view ext) {
    std::string name = random_hex(16) + "." + std::string(ext);
    auto file = media_dir() / name;
    // The bytes go to a ".part" name first and are renamed when written, so a reader does not meet
    // a partial file under the final name.
    auto tmp = media_dir() / (name + ".part");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("media write failed");
    }
    fs::rename(tmp, file);
    return public_base() + "/media/" + name;
}

// Turns an address into a file on disk when it names media of this service, given either as a bare
// "/media/..." path or as a full URL. Anything else gives nullopt.
std::optional<fs::path> App::media_file(std::string_view address) const {
    std::string_view path = address;
    if (starts_with(address, "http://") || starts_with(address, "https://")) {
        auto u = boost::urls::parse_absolute_uri(address);
        if (!u) return std::nullopt;
        auto host = u->host();
        if (host != "127.0.0.1" && host != "localhost") return std::nullopt;
        // An address without an explicit port yields 0 here, so it does not match the bound port.
        if (u->port_number() != port) return std::nullopt;
        // The path is taken undecoded; a percent sign in the name then fails the name test.
        path = u->encoded_path();
    }
    if (!starts_with(path, "/media/")) return std::nullopt;
    auto name = path.substr(7);
    if (!valid_media_name(name)) return std::nullopt;
    auto file = media_dir() / std::string(name);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

// Reads an image from a data URL or from our own media directory. It makes no network request, so
// an address on another host gives nullopt.
std::optional<std::string> App::read_own_image(std::string_view address) const {
    if (auto d = parse_data_url(address)) {
        if (!starts_with(d->mime, "image/")) return std::nullopt;
        return std::move(d->bytes);
    }
    auto file = media_file(address);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

// The lock keeps lines from different threads from mixing.
void App::log(std::string_view line) {
    std::lock_guard g(log_mutex_);
    std::cerr << "[praven-cloud] " << line << std::endl;
}

bool App::origin_allowed(std::string_view origin) const {
    if (origin == "app://localhost") return true;
    auto u = boost::urls::parse_absolute_uri(origin);
    if (!u) return false;
    if (u->scheme() != "http" && u->scheme() != "https") return false;
    if (u->has_userinfo() || !u->encoded_path().empty() || u->has_query() || u->has_fragment()) return false;
    auto host = u->host();
    return host == "127.0.0.1" || host == "localhost";
}

// A browser sends the host name the page was opened with, so a foreign name that happens to
// resolve to this machine is refused here.
bool App::host_allowed(std::string_view host) const {
    if (host.empty()) return true;  // non-browser clients; browsers always send one
    std::string_view name = host;
    if (starts_with(name, "[")) {
        auto close = name.find(']');
        if (close == std::string_view::npos) return false;
        // The brackets are kept, and the port behind them is dropped: "[::1]:8080" becomes
        // "[::1]". Splitting at the last colon would cut an IPv6 address without a port in half.
        name = name.substr(0, close + 1);
    } else if (auto colon = name.rfind(':'); colon != std::string_view::npos) {
        name = name.substr(0, colon);
    }
    auto l = lower(name);
    return l == "127.0.0.1" || l == "localhost" || l == "[::1]";
}

// Encrypts with the secret key and returns base64 of nonce, authentication tag and ciphertext in
// that order; unseal relies on this layout. With a 24-byte nonce and a 16-byte tag, 10 plain bytes
// take 50 before base64. A fresh random nonce each time makes equal texts seal differently.
std::string App::seal(std::string_view plain) const {
    std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, reinterpret_cast<const unsigned char*>(secret_key_.data()));
    return base64_encode(out);
}

// The length is checked first, since the subtraction below would otherwise wrap around. A changed
// byte or a different key fails the tag check and gives nullopt, not garbled text.
std::optional<std::string> App::unseal(std::string_view sealed) const {
    auto raw = base64_decode(sealed);
    if (!raw || raw->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    auto* nonce = reinterpret_cast<const unsigned char*>(raw->data());
    std::string plain(raw->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   raw->size() - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(secret_key_.data())) != 0)
        return std::nullopt;
    return plain;
}

std::optional<User> App::session_user(const std::string& token) {
    if (token.empty()) return std::nullopt;
    // Every request reads its session: on the read connection it never waits for a commit.
    auto lock = db->read_lock();
    auto st = db->read_prepare(
        "SELECT u.id, u.username, u.email, u.phone, u.nickname, u.is_admin, u.status FROM sessions s "
        "JOIN users u ON u.id = s.user_id WHERE s.token_hash = ? AND s.expires_at > ?");
    // The store holds a hash of the token, so the token is hashed for the lookup. Expired sessions
    // are left out by the query itself.
    st.args(sha256_hex(token), now_ms());
    if (!st.step()) return std::nullopt;
    User u;
    // The column numbers follow the order of the SELECT list; change both together.
    u.id = st.i64(0);
    u.username = st.text(1);
    u.email = st.text(2);
    u.phone = st.text(3);
    u.nickname = st.text(4);
    u.is_admin = st.i64(5) != 0;
    u.status = st.text(6);
    return u;
}

// Sets req.user for the handler or refuses the request. With optional access a missing, expired or
// disabled account goes on as anonymous; otherwise it ends in 401 or 403. Admin rights are checked
// last.
void App::authenticate(Request& req, Access access) {
    if (access == Access::None) return;
    std::string token;
    // "bearer " has seven characters and is compared without regard to case. Other schemes leave
    // the token empty, which session_user answers with no user.
    if (req.authorization.size() > 7 && lower(req.authorization.substr(0, 7)) == "bearer ")
        token = trim(req.authorization.substr(7));
    req.user = session_user(token);
    if (req.user) {
        std::lock_guard g(faults.mutex);
        // The test fault is taken only when a real session was found, so requests without a valid
        // login do not use it up.
        if (faults.take(faults.unauthorized_count)) req.user.reset();
    }
    if (!req.user) {
        if (access == Access::Optional) return;
        // The lines after this block read req.user, so they depend on refuse leaving by an
        // exception.
        refuse(401, "登录已过期，请重新登录");
    }
    if (req.user->status == "disabled" || req.user->status == "deactivated" || req.user->status == "archived") {
        if (access == Access::Optional) {
            req.user.reset();
            return;
        }
        refuse(403, "账号已被停用，请联系管理员");
    }
    if (access == Access::Admin && !req.user->is_admin) refuse(403, "需要管理员权限");
}

// Chosen by the extension alone, in either case; the contents are not looked at. Unknown
// extensions become plain binary data.
static std::string content_type_for(const fs::path& p) {
    auto ext = lower(p.extension().string());
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".json") return "application/json";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".webp") return "image/webp";
    if (ext == ".gif") return "image/gif";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".mp4") return "video/mp4";
    if (ext == ".webm") return "video/webm";
    if (ext == ".mp3") return "audio/mpeg";
    if (ext == ".wav") return "audio/wav";
    if (ext == ".woff2") return "font/woff2";
    if (ext == ".woff") return "font/woff";
    if (ext == ".ttf") return "font/ttf";
    if (ext == ".txt" || ext == ".md") return "text/plain; charset=utf-8";
    if (ext == ".wasm") return "application/wasm";
    return "application/octet-stream";
}

// Serves one of our media files, honouring a single byte range (video players seek with it).
// Every answer carries the same CORS header whether or not the request had an Origin: the answer
// is cached as immutable, and a picture first shown by a plain <img> is later drawn on a canvas
// by an anonymous CORS load that the cache answers.
static Response media_response(const fs::path& file, const std::string& range) {
    Response r;
    r.content_type = content_type_for(file);
    r.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    r.headers.emplace_back("Access-Control-Allow-Origin", "*");
    r.headers.emplace_back("Access-Control-Expose-Headers", "Content-Length, Content-Range, Accept-Ranges");
    r.headers.emplace_back("Accept-Ranges", "bytes");
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (!range.empty() && starts_with(range, "bytes=") && !ec) {
        auto spec = range.substr(6);
        auto dash = spec.find('-');
        // A list of ranges, marked by a comma, is not split up: it falls through to the whole
        // file, which HTTP permits.
        if (dash != std::string::npos && spec.find(',') == std::string::npos) {
            std::uint64_t start = 0, end = size ? size - 1 : 0;
            bool ok = true;
            try {
                // For a file of 1000 bytes, "bytes=-200" means the last 200 and gives 800-999.
                // "bytes=500-" gives 500-999, and "bytes=0-5000" is cut to 0-999. A suffix longer
                // than the file starts at 0.
                if (dash == 0) {
                    auto n = std::stoull(spec.substr(1));
                    start = n >= size ? 0 : size - n;
                } else {
                    start = std::stoull(spec.substr(0, dash));
                    if (dash + 1 < spec.size()) end = std::min<std::uint64_t>(std::stoull(spec.substr(dash + 1)), end);
                }
            } catch (...) {
                ok = false;
            }
            // A start at or past the end, which includes every range on an empty file, is answered
            // with 416 and the real size.
            if (ok && start < size && start <= end) {
                std::ifstream in(file, std::ios::binary);
                in.seekg(static_cast<std::streamoff>(start));
                // The end is inclusive, hence the + 1: 800-999 is 200 bytes. This part is held in
                // memory, whereas an answer without a range just names the file.
                std::string buf(end - start + 1, '\0');
                in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
                r.status = 206;
                r.body = std::move(buf);
                r.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(end) +
                                                            "/" + std::to_string(size));
                return r;
            }
            r.status = 416;
            r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            return r;
        }
    }
    r.file = file.string();
    return r;
}

// The web build, with the client-side route fallback to index.html.
static std::optional<Response> static_response(const fs::path& root, const Request& req) {
    std::error_code ec;
    auto base = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    fs::path rel;
    for (auto& s : req.segments) {
        if (s.empty()) continue;
        // Returns nothing at all here, so such a path does not even get the index page.
        if (s == "." || s == ".." || s.find('\0') != std::string::npos || s.find('/') != std::string::npos)
            return std::nullopt;
        rel /= s;
    }
    // Symbolic links are resolved before the check below, so a link that leads out of the web root
    // is compared by its real target.
    auto candidate = fs::weakly_canonical(base / rel, ec);
    bool inside = !ec;
    if (inside) {
        auto b = base.begin();
        auto c = candidate.begin();
        // Compared component by component. A plain text prefix would take "/srv/web2" for
        // something inside "/srv/web".
        for (; b != base.end(); ++b, ++c)
            if (c == candidate.end() || *b != *c) {
                inside = false;
                break;
            }
    }
    Response r;
    if (inside && fs::is_regular_file(candidate, ec)) {
        r.file = candidate.string();
        r.content_type = content_type_for(candidate);
        // Files under /assets/ may be cached for a year; the index page further down has to be
        // revalidated each time, so a new build shows up.
        if (starts_with(req.path, "/assets/")) r.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
        return r;
    }
    auto index = base / "index.html";
    // A path without a matching file, such as a client-side route, gets the index page; without
    // one the caller answers 404.
    if (!fs::is_regular_file(index, ec)) return std::nullopt;
    r.file = index.string();
    r.content_type = "text/html; charset=utf-8";
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

static bool changes_state(http::verb m) {
    return m != http::verb::get && m != http::verb::head && m != http::verb::options;
}

// The Host and Origin checks come before routing, so a refused request reaches no handler.
// Exceptions from here on become answers, and an immediate or later answer passes through complete
// for its headers and log line.
Response App::handle(Request& req) {
    auto t0 = std::chrono::steady_clock::now();
    Response res;
    bool media = false;  // answered alike for every origin
    try {
        if (!host_allowed(req.host)) refuse(403, "Host not allowed");
        // A page of another site may send a form or a plain-text POST without a preflight; the
        // browser names its origin, and nothing it asks may change state here.
        if (changes_state(req.method) && !req.origin.empty() && !origin_allowed(req.origin))
            refuse(403, "不允许来自该来源的请求");
        bool api = starts_with(req.path, "/api/") || starts_with(req.path, "/__control/");
        // Browsers send preflights without credentials, so they are answered before routing and
        // authentication. A foreign origin also gets 204, but without the permitting headers, and
        // the browser then holds back the real request.
        if (req.method == http::verb::options) {
            res.status = 204;
            res.content_type = "text/plain";
            if (origin_allowed(req.origin)) {
                res.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
                res.headers.emplace_back("Access-Control-Allow-Headers", "Authorization, Content-Type, Idempotency-Key");
                res.headers.emplace_back("Access-Control-Max-Age", "600");
                res.headers.emplace_back("Access-Control-Allow-Private-Network", "true");
            }
        } else if (api) {
            auto m = router.match(req);
            if (!m.handler) {
                // A known path with the wrong method gives 405, an unknown one 404.
                res = json_response(json::object{{"detail", m.path_known ? "Method Not Allowed" : "Not Found"}},
                                    m.path_known ? 405 : 404);
            } else {
                authenticate(req, m.access);
                res = (*m.handler)(req);
            }
        } else if (auto file = req.method == http::verb::get && starts_with(req.path, "/media/") ? media_file(req.path)
                                                                                                  : std::nullopt) {
            // Reached just for a GET whose path names an existing media file. Otherwise file is
            // empty and the web build gets its turn.
            res = media_response(*file, req.range);
            media = true;
        } else if (cfg.web_root && req.method == http::verb::get) {
            // Page routes such as "/media/image-to-video" fall back to the web build too.
            auto r = static_response(*cfg.web_root, req);
            res = r ? std::move(*r) : json_response(json::object{{"detail", "Not Found"}}, 404);
        } else {
            res = json_response(json::object{{"detail", "Not Found"}}, 404);
        }
    } catch (...) {
        // An error is turned into a response before complete runs, so it carries the CORS headers
        // too and a page on an allowed origin can read its text.
        res = failure_response(std::current_exception(), req.method, req.path);
    }
    // An answer given later gets its headers and its log line when it comes.
    auto complete = [this, media, t0, origin = req.origin, method = req.method, path = req.path](Response& res) {
        if (!media) {
            // The answer depends on the Origin, also when a request has none.
            res.headers.emplace_back("Vary", "Origin");
            if (origin_allowed(origin)) {
                res.headers.emplace_back("Access-Control-Allow-Origin", origin);
                res.headers.emplace_back("Access-Control-Expose-Headers", "Retry-After, Content-Length, Content-Range");
            }
        }
        if (!cfg.quiet) {
            // Measured from the start of handle until complete runs, so for a later answer it
            // includes the wait.
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
            // Method, path and status only: queries carry reset tokens, bodies carry passwords and keys.
            // Control characters are escaped: a path could otherwise forge or break log lines.
            std::string shown = starts_with(path, "/media/") ? std::string("/media/*") : log_safe(path);
            log(std::string(http::to_string(method)) + " " + shown + " " + std::to_string(res.status) + " " +
                std::to_string(ms) + "ms");
        }
    };
    if (res.later) {
        // Wraps the stored start function so that the reply passes through complete first. The
        // lambda works on copies of origin, method and path, because the answer may come after req
        // is gone.
        res.later->start = [inner = std::move(res.later->start), complete](Reply reply) {
            inner([reply = std::move(reply), complete](Response done) {
                complete(done);
                reply(std::move(done));
            });
        };
        return res;
    }
    complete(res);
    return res;
}

// An ApiError keeps its own status, body and headers. Other exceptions are logged with their text,
// while the client gets just a general 500, so internal details stay out of the answer.
Response App::failure_response(std::exception_ptr error, http::verb method, std::string_view path) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        Response res = json_response(e.body, e.status);
        for (auto& h : e.headers) res.headers.push_back(h);
        return res;
    } catch (const std::exception& e) {
        log(std::string("error in ") + std::string(http::to_string(method)) + " " + log_safe(path) + ": " + e.what());
    } catch (...) {
        log(std::string("error in ") + std::string(http::to_string(method)) + " " + log_safe(path));
    }
    return json_response(json::object{{"detail", "服务内部错误"}}, 500);
}

}  // namespace cloud
