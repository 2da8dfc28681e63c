// The command thread: bodies queued from many threads at once run one at a time in queue order,
// and every body answers exactly once, also when it throws or fails.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bridge/command_thread.hpp"

using praven::InvokeReply;
using praven::bridge::CommandThread;

// Fifty threads submit at once. The bodies record their overlap and order, the replies record
// theirs, and both orders must equal the ticket order.
TEST(CommandThread, FiftyConcurrentCallsNeverOverlapKeepTheirOrderAndAllAnswer) {
    constexpr int kCalls = 50;
    std::atomic<int> running{0}, most{0};
    std::mutex m;
    std::condition_variable all_done;
    std::vector<int> ran, delivered;
    std::map<int, InvokeReply> replies;
    std::mutex submit_order;  // makes the queue order known: ticket order is submit order
    int next_ticket = 0;
    {
        CommandThread thread;
        std::vector<std::thread> callers;
        for (int c = 0; c < kCalls; ++c) {
            callers.emplace_back([&] {
                // Held across both taking the ticket and submitting; otherwise a later ticket
                // could enter the queue first and the expected order would be unknown.
                std::lock_guard order(submit_order);
                const int ticket = next_ticket++;
                thread.submit(
                    "cmd" + std::to_string(ticket),
                    [&, ticket]() -> InvokeReply {
                        const int now = ++running;
                        int seen = most.load();
                        // Raises most to now unless another body has already stored a higher
                        // value; a failed exchange reloads seen and the test repeats.
                        while (now > seen && !most.compare_exchange_weak(seen, now)) {
                        }
                        {
                            std::lock_guard l(m);
                            ran.push_back(ticket);
                        }
                        // Keeps the body running long enough for an overlap to show up in the
                        // counter.
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                        // Comes before the throw, so a throwing body does not leave the count
                        // raised.
                        --running;
                        // Ticket 31 meets both conditions (31 % 7 is 3, 31 % 5 is 1) and throws,
                        // so the checks below must test the conditions in the same order.
                        if (ticket % 7 == 3) throw std::runtime_error("boom " + std::to_string(ticket));
                        if (ticket % 5 == 1) return {InvokeReply::Rejected, "写入文件失败: disk full"};
                        return {InvokeReply::Json, std::to_string(ticket)};
                    },
                    [&, ticket](InvokeReply r) {
                        std::lock_guard l(m);
                        delivered.push_back(ticket);
                        replies.emplace(ticket, std::move(r));
                        if (static_cast<int>(delivered.size()) == kCalls) all_done.notify_all();
                    });
            });
        }
        for (auto& t : callers) t.join();
        // Declared after the command thread, so the lock is released before that thread is
        // destroyed, also when the assertion returns early.
        std::unique_lock l(m);
        ASSERT_TRUE(all_done.wait_for(l, std::chrono::seconds(20), [&] { return delivered.size() == kCalls; }));
    }
    EXPECT_EQ(most.load(), 1) << "two bodies ran at the same time";
    std::vector<int> in_order(kCalls);
    for (int i = 0; i < kCalls; ++i) in_order[i] = i;
    EXPECT_EQ(ran, in_order);
    EXPECT_EQ(delivered, in_order);
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(kCalls));
    for (const auto& [ticket, r] : replies) {
        if (ticket % 7 == 3) {
            EXPECT_EQ(r.kind, InvokeReply::Rejected);
            // A thrown error is wrapped with the command's name, while a returned rejection
            // arrives with its text unchanged.
            EXPECT_EQ(r.body, "命令 cmd" + std::to_string(ticket) + " 执行失败: boom " + std::to_string(ticket));
        } else if (ticket % 5 == 1) {
            EXPECT_EQ(r.kind, InvokeReply::Rejected);
            EXPECT_EQ(r.body, "写入文件失败: disk full");
        } else {
            EXPECT_EQ(r.kind, InvokeReply::Json);
            EXPECT_EQ(r.body, std::to_string(ticket));
        }
    }
}

// Throws an int, which carries no message, so the reply must use the generic error text and still
// name the command.
TEST(CommandThread, BodiesRunOffTheCallingThreadAndANonStandardThrowStillAnswers) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    InvokeReply got{InvokeReply::Json, ""};
    std::thread::id body_thread;
    // Declared after the variables the lambdas capture by reference, so it is destroyed before
    // them.
    CommandThread thread;
    thread.submit(
        "pick_folder",
        [&]() -> InvokeReply {
            body_thread = std::this_thread::get_id();
            EXPECT_TRUE(thread.on_this_thread());
            throw 42;
        },
        [&](InvokeReply r) {
            std::lock_guard l(m);
            got = std::move(r);
            done = true;
            cv.notify_all();
        });
    std::unique_lock l(m);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(5), [&] { return done; }));
    // body_thread needs no lock of its own: the body writes it before the reply sets done under m,
    // and the wait has seen done.
    EXPECT_NE(body_thread, std::this_thread::get_id());
    // The same query that was true inside the body must be false on the test's thread.
    EXPECT_FALSE(thread.on_this_thread());
    EXPECT_EQ(got.kind, InvokeReply::Rejected);
    EXPECT_EQ(got.body, "命令 pick_folder 执行失败: 未知错误");
}
