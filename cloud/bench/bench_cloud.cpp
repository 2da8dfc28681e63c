// Performance figures of the stand-in, each against a baseline measured in the same run:
//  1. submit-to-success latency of a drawing task with zero delays, against a plain GET /auth/me;
//  2. 200 submits plus batch polls from a bounded load client: p50/p99 and the service's peak memory;
//  3. the cost of a batch poll for 100 ids against one for 1 id.
// Usage: bench_cloud <path to praven-cloud>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace json = boost::json;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Zero means the port is not known yet. main sets it from the service's log before it makes the
// first Client or starts a load thread, and nothing writes it afterwards, so a plain integer is
// enough.
std::uint16_t g_port = 0;

// One request on a keep-alive connection owned by the calling thread.
struct Client {
    // Declared before stream, which is built on it: members are constructed in this order and
    // destroyed in reverse, so the stream goes before its context.
    asio::io_context ioc;
    beast::tcp_stream stream{ioc};
    // http::read may take more bytes from the socket than one response holds. As a member, the
    // buffer carries the rest over to the next read on the connection.
    beast::flat_buffer buf;
    bool open = false;
    std::pair<unsigned, std::string> call(http::verb m, const std::string& target, const std::string& body = "",
                                          const std::string& token = "") {
        // The server may close a kept-alive connection between calls, which shows up only as an
        // exception in write or read. The handler then drops the socket and the second attempt
        // connects afresh. If that fails too, the caller gets status 0, which no HTTP reply
        // carries, instead of an exception.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (!open) {
                    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), g_port));
                    open = true;
                }
                http::request<http::string_body> req{m, target, 11};
                req.set(http::field::host, "127.0.0.1");
                req.keep_alive(true);
                if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
                if (!body.empty()) req.set(http::field::content_type, "application/json");
                req.body() = body;
                // Derives Content-Length from the body, so it must follow the body assignment.
                req.prepare_payload();
                http::write(stream, req);
                http::response<http::string_body> res;
                http::read(stream, buf, res);
                return {res.result_int(), res.body()};
            } catch (const std::exception&) {
                beast::error_code ec;
                stream.socket().close(ec);
                open = false;
            }
        }
        return {0, ""};
    }
};

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Taken by value because sorting reorders it and callers go on using their samples. The rank is
// rounded to the nearest index: for 30 samples p50 is 0.5 * 29 + 0.5 = 15, and for 200 samples p99
// is 0.99 * 199 + 0.5 = 197.51, so index 197, the third largest.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Must run while the process is alive, since its /proc entry goes away with it. VmHWM is the peak
// resident size in kB; stol skips the padding after the label and stops before the unit. Returns
// -1 when the file or the line is not there.
long peak_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

std::string drawing_body(int i) {
    return json::serialize(json::object{{"taskType", "drawing"}, {"prompt", "基准测试 " + std::to_string(i)},
                                        {"width", 512}, {"height", 512}, {"model", "nano-banana-2"}});
}

std::int64_t submit(Client& c, const std::string& token, int i) {
    auto [status, body] = c.call(http::verb::post, "/api/v1/tasks/drawing", drawing_body(i), token);
    if (status != 200) return -1;
    return json::parse(body).at("task_id").as_int64();
}

bool wait_success(Client& c, const std::string& token, std::int64_t id) {
    // At most 20000 polls with a 500 microsecond pause after each, so the limit is 10 s plus the
    // time of the requests. The pause also counts in the measured latency whenever the first poll
    // finds the task unfinished.
    for (int i = 0; i < 20000; ++i) {
        auto [status, body] = c.call(http::verb::post, "/api/v1/tasks/" + std::to_string(id) + "/poll", "", token);
        if (status != 200) return false;
        // auto makes a copy here, so the status outlives the parsed temporary.
        auto s = json::parse(body).at("status").as_string();
        if (s == "success") return true;
        if (s == "failed" || s == "cancelled") return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_cloud <praven-cloud binary>\n";
        return 2;
    }
    auto dir = std::filesystem::temp_directory_path() / ("praven-cloud-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto err = dir / "stderr.txt";
    std::vector<std::string> args = {argv[1], "--port", "0", "--data-dir", (dir / "data").string(), "--task-delay-ms", "0", "--quiet", "--enable-test-control"};
    // The pointers refer into the strings of args, so args must not change or go out of scope
    // before the spawn. The same holds for ev and env below.
    std::vector<char*> av;
    for (auto& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    // The login further down sends the same password, so the two have to be changed together.
    std::vector<std::string> env = {"PRAVEN_ADMIN_PASSWORD=Bench12345"};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> ev;
    for (auto& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's stderr goes to a file, which the loop below searches for the port the service
    // reports; the command line asks for port 0.
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    if (posix_spawn(&pid, av[0], &fa, nullptr, av.data(), ev.data()) != 0) {
        std::cerr << "cannot start " << argv[1] << "\n";
        return 1;
    }
    std::regex ready("listening on http://127\\.0\\.0\\.1:(\\d+)");
    // Gives the service 400 passes of 25 ms, about 10 s, to report its port.
    for (int i = 0; i < 400 && !g_port; ++i) {
        std::ifstream in(err);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::smatch m;
        if (std::regex_search(text, m, ready)) g_port = static_cast<std::uint16_t>(std::stoi(m[1]));
        else std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!g_port) {
        std::cerr << "service did not start\n";
        kill(pid, SIGTERM);
        return 1;
    }
    Client c;
    auto [ls, lb] = c.call(http::verb::post, "/api/v1/auth/login", R"({"username":"admin","password":"Bench12345"})");
    std::string token(json::parse(lb).at("access_token").as_string());

    // 1. Submit-to-success against a plain authenticated read.
    for (int i = 0; i < 5; ++i) wait_success(c, token, submit(c, token, 1000 + i));  // warm-up
    std::vector<double> base, e2e;
    // Baseline and task samples run one after the other on the same warm connection, so neither
    // series includes connection set-up.
    for (int i = 0; i < 30; ++i) {
        auto t0 = Clock::now();
        c.call(http::verb::get, "/api/v1/auth/me", "", token);
        base.push_back(ms_since(t0));
    }
    for (int i = 0; i < 30; ++i) {
        auto t0 = Clock::now();
        if (!wait_success(c, token, submit(c, token, i))) std::cerr << "task did not succeed\n";
        e2e.push_back(ms_since(t0));
    }
    double base_p50 = percentile(base, 0.5), e2e_p50 = percentile(e2e, 0.5);
    std::printf("submit-to-success (512x512 drawing, zero delays): p50 %.2f ms; baseline GET /auth/me p50 %.3f ms; ratio %.1fx\n",
                e2e_p50, base_p50, e2e_p50 / base_p50);

    // 2. 200 submits with batch polls from a bounded client (16 connections).
    const int total = 200, lanes = 16;
    std::atomic<int> next{0};
    std::mutex m;
    std::vector<double> submit_lat, poll_lat;
    std::vector<std::int64_t> ids;
    auto t_all = Clock::now();
    std::vector<std::thread> threads;
    for (int l = 0; l < lanes; ++l)
        threads.emplace_back([&] {
            // Each thread has its own connection, because a stream must not be used from several
            // threads at once.
            Client lc;
            std::vector<std::int64_t> mine;
            // The shared counter gives each index to exactly one lane. Every lane stops at its
            // first value of 200 or more, so the counter ends at 216.
            for (int i; (i = next++) < total;) {
                auto t0 = Clock::now();
                auto id = submit(lc, token, 5000 + i);
                double sl = ms_since(t0);
                if (id > 0) mine.push_back(id);
                // The batch holds every id this lane has submitted so far, so its polls grow as
                // the run goes on.
                json::array batch;
                for (auto x : mine) batch.push_back(x);
                t0 = Clock::now();
                lc.call(http::verb::post, "/api/v1/tasks/batch-poll", json::serialize(json::object{{"ids", batch}}), token);
                double pl = ms_since(t0);
                // Locked only after both times are taken, so waiting for the mutex never enters a
                // latency figure.
                std::lock_guard g(m);
                submit_lat.push_back(sl);
                poll_lat.push_back(pl);
            }
            std::lock_guard g(m);
            ids.insert(ids.end(), mine.begin(), mine.end());
        });
    // After the joins the vectors can be read without the lock. The wall time covers the submits
    // and batch polls only; the tasks themselves are waited for next.
    for (auto& t : threads) t.join();
    double wall = ms_since(t_all);
    int done = 0;
    for (auto id : ids) done += wait_success(c, token, id) ? 1 : 0;
    double all_done = ms_since(t_all);
    // Pools both kinds of request, so the p99 set against the baseline is taken over 400 samples.
    std::vector<double> mixed = submit_lat;
    mixed.insert(mixed.end(), poll_lat.begin(), poll_lat.end());
    std::printf("load: %d submits + %d batch polls over %d connections in %.0f ms (all %d tasks successful after %.0f ms)\n",
                total, total, lanes, wall, done, all_done);
    std::printf("  submit p50 %.2f ms p99 %.2f ms; batch-poll p50 %.2f ms p99 %.2f ms; p99 / baseline p50 %.1fx\n",
                percentile(submit_lat, 0.5), percentile(submit_lat, 0.99), percentile(poll_lat, 0.5),
                percentile(poll_lat, 0.99), percentile(mixed, 0.99) / base_p50);
    std::printf("  peak memory of the service (VmHWM): %.1f MiB\n", static_cast<double>(peak_kb(pid)) / 1024.0);

    // 3. Batch poll of 100 ids against 1 id.
    json::array hundred, one{ids.front()};
    // Holds fewer than 100 ids when fewer submits succeeded.
    for (std::size_t i = 0; i < 100 && i < ids.size(); ++i) hundred.push_back(ids[i]);
    auto time_poll = [&](const json::array& list) {
        // Serialised once, outside the timed loop, so building the body is not part of the figure.
        // The 20 calls that follow are warm-up and are not recorded.
        std::string body = json::serialize(json::object{{"ids", list}});
        for (int i = 0; i < 20; ++i) c.call(http::verb::post, "/api/v1/tasks/batch-poll", body, token);
        std::vector<double> v;
        for (int i = 0; i < 200; ++i) {
            auto t0 = Clock::now();
            c.call(http::verb::post, "/api/v1/tasks/batch-poll", body, token);
            v.push_back(ms_since(t0));
        }
        return percentile(v, 0.5);
    };
    double p1 = time_poll(one), p100 = time_poll(hundred);
    std::printf("batch-poll cost: 1 id p50 %.3f ms, 100 ids p50 %.3f ms, ratio %.1fx (100x would be linear per request)\n",
                p1, p100, p100 / p1);

    kill(pid, SIGTERM);
    // The service may write to its data directory until it exits, so wait for it before removing
    // the directory.
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(dir);
    return 0;
}
