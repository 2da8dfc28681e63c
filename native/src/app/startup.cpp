#include "app/startup.hpp"

#include <pthread.h>

#include <exception>
#include <iostream>
#include <optional>

#include "os/notice.hpp"
#include "os/painting.hpp"
#include "os/pid_guard.hpp"

namespace praven::app {

namespace {

struct ContextJob {
    const kit::PackTable* packaged = nullptr;
    std::optional<kit::AppContext> ctx;
    std::string error;
};

void* build_context(void* p) {
    auto* job = static_cast<ContextJob*>(p);
    try {
        job->ctx = kit::build_app_context(*job->packaged);
    } catch (const std::exception& e) {
        job->error = e.what();
    }
    return nullptr;
}

}  // namespace

int run_app(const kit::PackTable& packaged, const kit::HostOptions& options,
            const std::function<void(kit::WebHost&)>& on_page_loaded) {
    if (auto folder = os::pid_folder()) {
        if (os::pid_file_guard(*folder) == os::GuardResult::AlreadyRunning) {
            // The desktop notice needs a notification service; standard error always has the line.
            std::cerr << "琥珀湾图创已在运行中" << std::endl;
            os::show_notice("PRAVEN", "琥珀湾图创已在运行中");
            return 0;
        }
    }

    // Before any thread and before the web engine starts its processes, which inherit the choice.
    os::prefer_cpu_painting_without_gpu();

    // The context is built on its own thread with a large stack, as the kit's generated context
    // can be deep; the main thread waits for it.
    ContextJob job;
    job.packaged = &packaged;
    pthread_attr_t attr;
    pthread_t thread;
    bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, 8u << 20) == 0 &&
                   pthread_create(&thread, &attr, build_context, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!started) {
        std::cerr << "unable to create thread with 8MiB stack" << std::endl;
        return 101;
    }
    pthread_setname_np(thread, "praven-startup");
    pthread_join(thread, nullptr);
    if (!job.ctx) {
        std::cerr << "failed to create the application context: " << job.error << std::endl;
        return 101;
    }

    kit::WebHost host(std::move(*job.ctx), options);
    host.setup = setup_app;
    host.on_second_instance = on_second_instance;
    if (on_page_loaded) host.on_page_loaded = on_page_loaded;
    return host.run();
}

int main_entry(const kit::PackTable& packaged) {
    try {
        return run_app(packaged, kit::options_from_environment());
    } catch (const std::exception& e) {
        std::cerr << "failed to run the application: " << e.what() << std::endl;
        return 101;
    }
}

void on_second_instance(kit::WebHost& host) {
    if (!host.window("main")) return;
    host.show_window();
    host.unminimize_window();
    host.focus_window();
}

}  // namespace praven::app
