// Benchmarks of the loopback file server, each printed as a ratio against a baseline of the same run:
//   200 sequential GETs of a 1 MiB PNG over one keep-alive connection  vs  200 in-process reads
//   a 10-byte Range at the end of a 400 MB (sparse) video              vs  a 10-byte read in-process
//   the same round trip refused before any file is looked at           vs  the same in-process read
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "bridge/file_server.hpp"
#include "bridge/fs_util.hpp"
#include "bridge/served_roots.hpp"

namespace fs = std::filesystem;
namespace http = boost::beast::http;

// "serve <folder>": serves the folder on a free port, prints the port and runs until standard
// input closes (scripts/bench-native sets it beside nginx).
int serve(const char* folder) {
    // As in the host, whose process ignores SIGPIPE: a client that closes its connection while a
    // file is still being sent (wrk does at the end of every run) must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    praven::bridge::add_served_root(fs::canonical(folder));
    auto server = praven::bridge::FileServer::start({0, "app://localhost"});
    if (!server) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    std::printf("%u\n", static_cast<unsigned>((*server)->port()));
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "serve") return serve(argv[2]);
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

    // The tail of a large video, as a player seeks to it.
    const fs::path video = dir / "big.mp4";
    constexpr std::uint64_t kVideo = 400ull * 1000 * 1000;
    {
        std::ofstream out(video, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(kVideo - 10));
        out << "0123456789";
    }
    const std::string video_target = "/" + boost::urls::encode(video.string(), boost::urls::unreserved_chars);
    constexpr int kRanges = 50;
    double best_range = 1e300, best_pread = 1e300;
    for (int round = 0; round < 3; ++round) {
        best_range = std::min(best_range, time([&] {
            boost::asio::io_context io;
            boost::asio::ip::tcp::socket s(io);
            s.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
            boost::beast::flat_buffer buf;
            for (int i = 0; i < kRanges; ++i) {
                http::request<http::empty_body> req{http::verb::get, video_target, 11};
                req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
                req.set(http::field::range, "bytes=-10");
                req.keep_alive(true);
                http::write(s, req);
                http::response<http::string_body> res;
                http::read(s, buf, res);
                if (res.result() != http::status::partial_content || res.body() != "0123456789") std::abort();
            }
        }));
        best_pread = std::min(best_pread, time([&] {
            for (int i = 0; i < kRanges; ++i) {
                const int fd = ::open(video.c_str(), O_RDONLY | O_CLOEXEC);
                char tail[10];
                if (fd < 0 || ::pread(fd, tail, sizeof tail, static_cast<off_t>(kVideo - 10)) != 10) std::abort();
                ::close(fd);
            }
        }));
    }
    std::printf("%-58s %9.2f ms | %-34s %9.2f ms | ratio %.2f\n", "50 Ranges of the last 10 bytes of a 400 MB video",
                best_range, "50 in-process 10-byte reads", best_pread, best_range / best_pread);
    // The floor: the same round trip for a path that is refused before any file is looked at.
    double best_refused = 1e300;
    for (int round = 0; round < 3; ++round)
        best_refused = std::min(best_refused, time([&] {
            boost::asio::io_context io;
            boost::asio::ip::tcp::socket s(io);
            s.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
            boost::beast::flat_buffer buf;
            for (int i = 0; i < kRanges; ++i) {
                http::request<http::empty_body> req{http::verb::get, "/", 11};
                req.set(http::field::host, "127.0.0.1:1");
                req.keep_alive(true);
                http::write(s, req);
                http::response<http::string_body> res;
                http::read(s, buf, res);
                if (res.result() != http::status::not_found) std::abort();
            }
        }));
    std::printf("%-58s %9.2f ms | %-34s %9.2f ms | ratio %.2f\n", "50 requests refused at once (the HTTP round trip alone)",
                best_refused, "50 in-process 10-byte reads", best_pread, best_refused / best_pread);
    server->reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
