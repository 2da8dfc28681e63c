// The loopback file server over real HTTP: containment in the served folders, MIME types, Host
// check, ranges, keep-alive and the fallback port.
#include <gtest/gtest.h>

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "bridge/file_server.hpp"
#include "bridge/served_roots.hpp"
#include "common/files.hpp"
#include "common/temp_dir.hpp"
#include "http_client.hpp"

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using namespace praven::bridge;

namespace {

// The page's local file URL path: the absolute path encoded as one component.
std::string url_path(const std::string& abs) {
    return "/" + boost::urls::encode(abs, boost::urls::unreserved_chars);
}

using praven::test::write_file;

class FileServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        shop = tmp.path() / "shop";
        write_file(shop / "功能图" / "a.PNG", "png-bytes");
        write_file(shop / "clip.mp4", "0123456789");
        write_file(shop / "my.folder" / "readme", "r");
        write_file(tmp.path() / "secret.png", "secret");
        write_file(tmp.path() / "shop2" / "x.png", "x");
        fs::create_directory_symlink(tmp.path(), shop / "up");
        fs::create_symlink(shop / "功能图" / "a.PNG", shop / "alias.png");
        fs::create_directory_symlink(shop, tmp.path() / "linked-shop");
        // Pipes: opening one for reading waits for a writer, so the server must never do that.
        ASSERT_EQ(::mkfifo((shop / "pipe.png").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo((tmp.path() / "pipe.png").c_str(), 0600), 0);
        add_served_root(shop);
        add_served_root(tmp.path() / "linked-shop");
        auto s = FileServer::start({0, "app://localhost"});
        ASSERT_TRUE(s) << s.error();
        server = std::move(*s);
    }

    praven::test::TempDir tmp;
    fs::path shop;
    std::unique_ptr<FileServer> server;
};

}  // namespace

TEST_F(FileServerTest, ServesFilesInsideServedRootsOnly) {
    praven::test::LoopbackClient client(server->port());
    auto ok = client.request(url_path((shop / "功能图" / "a.PNG").string()));
    EXPECT_EQ(ok.result(), http::status::ok);
    EXPECT_EQ(ok.body(), "png-bytes");
    EXPECT_EQ(ok[http::field::content_type], "image/png");
    EXPECT_EQ(ok[http::field::access_control_allow_origin], "app://localhost");
    EXPECT_EQ(ok[http::field::accept_ranges], "bytes");
    // Links are followed to where they lead: inside a served folder is served.
    for (const auto& p : {shop / "alias.png", tmp.path() / "linked-shop" / "功能图" / "a.PNG"}) {
        auto r = client.request(url_path(p.string()));
        EXPECT_EQ(r.result(), http::status::ok) << p;
        EXPECT_EQ(r.body(), "png-bytes") << p;
    }

    const std::string refused[] = {
        url_path((shop / ".." / "secret.png").string()),     // climbs out with ".."
        url_path((tmp.path() / "secret.png").string()),      // a folder no command named
        url_path((tmp.path() / "shop2" / "x.png").string()), // shares the root's prefix only
        url_path((shop / "up" / "secret.png").string()),     // through a link out of the shop
        url_path((shop / "功能图").string()),                // a folder
        url_path((shop / "功能图" / "a.PNG").string()) + "?t=1",  // a query is part of the path
        url_path(shop.string()) + "%2Fx%E4.png",             // lone %E4: used undecoded
        url_path((shop / "missing.png").string()),
        url_path((shop / "pipe.png").string()),              // not a regular file
        url_path((tmp.path() / "pipe.png").string()),        // nor outside
    };
    for (const auto& target : refused) {
        auto r = client.request(target);
        EXPECT_EQ(r.result(), http::status::not_found) << target;
        EXPECT_TRUE(r.body().empty()) << target;
    }
    // The same connection still serves after the refusals.
    EXPECT_EQ(client.request(url_path((shop / "clip.mp4").string())).result(), http::status::ok);
}

// A path below a root is opened beneath the root's folder handle; what that road cannot follow is
// judged by the canonical path, so both roads answer alike.
TEST_F(FileServerTest, FolderHandlesAnswerAsTheCanonicalPath) {
    praven::test::LoopbackClient client(server->port());
    const fs::path other = tmp.path() / "other";
    write_file(other / "o.png", "other-root");
    add_served_root(other);
    fs::create_symlink(other / "o.png", shop / "to-other.png");            // into another served root
    fs::create_symlink("../secret.png", shop / "relative-out.png");         // out of every root
    fs::create_symlink("/proc/self/environ", shop / "environ.png");          // a /proc file
    const std::pair<fs::path, const char*> served[] = {
        {shop / "功能图" / ".." / "clip.mp4", "0123456789"},  // ".." that stays inside
        {shop / "to-other.png", "other-root"},
        {shop / "alias.png", "png-bytes"},
    };
    for (const auto& [p, body] : served) {
        auto r = client.request(url_path(p.string()));
        EXPECT_EQ(r.result(), http::status::ok) << p;
        EXPECT_EQ(r.body(), body) << p;
    }
    for (const auto& p : {shop / "relative-out.png", shop / "environ.png", shop / "功能图" / ".." / ".." / "secret.png"})
        EXPECT_EQ(client.request(url_path(p.string())).result(), http::status::not_found) << p;

    // A folder that was plain when its file was served, replaced by a link out of every root: the
    // same address is refused from then on.
    write_file(shop / "sub" / "secret.png", "inside");
    write_file(tmp.path() / "outside" / "secret.png", "outside");
    EXPECT_EQ(client.request(url_path((shop / "sub" / "secret.png").string())).body(), "inside");
    fs::remove_all(shop / "sub");
    fs::create_directory_symlink(tmp.path() / "outside", shop / "sub");
    EXPECT_EQ(client.request(url_path((shop / "sub" / "secret.png").string())).result(), http::status::not_found);

    // The shop folder renamed away and made again under its name: the new folder's file is
    // served, not the one of the folder the handle was opened on.
    fs::rename(shop, tmp.path() / "shop-old");
    write_file(shop / "clip.mp4", "new-folder");
    for (int i = 0; i < 2; ++i) {
        auto r = client.request(url_path((shop / "clip.mp4").string()));
        EXPECT_EQ(r.result(), http::status::ok);
        EXPECT_EQ(r.body(), "new-folder");
    }
}

TEST_F(FileServerTest, EveryMethodIsAnsweredLikeGet) {
    praven::test::LoopbackClient client(server->port());
    auto r = client.request(url_path((shop / "功能图" / "a.PNG").string()), http::verb::post);
    EXPECT_EQ(r.result(), http::status::ok);
    EXPECT_EQ(r.body(), "png-bytes");
    auto o = client.request(url_path((shop / "clip.mp4").string()), http::verb::options);
    EXPECT_EQ(o.result(), http::status::ok);
}

TEST_F(FileServerTest, HeadAnswersTheHeadersWithoutTheBody) {
    praven::test::LoopbackClient client(server->port());
    const std::string clip = url_path((shop / "clip.mp4").string());
    auto h = client.request(clip, http::verb::head);
    EXPECT_EQ(h.result(), http::status::ok);
    EXPECT_EQ(h[http::field::content_length], "10");
    EXPECT_EQ(h[http::field::content_type], "video/mp4");
    auto part = client.request(clip, http::verb::head, {}, "bytes=2-4");
    EXPECT_EQ(part.result(), http::status::partial_content);
    EXPECT_EQ(part[http::field::content_range], "bytes 2-4/10");
    EXPECT_EQ(part[http::field::content_length], "3");
    // Had a body followed either head, it would be read here as the next answer.
    auto g = client.request(url_path((shop / "功能图" / "a.PNG").string()));
    EXPECT_EQ(g.result(), http::status::ok);
    EXPECT_EQ(g.body(), "png-bytes");
}

TEST_F(FileServerTest, RefusesOtherHostNames) {
    praven::test::LoopbackClient client(server->port());
    const std::string target = url_path((shop / "功能图" / "a.PNG").string());
    for (std::string host : {std::string("evil.example:") + std::to_string(server->port()), std::string("localhost"),
                             std::string("127.0.0.1:1")}) {
        auto r = client.request(target, http::verb::get, host);
        EXPECT_EQ(r.result(), http::status::not_found) << host;
    }
}

TEST_F(FileServerTest, RangesForMediaPlayback) {
    praven::test::LoopbackClient client(server->port());
    const std::string target = url_path((shop / "clip.mp4").string());
    auto part = client.request(target, http::verb::get, {}, "bytes=2-5");
    EXPECT_EQ(part.result(), http::status::partial_content);
    EXPECT_EQ(part.body(), "2345");
    EXPECT_EQ(part[http::field::content_range], "bytes 2-5/10");
    EXPECT_EQ(part[http::field::content_type], "video/mp4");
    EXPECT_EQ(client.request(target, http::verb::get, {}, "bytes=7-").body(), "789");
    EXPECT_EQ(client.request(target, http::verb::get, {}, "bytes=-3").body(), "789");
    auto bad = client.request(target, http::verb::get, {}, "bytes=10-");
    EXPECT_EQ(bad.result(), http::status::range_not_satisfiable);
    EXPECT_EQ(bad[http::field::content_range], "bytes */10");
}

namespace {

// Resident memory of this process in bytes.
std::uint64_t resident_bytes() {
    std::ifstream in("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    in >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

// A large video is sent from disk: the last ten bytes of a 400 MB file, and the whole file, cost
// memory of the order of a buffer, not of the file.
TEST_F(FileServerTest, LargeFilesStreamFromDisk) {
    constexpr std::uint64_t kSize = 400ull * 1000 * 1000;
    const fs::path big = shop / "big.mp4";
    {
        std::ofstream out(big, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(kSize - 10));
        out << "0123456789";  // sparse before the tail
    }
    ASSERT_EQ(fs::file_size(big), kSize);
    const std::uint64_t before = resident_bytes();
    praven::test::LoopbackClient client(server->port());
    auto tail = client.request(url_path(big.string()), http::verb::get, {}, "bytes=-10");
    EXPECT_EQ(tail.result(), http::status::partial_content);
    EXPECT_EQ(tail.body(), "0123456789");
    EXPECT_EQ(tail[http::field::content_range], "bytes 399999990-399999999/400000000");
    EXPECT_LT(resident_bytes() - std::min(resident_bytes(), before), 16u << 20);

    // The whole file over a raw connection, read a slice at a time and only counted.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket sock(io);
    sock.connect({boost::asio::ip::make_address_v4("127.0.0.1"), server->port()});
    http::request<http::empty_body> req{http::verb::get, url_path(big.string()), 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(server->port()));
    http::write(sock, req);
    boost::beast::flat_buffer buffer;
    http::response_parser<http::buffer_body> parser;
    parser.body_limit(boost::none);
    http::read_header(sock, buffer, parser);
    ASSERT_EQ(parser.get().result(), http::status::ok);
    EXPECT_EQ(parser.get()[http::field::content_length], std::to_string(kSize));
    std::vector<char> slice(1 << 16);
    std::uint64_t received = 0, peak = 0;
    std::string last;
    while (!parser.is_done()) {
        parser.get().body().data = slice.data();
        parser.get().body().size = slice.size();
        boost::beast::error_code ec;
        http::read(sock, buffer, parser, ec);
        if (ec && ec != http::error::need_buffer) FAIL() << ec.message();
        const std::size_t got = slice.size() - parser.get().body().size;
        received += got;
        last = (last + std::string(slice.data(), got));
        if (last.size() > 10) last.erase(0, last.size() - 10);
        if ((received & ((64u << 20) - 1)) < got) peak = std::max(peak, resident_bytes());
    }
    EXPECT_EQ(received, kSize);
    EXPECT_EQ(last, "0123456789");
    EXPECT_LT(std::max(peak, resident_bytes()) - std::min(before, peak), 16u << 20);
}

TEST_F(FileServerTest, BusyPreferredPortFallsBackToAFreeOne) {
    // The running server holds its port; a second one asking for it must get another.
    auto second = FileServer::start({server->port(), "app://localhost"});
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE((*second)->port(), server->port());
    EXPECT_NE((*second)->port(), 0);
    praven::test::LoopbackClient client((*second)->port());
    EXPECT_EQ(client.request(url_path((shop / "clip.mp4").string())).body(), "0123456789");
}

TEST(FileServerRules, MimeAndPathDecoding) {
    EXPECT_EQ(file_server_mime("/s/a.PNG"), "image/png");
    EXPECT_EQ(file_server_mime("/s/a.jpeg"), "image/jpeg");
    EXPECT_EQ(file_server_mime("/s/my.folder/readme"), "application/octet-stream");
    EXPECT_EQ(file_server_mime("/s/noext"), "application/octet-stream");
    EXPECT_EQ(file_server_mime("/s/v.webm"), "video/webm");
    EXPECT_EQ(file_server_path("/%2Fshop%2F%E5%9B%BE.png"), "/shop/图.png");
    EXPECT_EQ(file_server_path("//%2Fa%2Fb+c%zz%4"), "/a/b+c%zz%4");
    EXPECT_EQ(file_server_path("/%2Fa%E4.png"), "%2Fa%E4.png");
}

TEST(FileServerStartup, SetsThePortAndAnnouncesIt) {
    testing::internal::CaptureStderr();
    auto port = start_file_server({0, "app://localhost"});
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(port) << port.error();
    EXPECT_EQ(file_server_port.load(), *port);
    EXPECT_EQ(err, "[file-server] 启动于 127.0.0.1:" + std::to_string(*port) + "\n");
    praven::test::LoopbackClient client(*port);
    EXPECT_EQ(client.request("/%2Fnowhere").result(), http::status::not_found);
}
