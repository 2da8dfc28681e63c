#pragma once
// The one thread on which command bodies run: bodies are queued from any thread and run one at a
// time, in the order they were queued, so two bodies never overlap while the window's own loop
// stays free. A body that throws still answers, with a rejection.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bridge/dispatch.hpp"

namespace praven::bridge {

class CommandThread {
public:
    using Body = std::function<InvokeReply()>;
    // Called on the command thread with the body's reply, once per queued body.
    using Deliver = std::function<void(InvokeReply)>;

    CommandThread();
    // Bodies not yet started are dropped; a body still running is left to end with the process.
    ~CommandThread();
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    // Queues `body`; `name` names the command in the rejection of a body that throws.
    void submit(std::string name, Body body, Deliver deliver);
    bool on_this_thread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct Job {
        std::string name;
        Body body;
        Deliver deliver;
    };
    // Shared with the thread, which may outlive this object when a body still runs at the end.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> queue;
        bool stopping = false;
        bool busy = false;
    };
    static void loop(std::shared_ptr<State> state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

// The body run with its failures turned into an answer: an exception becomes the rejection
// "命令 {name} 执行失败: {what}".
InvokeReply run_guarded(const std::string& name, const CommandThread::Body& body);

}  // namespace praven::bridge
