// The store's own housekeeping: what is committed reaches the database file, not only the log.
#include "support.hpp"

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
