#pragma once
// The service object: configuration, store, routing table, channels, task engine and workers.
#include <boost/asio.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http/api.hpp"
#include "store/db.hpp"

namespace cloud {

namespace asio = boost::asio;
namespace fs = std::filesystem;

struct Config {
    std::uint16_t port = 47600;
    fs::path data_dir;
    std::optional<fs::path> web_root;
    int task_delay_ms = 1500;
    bool test_control = false;
    int io_threads = 0;      // 0: from the hardware
    int worker_threads = 0;  // 0: from the hardware
    bool quiet = false;      // no request log lines (tests and benchmarks)
};

// A connected channel peer (one WebSocket).
class ChannelPeer {
public:
    virtual ~ChannelPeer() = default;
    virtual void send(std::string text) = 0;
    virtual void close() = 0;
};

// Channel subscriptions by key ("task:<id>", "pay:<orderNo>").
class Hub {
public:
    void subscribe(const std::string& key, const std::shared_ptr<ChannelPeer>& peer);
    void unsubscribe(const std::string& key, const ChannelPeer* peer);
    void publish(const std::string& key, const std::string& text);
    void close_all(const std::string& key);
    std::size_t count(const std::string& key);

private:
    std::mutex mutex_;
    std::multimap<std::string, std::weak_ptr<ChannelPeer>> peers_;
};

// Test-only faults, set through /__control/ or prompt markers.
struct Faults {
    std::mutex mutex;
    std::string submit_refusal;  // "text", "list", "object" or ""
    int submit_refusal_count = 0;
    int fail_count = 0;           // next N tasks fail
    std::string fail_message;     // their error text ("" for the standard one)
    int drop_after_create = 0;    // next N submits create the task, then drop the connection
    int batch_poll_delay_ms = 0;  // while set, batch polls answer late
    int batch_poll_delay_count = 0;
    std::set<std::int64_t> gone_tasks;  // polls of these answer 404
    int unauthorized_count = 0;         // next N authenticated calls answer 401
    std::optional<std::vector<std::string>> rule_reasons;  // platform-rule checks answer these while set

    bool take(int& counter);
};

class TaskEngine;
class Server;

class App {
public:
    explicit App(Config cfg);
    ~App();

    // Binds the port, recovers interrupted tasks and starts the threads; returns the bound port.
    std::uint16_t start();
    void stop();
    void wait();

    Response handle(Request& req);
    // The answer to a handler's failure: a refusal's own answer, anything else a logged 500.
    Response failure_response(std::exception_ptr error, http::verb method, std::string_view path);

    Config cfg;
    std::unique_ptr<Db> db;
    Router router;
    Hub hub;
    // Serialises "read the state, then queue the message" for channels, so a peer never gets an
    // older state after a newer one (taken before the store lock, never after it).
    std::mutex channel_mutex;
    Faults faults;
    asio::io_context ioc;
    std::unique_ptr<asio::thread_pool> workers;
    std::unique_ptr<TaskEngine> engine;
    std::atomic<int> task_delay_ms{0};
    std::atomic<bool> captcha_whitelisted{false};
    std::uint16_t port = 0;

    // "http://127.0.0.1:<port>": the base of media addresses.
    std::string public_base() const;
    fs::path media_dir() const { return cfg.data_dir / "media"; }
    fs::path store_file() const { return cfg.data_dir / "cloud.sqlite3"; }
    fs::path outbox_dir() const { return cfg.data_dir / "outbox"; }
    fs::path sandbox_dir() const { return cfg.data_dir / "sandbox"; }

    // Stores bytes under a generated unguessable name and answers the public address.
    std::string store_media(std::string_view bytes, std::string_view ext);
    // The file behind one of our media addresses (or a bare "/media/<name>" path); nullopt otherwise.
    std::optional<fs::path> media_file(std::string_view address) const;
    // Bytes of a data URL or of our own media address; nothing else is read.
    std::optional<std::string> read_own_image(std::string_view address) const;

    void log(std::string_view line);
    bool origin_allowed(std::string_view origin) const;
    // A browser's Host header must name the loopback service itself (no DNS-rebinding names).
    bool host_allowed(std::string_view host) const;

    // Symmetric encryption of secrets at rest (provider keys) with the service's own key file.
    std::string seal(std::string_view plain) const;
    std::optional<std::string> unseal(std::string_view sealed) const;

    // The account a session token signs in, while the session lasts.
    std::optional<User> session_user(const std::string& token);

private:
    void authenticate(Request& req, Access access);
    std::unique_ptr<Server> server_;
    std::vector<std::thread> threads_;
    std::string secret_key_;
    std::mutex log_mutex_;
};

// Store set-up: schema, administrator, seeded configuration.
void init_schema(Db& db);
void ensure_admin(App& app);
void seed_config(App& app);

}  // namespace cloud
