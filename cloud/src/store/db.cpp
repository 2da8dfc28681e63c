#include "store/db.hpp"

#include <stdexcept>

namespace cloud {

namespace {
// The store whose transaction the current thread has open (a Tx or a batch it runs), so that a
// write called inside it joins it instead of queueing behind itself.
thread_local const Db* open_here = nullptr;

// At most this many writes share one commit, so the first of them is not held back long.
constexpr std::size_t kMaxBatch = 256;
// A write arriving this soon after a commit is taken as part of a burst ...
constexpr auto kBusy = std::chrono::milliseconds(2);
// ... and waits this long for others to share its commit.
constexpr auto kGather = std::chrono::microseconds(300);
}  // namespace

Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
}

Stmt::Stmt(Db& owner, std::string_view sql) : db_(owner.handle()), owner_(&owner) {
    stmt_ = owner.take_statement(sql, idle_);
}

Stmt::Stmt(Db& owner, std::string_view sql, bool) : db_(owner.reader_), owner_(&owner), on_reader_(true) {
    stmt_ = owner.take_read_statement(sql, idle_);
}

Stmt::~Stmt() {
    if (!owner_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // The read connection's pool is guarded by read_lock(), which the reader still holds.
    if (on_reader_) idle_->push_back(stmt_);
    else owner_->give_back(*idle_, stmt_);
}

Stmt& Stmt::bind(int index, std::nullptr_t) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}
Stmt& Stmt::bind(int index, std::int64_t v) {
    sqlite3_bind_int64(stmt_, index, v);
    return *this;
}
Stmt& Stmt::bind(int index, double v) {
    sqlite3_bind_double(stmt_, index, v);
    return *this;
}
Stmt& Stmt::bind(int index, std::string_view v) {
    sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
}
Stmt& Stmt::bind(int index, const DbValue& v) {
    std::visit([&](const auto& x) { bind(index, x); }, v);
    return *this;
}

bool Stmt::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
}

void Stmt::run() {
    while (step()) {
    }
}

void Stmt::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Stmt::i64(int col) const { return sqlite3_column_int64(stmt_, col); }
double Stmt::real(int col) const { return sqlite3_column_double(stmt_, col); }
bool Stmt::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
std::string Stmt::text(int col) const {
    auto* p = sqlite3_column_text(stmt_, col);
    if (!p) return "";
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

Db::Db(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "open failed";
        sqlite3_close(db_);
        throw std::runtime_error("sqlite open: " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("PRAGMA foreign_keys=ON");
    exec("PRAGMA wal_autocheckpoint=0");
    if (sqlite3_open_v2(file.c_str(), &reader_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        std::string msg = reader_ ? sqlite3_errmsg(reader_) : "open failed";
        sqlite3_close(reader_);
        sqlite3_close(db_);
        throw std::runtime_error("sqlite open (reader): " + msg);
    }
    sqlite3_busy_timeout(reader_, 5000);
    sqlite3_exec(reader_, "PRAGMA query_only=ON", nullptr, nullptr, nullptr);
    checkpointer_ = std::thread([this, file] { checkpoint_loop(file); });
    writer_running_ = true;
    writer_ = std::thread([this] { writer_loop(); });
}

void Db::checkpoint_loop(std::filesystem::path file) {
    sqlite3* cp = nullptr;
    if (sqlite3_open_v2(file.c_str(), &cp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(cp);
        cp = nullptr;
    }
    if (cp) sqlite3_busy_timeout(cp, 1000);
    bool reading = false;
    std::unique_lock lock(stop_mutex_);
    for (;;) {
        stop_cv_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; });
        bool last = stopping_;
        lock.unlock();
        // A connection learns that the file is in WAL mode on its first read; before that a
        // checkpoint returns at once without copying a frame, and the log would grow without end.
        if (cp && !reading) reading = sqlite3_exec(cp, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
        // PASSIVE: copies what no reader still needs, never blocks a writer.
        if (cp && reading) sqlite3_wal_checkpoint_v2(cp, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        if (last) break;
    }
    if (cp) sqlite3_close(cp);
}

Db::~Db() {
    close_writes();
    {
        std::lock_guard g(stop_mutex_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
    for (auto& [sql, stmts] : idle_)
        for (auto* stmt : stmts) sqlite3_finalize(stmt);
    for (auto& [sql, stmts] : read_idle_)
        for (auto* stmt : stmts) sqlite3_finalize(stmt);
    sqlite3_close(reader_);
    sqlite3_close(db_);
}

namespace {

// An idle compiled copy of the text from the pool, or null; `idle` is where it goes back.
template <class Pool>
sqlite3_stmt* idle_copy(Pool& pool, std::string_view sql, std::vector<sqlite3_stmt*>*& idle) {
    auto it = pool.find(sql);
    if (it == pool.end()) it = pool.emplace(std::string(sql), std::vector<sqlite3_stmt*>{}).first;
    idle = &it->second;
    if (idle->empty()) return nullptr;
    sqlite3_stmt* stmt = idle->back();
    idle->pop_back();
    return stmt;
}

sqlite3_stmt* compiled(sqlite3* conn, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(conn, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(conn));
    return stmt;
}

}  // namespace

sqlite3_stmt* Db::take_statement(std::string_view sql, std::vector<sqlite3_stmt*>*& idle) {
    {
        std::lock_guard g(pool_mutex_);
        if (sqlite3_stmt* stmt = idle_copy(idle_, sql, idle)) return stmt;
    }
    // A text in use elsewhere (a nested read of the same query) gets a second compiled copy.
    return compiled(db_, sql);
}

sqlite3_stmt* Db::take_read_statement(std::string_view sql, std::vector<sqlite3_stmt*>*& idle) {
    if (sqlite3_stmt* stmt = idle_copy(read_idle_, sql, idle)) return stmt;
    return compiled(reader_, sql);
}

Stmt Db::read_prepare(std::string_view sql) { return Stmt(*this, sql, true); }

void Db::give_back(std::vector<sqlite3_stmt*>& idle, sqlite3_stmt* stmt) {
    std::lock_guard g(pool_mutex_);
    idle.push_back(stmt);
}

std::shared_ptr<const void> Db::cached(const std::string& key) const {
    std::lock_guard g(cache_mutex_);
    auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : it->second;
}

void Db::keep(const std::string& key, std::shared_ptr<const void> value) {
    // Read inside an open transaction, a copy may hold rows not yet committed, which other threads
    // would then see without the lock.
    if (!sqlite3_get_autocommit(db_)) return;
    std::lock_guard g(cache_mutex_);
    cache_[key] = std::move(value);
}

void Db::forget(const std::string& key) {
    std::lock_guard g(cache_mutex_);
    cache_.erase(key);
    ++generation_;
}

void Db::forget_all() {
    std::lock_guard g(cache_mutex_);
    cache_.clear();
    ++generation_;
}

std::uint64_t Db::generation() const {
    std::lock_guard g(cache_mutex_);
    return generation_;
}

void Db::exec(std::string_view sql) {
    std::string s(sql);
    char* err = nullptr;
    if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "exec failed";
        sqlite3_free(err);
        throw std::runtime_error("sqlite exec: " + msg);
    }
}

void Db::enqueue(PendingWrite* w) {
    queue_.push_back(w);
    queue_cv_.notify_one();
}

void Db::write(const std::function<void()>& work) {
    if (open_here == this) {
        work();
        return;
    }
    PendingWrite mine{&work, nullptr, false, {}, {}};
    std::unique_lock queue(queue_mutex_);
    enqueue(&mine);
    while (!mine.done) {
        if (writer_running_ || leading_) done_cv_.wait(queue);
        else run_batch(queue);
    }
    if (mine.error) std::rethrow_exception(mine.error);
}

void Db::write_then(std::function<void()> work, Done done) {
    if (open_here == this) {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done(error);
        return;
    }
    auto* w = new PendingWrite{nullptr, nullptr, false, std::move(work), std::move(done)};
    w->work = &w->owned_work;
    std::unique_lock queue(queue_mutex_);
    enqueue(w);
    if (!writer_running_ && !leading_) run_batch(queue);
}

void Db::close_writes() {
    {
        std::lock_guard g(queue_mutex_);
        if (!writer_running_) return;
        writer_stop_ = true;
    }
    queue_cv_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void Db::writer_loop() {
    std::unique_lock queue(queue_mutex_);
    for (;;) {
        queue_cv_.wait(queue, [this] { return writer_stop_ || !queue_.empty(); });
        if (queue_.empty()) break;  // stopping, and everything queued is committed
        // In a burst (the last commit just ended) a lone write waits a moment for company:
        // the commit it then shares costs the same as its own would.
        if (queue_.size() == 1 && !writer_stop_ && std::chrono::steady_clock::now() - last_commit_ < kBusy)
            queue_cv_.wait_for(queue, kGather, [this] { return writer_stop_; });
        run_batch(queue);
    }
    writer_running_ = false;
    done_cv_.notify_all();
}

void Db::run_batch(std::unique_lock<std::mutex>& queue) {
    leading_ = true;
    std::vector<PendingWrite*> batch;
    while (!queue_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(queue_.front());
        queue_.pop_front();
    }
    queue.unlock();
    {
        auto held = lock();
        open_here = this;
        std::exception_ptr failed;
        // A lone write needs no savepoint: rolling the transaction back undoes that write alone.
        bool alone = batch.size() == 1;
        try {
            prepare("BEGIN IMMEDIATE").run();
            for (auto* w : batch) {
                if (!alone) prepare("SAVEPOINT one_write").run();
                try {
                    (*w->work)();
                    if (!alone) prepare("RELEASE one_write").run();
                } catch (...) {
                    w->error = std::current_exception();
                    if (alone) {
                        if (!sqlite3_get_autocommit(db_)) prepare("ROLLBACK").run();
                    } else {
                        prepare("ROLLBACK TO one_write").run();
                        prepare("RELEASE one_write").run();
                    }
                    forget_all();
                }
            }
            // Only a lone write's own rollback may have ended the transaction before its commit.
            if (!alone || !sqlite3_get_autocommit(db_)) prepare("COMMIT").run();
        } catch (...) {
            // BEGIN, a savepoint step or COMMIT itself failed: nothing of the batch is kept.
            failed = std::current_exception();
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            forget_all();
        }
        open_here = nullptr;
        if (failed)
            for (auto* w : batch) w->error = failed;
    }
    // Writes nobody waits for are told outside the queue's lock: their callbacks may take others.
    std::vector<PendingWrite*> waiting;
    for (auto* w : batch) {
        if (!w->then) {
            waiting.push_back(w);
            continue;
        }
        w->then(w->error);
        delete w;
    }
    queue.lock();
    last_commit_ = std::chrono::steady_clock::now();
    for (auto* w : waiting) w->done = true;
    leading_ = false;
    done_cv_.notify_all();
}

Tx::Tx(Db& db) : db_(db), lock_(db.lock()), outer_(open_here) {
    db_.exec("BEGIN IMMEDIATE");
    open_here = &db_;
}

Tx::~Tx() {
    open_here = outer_;
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (...) {
        }
        db_.forget_all();
    }
}

void Tx::commit() {
    db_.exec("COMMIT");
    done_ = true;
}

}  // namespace cloud
