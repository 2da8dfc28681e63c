// Benchmark of the loopback file server: 200 sequential GETs of a 1 MiB PNG over one keep-alive
// connection, against reading the same file 200 times in-process; printed as a ratio.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bridge/file_server.hpp"
#include "bridge/fs_util.hpp"
#include "bridge/served_roots.hpp"

namespace fs = std::filesystem;
namespace http = boost::beast::http;

int main() {
    std::string tmpl = (fs::temp_directory_path() / "praven-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 1;
    const fs::path dir = tmpl;
    const fs::path png = dir / "功能图" / "big.png";
    fs::create_directories(png.parent_path());
    {
        std::string bytes(1024 * 1024, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 24);
        std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1a\n" << bytes;
    }
    praven::bridge::add_served_root(dir);
    auto server = praven::bridge::FileServer::start({0, "app://localhost"});
    if (!server) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    const std::uint16_t port = (*server)->port();
    const std::string target = "/" + boost::urls::encode(png.string(), boost::urls::unreserved_chars);
    constexpr int kRequests = 200;

    auto time = [](auto&& f) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };

    double best_http = 1e300, best_read = 1e300;
    for (int round = 0; round < 3; ++round) {
        best_http = std::min(best_http, time([&] {
            boost::asio::io_context io;
            boost::asio::ip::tcp::socket s(io);
            s.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
            boost::beast::flat_buffer buf;
            for (int i = 0; i < kRequests; ++i) {
                http::request<http::empty_body> req{http::verb::get, target, 11};
                req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
                req.keep_alive(true);
                http::write(s, req);
                http::response<http::string_body> res;
                http::read(s, buf, res);
                if (res.result() != http::status::ok || res.body().size() < 1024 * 1024) std::abort();
            }
        }));
        best_read = std::min(best_read, time([&] {
            for (int i = 0; i < kRequests; ++i) {
                auto data = praven::bridge::read_whole_file(png);
                if (!data || data->size() < 1024 * 1024) std::abort();
            }
        }));
    }
    std::printf("%-58s %9.2f ms | %-34s %9.2f ms | ratio %.2f\n", "200 GETs of a 1 MiB PNG, one keep-alive connection",
                best_http, "200 in-process reads of the file", best_read, best_http / best_read);
    server->reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
