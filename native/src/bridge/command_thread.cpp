/*
 * Runs queued command bodies one at a time on a single thread and hands each reply to its
 * deliverer. A submitted job goes into the shared state; the loop takes the front one under the
 * mutex, then runs and delivers it with the mutex released, so a delivery may itself submit.
 * Stopping is a flag in the same state: once set, new jobs are dropped and the loop ends before
 * taking another.
 */
#include "bridge/command_thread.hpp"

#include <pthread.h>

#include <exception>

namespace praven::bridge {

InvokeReply run_guarded(const std::string& name, const CommandThread::Body& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return {InvokeReply::Rejected, "命令 " + name + " 执行失败: " + e.what()};
    } catch (...) {
        return {InvokeReply::Rejected, "命令 " + name + " 执行失败: 未知错误"};
    }
}

CommandThread::CommandThread() {
    thread_ = std::thread([state = state_] { loop(state); });
    pthread_setname_np(thread_.native_handle(), "praven-commands");
}

CommandThread::~CommandThread() {
    bool idle;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->queue.clear();
        // Read under the same lock that sets the flag, so the loop cannot take a job in between:
        // when not busy it can only see the flag and return, which keeps the join short.
        idle = !state_->busy;
    }
    state_->wake.notify_all();
    // A body that is still running (an ffmpeg run, say) is not waited for at the end.
    if (idle) thread_.join();
    else thread_.detach();
}

void CommandThread::submit(std::string name, Body body, Deliver deliver) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->queue.push_back({std::move(name), std::move(body), std::move(deliver)});
    }
    state_->wake.notify_one();
}

void CommandThread::loop(std::shared_ptr<State> state) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            if (state->stopping) return;
            job = std::move(state->queue.front());
            state->queue.pop_front();
            state->busy = true;
        }
        InvokeReply reply = run_guarded(job.name, job.body);
        try {
            if (job.deliver) job.deliver(std::move(reply));
        } catch (...) {
            // A delivery that fails has nobody left to tell; the next body still runs.
        }
        std::lock_guard lock(state->mutex);
        state->busy = false;
        if (state->stopping) return;
    }
}

}  // namespace praven::bridge
