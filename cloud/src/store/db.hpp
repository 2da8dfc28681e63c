#pragma once
// A thin SQLite layer: one connection for writes guarded by a mutex, a second one for committed
// reads on the request path, prepared statements only.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace cloud {

class Db;

// A bound value: NULL, integer, real or text.
using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class Stmt {
public:
    Stmt(sqlite3* db, std::string_view sql);
    // A statement of the connection's pool: taken from it when one is idle, given back (reset) at the end.
    Stmt(Db& owner, std::string_view sql);
    // The same on the store's read connection (held with read_lock()).
    Stmt(Db& owner, std::string_view sql, bool on_reader);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int index, std::nullptr_t);
    Stmt& bind(int index, std::int64_t v);
    Stmt& bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
    Stmt& bind(int index, long long v) { return bind(index, static_cast<std::int64_t>(v)); }
    Stmt& bind(int index, unsigned long v) { return bind(index, static_cast<std::int64_t>(v)); }
    Stmt& bind(int index, std::uint16_t v) { return bind(index, static_cast<std::int64_t>(v)); }
    Stmt& bind(int index, bool v) { return bind(index, static_cast<std::int64_t>(v ? 1 : 0)); }
    Stmt& bind(int index, double v);
    Stmt& bind(int index, std::string_view v);
    Stmt& bind(int index, const char* v) { return bind(index, std::string_view(v)); }
    Stmt& bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
    Stmt& bind(int index, const DbValue& v);
    template <typename T>
    Stmt& bind(int index, const std::optional<T>& v) {
        return v ? bind(index, *v) : bind(index, nullptr);
    }

    // Binds all arguments in order from index 1.
    template <typename... A>
    Stmt& args(const A&... a) {
        int i = 1;
        (bind(i++, a), ...);
        return *this;
    }

    bool step();  // true while a row is available
    void run();   // steps to completion
    void reset();

    std::int64_t i64(int col) const;
    double real(int col) const;
    std::string text(int col) const;
    bool is_null(int col) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    Db* owner_ = nullptr;
    std::vector<sqlite3_stmt*>* idle_ = nullptr;  // the pool's idle copies of this text
    bool on_reader_ = false;
};

class Db {
public:
    explicit Db(const std::filesystem::path& file);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Every use of the connection holds this lock.
    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }
    sqlite3* handle() { return db_; }
    // Statements are compiled once per text and reused: a request runs the same few dozen texts.
    Stmt prepare(std::string_view sql) { return Stmt(*this, sql); }
    // Runs a fixed statement without parameters (schema, pragmas, BEGIN/COMMIT).
    void exec(std::string_view sql);
    // Runs `work` in a transaction and returns once it is committed. Writes that arrive while
    // another commit is under way are run together in the next transaction, each in a savepoint
    // of its own, and committed once: a commit costs the same few log pages however many writes
    // it carries. A write that throws is rolled back alone and its error rethrown here; the others
    // of its transaction are kept. A commit that fails rethrows its error to every write it held.
    // Called inside a write (or with a Tx open), `work` simply joins that transaction. Not to be
    // called while holding lock() outside a transaction: another thread's batch waits for that lock.
    void write(const std::function<void()>& work);
    // The same, without waiting: `work` joins the next batch and `done` is called once that batch
    // is committed (with the write's error, if any), on the store's writer thread: it should only
    // hand the outcome on, never write to the store itself. A request thread that queues its write
    // this way serves other connections while the commit is under way.
    using Done = std::function<void(std::exception_ptr)>;
    void write_then(std::function<void()> work, Done done);
    // Commits what is queued and ends the writer thread; a later write commits on its caller's thread.
    void close_writes();
    std::int64_t last_id() { return sqlite3_last_insert_rowid(db_); }
    int changes() { return sqlite3_changes(db_); }

    // Parsed copies of rarely written data (configuration records), by key. Read without lock(),
    // which a commit holds: a hit never waits for one. Kept by a reader that holds lock() (it read
    // them from committed rows); the writer drops its key, and a rolled-back transaction drops them
    // all, since a copy may have been read from rows that no longer exist.
    std::shared_ptr<const void> cached(const std::string& key) const;
    void keep(const std::string& key, std::shared_ptr<const void> value);
    void forget(const std::string& key);
    void forget_all();
    // Counts the forgets: a copy built outside the lock is kept only if none happened meanwhile.
    std::uint64_t generation() const;

    // A second connection for reads of committed rows that must not wait for a commit (the session
    // of every request). Hold read_lock() around read_prepare() and the steps.
    std::unique_lock<std::mutex> read_lock() { return std::unique_lock(read_mutex_); }
    Stmt read_prepare(std::string_view sql);

private:
    friend class Stmt;
    // Finds the idle copies of a text without copying it; sets `idle` to them for the give-back.
    sqlite3_stmt* take_statement(std::string_view sql, std::vector<sqlite3_stmt*>*& idle);
    sqlite3_stmt* take_read_statement(std::string_view sql, std::vector<sqlite3_stmt*>*& idle);
    void give_back(std::vector<sqlite3_stmt*>& idle, sqlite3_stmt* stmt);

    // Checkpoints copy the write-ahead log into the database and sync the disk; done on a second
    // connection by a thread of its own, they never hold the store lock (a commit on the request
    // path would otherwise wait for the disk now and then).
    void checkpoint_loop(std::filesystem::path file);

    struct PendingWrite {
        const std::function<void()>* work;
        std::exception_ptr error;
        bool done = false;
        // A queued write that no thread waits for: it owns its work and is told when committed.
        std::function<void()> owned_work;
        Done then;
    };
    void enqueue(PendingWrite* w);
    // Takes the waiting writes, runs them in one transaction and marks them done; called with queue_mutex_.
    void run_batch(std::unique_lock<std::mutex>& queue);
    void writer_loop();

    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    std::mutex stop_mutex_;
    std::condition_variable stop_cv_;
    bool stopping_ = false;
    std::thread checkpointer_;
    std::mutex pool_mutex_;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Taking and giving back a statement allocates nothing once a text has been seen: the lists
    // stay where they are (map nodes do not move) and keep their capacity.
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> idle_;
    mutable std::mutex cache_mutex_;
    std::map<std::string, std::shared_ptr<const void>, std::less<>> cache_;
    std::uint64_t generation_ = 0;
    sqlite3* reader_ = nullptr;
    std::mutex read_mutex_;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> read_idle_;
    // Writes are committed by a thread of their own: a batch gathers every write queued while the
    // previous one was committing.
    std::mutex queue_mutex_;
    std::condition_variable queue_cv_;   // the writer: a write was queued
    std::condition_variable done_cv_;    // waiting writers: a batch was committed
    std::deque<PendingWrite*> queue_;
    bool writer_running_ = false;
    bool writer_stop_ = false;
    bool leading_ = false;  // a batch is being run (by the writer, or by a caller once it has ended)
    std::chrono::steady_clock::time_point last_commit_{};
    std::thread writer_;
};

// Holds the lock and an IMMEDIATE transaction; rolls back unless committed.
class Tx {
public:
    explicit Tx(Db& db);
    ~Tx();
    void commit();

private:
    Db& db_;
    std::unique_lock<std::recursive_mutex> lock_;
    bool done_ = false;
    const Db* outer_;  // the transaction this thread had open before, if any
};

}  // namespace cloud
