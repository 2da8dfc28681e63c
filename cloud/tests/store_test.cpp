// The store: what is committed reaches the database file, not only the log; writes that share a
// commit keep or lose their own rows alone.
#include "support.hpp"

#include <set>

#include "store/db.hpp"

using namespace test;

TEST(Store, CommittedRowsAreCopiedFromTheLogIntoTheDatabaseFile) {
    auto dir = fresh_dir("store");
    fs::create_directories(dir);
    auto file = dir / "cloud.sqlite3";
    {
        cloud::Db db(file);
        auto lock = db.lock();
        db.exec("CREATE TABLE t (x TEXT)");
        cloud::Tx tx(db);
        for (int i = 0; i < 400; ++i) db.prepare("INSERT INTO t (x) VALUES (?)").args(std::string(1000, 'a' + i % 26)).run();
        tx.commit();
        lock.unlock();
        // The rows (about 400 KB) sit in the log until a checkpoint copies them over; the
        // checkpointer runs every half second without the store lock.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fs::file_size(file) < 300 * 1024 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_GE(fs::file_size(file), 300u * 1024) << "log " << fs::file_size(fs::path(file.string() + "-wal")) << " bytes";
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

namespace {

// A store with one table of unique names, in a fresh folder.
struct NamesStore {
    fs::path dir = fresh_dir("store-writes");
    std::unique_ptr<cloud::Db> db;
    NamesStore() {
        fs::create_directories(dir);
        db = std::make_unique<cloud::Db>(dir / "cloud.sqlite3");
        auto lock = db->lock();
        db->exec("CREATE TABLE names (name TEXT NOT NULL UNIQUE)");
    }
    ~NamesStore() {
        db.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void add(const std::string& name) { db->prepare("INSERT INTO names (name) VALUES (?)").args(name).run(); }
    std::set<std::string> names() {
        auto lock = db->lock();
        std::set<std::string> out;
        auto st = db->prepare("SELECT name FROM names");
        while (st.step()) out.insert(st.text(0));
        return out;
    }
};

}  // namespace

TEST(Store, WritesThatShareACommitFailAlone) {
    NamesStore s;
    // A name that is already stored: writing it again is a store error, whatever order the
    // writers run in.
    s.db->write([&] { s.add("taken"); });
    // Holding the store lock makes the writes queue up, so they run together once it is free.
    auto held = s.db->lock();
    constexpr int kWriters = 24;
    std::vector<std::thread> writers;
    std::vector<std::string> errors(kWriters);
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            try {
                s.db->write([&] {
                    s.add("w" + std::to_string(i));
                    if (i % 6 == 1) throw std::runtime_error("refused " + std::to_string(i));
                    // A store error after a row of its own: the row goes with the write.
                    if (i % 6 == 4) s.add("taken");
                });
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.unlock();
    for (auto& t : writers) t.join();
    std::set<std::string> expected{"taken"};
    for (int i = 0; i < kWriters; ++i) {
        if (i % 6 == 1) EXPECT_EQ(errors[i], "refused " + std::to_string(i));
        else if (i % 6 == 4) EXPECT_NE(errors[i].find("UNIQUE"), std::string::npos) << i << ": " << errors[i];
        else {
            EXPECT_EQ(errors[i], "") << i;
            expected.insert("w" + std::to_string(i));
        }
    }
    EXPECT_EQ(s.names(), expected);
}

TEST(Store, AWriteThatFailsOnItsOwnLeavesTheStoreReadyForTheNext) {
    NamesStore s;
    s.db->write([&] { s.add("taken"); });
    // One at a time, each write is a commit of its own: a refusal and a store error, each after a
    // row of the write's own, then a write that must commit.
    EXPECT_THROW(s.db->write([&] {
        s.add("refused");
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    EXPECT_THROW(s.db->write([&] {
        s.add("duplicate");
        s.add("taken");
    }),
                 std::runtime_error);
    s.db->write([&] { s.add("after"); });
    EXPECT_EQ(s.names(), (std::set<std::string>{"taken", "after"}));
}

TEST(Store, CommittedWritesSurviveReopeningAndNestedWritesJoinTheirTransaction) {
    NamesStore s;
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                s.db->write([&] {
                    s.add("a" + std::to_string(t) + "-" + std::to_string(i));
                    s.db->write([&] { s.add("b" + std::to_string(t) + "-" + std::to_string(i)); });
                });
        });
    for (auto& t : writers) t.join();
    // A nested write that fails takes the enclosing write with it.
    EXPECT_THROW(s.db->write([&] {
        s.add("c");
        s.db->write([&] { s.add("a0-0"); });
    }),
                 std::runtime_error);
    s.db = std::make_unique<cloud::Db>(s.dir / "cloud.sqlite3");
    auto names = s.names();
    EXPECT_EQ(names.size(), 800u);
    EXPECT_EQ(names.count("c"), 0u);
    EXPECT_EQ(names.count("b7-49"), 1u);
}
