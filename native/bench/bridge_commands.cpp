// Benchmarks of the command bridge, each printed as a ratio against a baseline measured in the
// same run:
//   save_file of 10 MiB through dispatch_invoke   vs  Boost.JSON parsing the same argument text
//   save_file of 10 MiB as the page channel sends it (binary body beside the arguments)
//                                                  vs  writing the same bytes in-process
//   list_files over 10,000 files (body and whole dispatch)  vs  a bare readdir of the folder
#include <dirent.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bridge/dispatch.hpp"
#include "bridge/file_commands.hpp"
#include "bridge/fs_util.hpp"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

struct NoHost : praven::HostServices {
    void quit(int) override {}
    void toggle_devtools() override {}
    std::optional<std::string> pick_folder() override { return std::nullopt; }
    void emit_event(const std::string&, const std::string&) override {}
};

// Best of `rounds` runs of `f`, in milliseconds.
double best_ms(int rounds, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

void report(const char* what, double ms, const char* baseline, double base_ms) {
    std::printf("%-58s %9.2f ms | %-34s %9.2f ms | ratio %.2f\n", what, ms, baseline, base_ms, ms / base_ms);
}

}  // namespace

int main() {
    std::string tmpl = (fs::temp_directory_path() / "praven-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 1;
    const fs::path dir = tmpl;
    NoHost host;

    // 10 MiB of pseudo-random bytes, as the page sends them: a JSON array of numbers.
    std::string args;
    {
        json::array data;
        data.reserve(10 * 1024 * 1024);
        std::uint32_t x = 2463534242u;
        for (std::size_t i = 0; i < 10 * 1024 * 1024; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            data.emplace_back(static_cast<std::uint64_t>(x & 0xFF));
        }
        json::object req{{"root_path", dir.string()}, {"category", "works"}, {"file_name", "big.bin"}};
        req["data"] = std::move(data);
        args = json::serialize(json::object{{"req", std::move(req)}});
    }
    const double save = best_ms(5, [&] {
        auto r = praven::dispatch_invoke("save_file", args, host);
        if (r.kind != praven::InvokeReply::Json) std::abort();
    });
    const double parse = best_ms(5, [&] {
        auto v = json::parse(args);
        if (!v.is_object()) std::abort();
    });
    std::printf("save_file argument text: %.1f MiB\n", args.size() / 1048576.0);
    report("save_file 10 MiB via dispatch_invoke", save, "json::parse of the same text", parse);

    // The page channel's form: the same 10 MiB as a binary body, the other fields as JSON.
    {
        std::string body(10 * 1024 * 1024, '\0');
        std::uint32_t x = 2463534242u;
        for (auto& c : body) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = static_cast<char>(x & 0xFF);
        }
        const std::string fields = json::serialize(json::object{
            {"req", json::object{{"root_path", dir.string()}, {"category", "works"}, {"file_name", "body.bin"}}}});
        praven::bridge::ByteTransport transport;
        transport.body = &body;
        const double binary = best_ms(5, [&] {
            auto r = praven::dispatch_invoke("save_file", fields, host, transport);
            if (r.kind != praven::InvokeReply::Json) std::abort();
        });
        const fs::path direct = dir / "direct.bin";
        // The baseline writes as save_file does (a whole-file replace), without the channel.
        const double write = best_ms(5, [&] {
            if (!praven::bridge::replace_file_atomically(direct, body.data(), body.size())) std::abort();
        });
        report("save_file 10 MiB, binary body (dispatch_invoke)", binary, "the same whole-file replace in-process", write);
    }

    // 10,000 files in one category folder.
    const fs::path folder = dir / "功能图" / "超能主图";
    fs::create_directories(folder);
    for (int i = 0; i < 10000; ++i) std::ofstream(folder / ("img-" + std::to_string(i) + ".png")) << "x";
    auto bare = [&] {
        std::size_t n = 0;
        DIR* d = ::opendir(folder.c_str());
        while (::readdir(d)) ++n;
        ::closedir(d);
        if (n < 10000) std::abort();
    };
    const double readdir_ms = best_ms(20, bare);
    const double body = best_ms(20, [&] {
        auto r = praven::bridge::list_files(dir.string(), "gallery/zhutu-shengcheng");
        if (!r || r->size() != 10000) std::abort();
    });
    const std::string list_args =
        json::serialize(json::object{{"root_path", dir.string()}, {"category", "gallery/zhutu-shengcheng"}});
    const double whole = best_ms(20, [&] {
        auto r = praven::dispatch_invoke("list_files", list_args, host);
        if (r.kind != praven::InvokeReply::Json) std::abort();
    });
    report("list_files 10,000 files (body)", body, "bare readdir of the folder", readdir_ms);
    report("list_files 10,000 files (dispatch_invoke, JSON reply)", whole, "bare readdir of the folder", readdir_ms);

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
