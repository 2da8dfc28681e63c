// Native downloads against a local server: raw bytes, failures, limits, saved files and names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/dispatch.hpp"
#include "bridge/fake_host.hpp"
#include "bridge/served_roots.hpp"
#include "common/files.hpp"
#include "common/temp_dir.hpp"
#include "download/downloads.hpp"
#include "local_server.hpp"

namespace fs = std::filesystem;
using namespace praven;
using namespace praven::download;

namespace {

using praven::test::slurp;
using praven::test::write_file;

// Passing position 0 to rfind lets it match only at the very start, so the rest of the string is
// not searched.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TEST(DownloadBytes, RawBytesAndFailures) {
    test::LocalServer server;
    // The expected body begins with a NUL byte, so the length is given. Built from the bare
    // literal, the string would end before its first byte.
    EXPECT_EQ(download_bytes(server.url("/three")).value(), std::string("\x00\x01\xff", 3));
    EXPECT_EQ(download_bytes(server.url("/empty")).value(), "");
    EXPECT_EQ(download_bytes(server.url("/to-three")).value(), std::string("\x00\x01\xff", 3));

    auto missing = download_bytes(server.url("/missing"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(starts_with(missing.error(), "下载失败: ")) << missing.error();
    EXPECT_NE(missing.error().find("404"), std::string::npos) << missing.error();
    // Only http and https, also after a redirect: no local file is ever read.
    for (const std::string url : {std::string("file:///etc/hostname"), server.url("/to-file"), std::string("ftp://127.0.0.1/x")}) {
        auto r = download_bytes(url);
        ASSERT_FALSE(r) << url;
        EXPECT_TRUE(starts_with(r.error(), "下载失败: ")) << r.error();
    }

    // Through the dispatcher the three bytes are a binary reply, not a JSON list.
    test::FakeHost host;
    // The address goes into the JSON text unescaped, which works because a local server address
    // holds no quotes or backslashes.
    auto reply = dispatch_invoke("download_bytes", R"({"url":")" + server.url("/three") + R"("})", host);
    EXPECT_EQ(reply.kind, InvokeReply::Bytes);
    EXPECT_EQ(reply.body, std::string("\x00\x01\xff", 3));
}

TEST(DownloadBytes, StallAndSizeLimits) {
    test::LocalServer server;
    FetchLimits quick;
    // The stall route sends 3 of 100 promised bytes and then holds the connection for up to 30 ×
    // 50 = 1500 ms. The 800 ms limit runs out first, so the error is the timeout and not a
    // connection closed early.
    quick.total_timeout_ms = 800;
    auto stalled = http_get(server.url("/stall"), quick);
    ASSERT_FALSE(stalled);
    EXPECT_NE(stalled.error().find("timed out"), std::string::npos) << stalled.error();

    FetchLimits small;
    // The body is 5000 bytes, five times this limit. The last check fetches it again with default
    // limits to show that the route itself works.
    small.max_bytes = 1000;
    auto big = http_get(server.url("/big"), small);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), "response larger than 1000 bytes");
    EXPECT_EQ(http_get(server.url("/big")).value().size(), 5000u);
}

TEST(Base64, PayloadDecoding) {
    // Spaces, line ends and foreign characters are dropped, while padding is kept. The URL-safe
    // characters '-' and '_' are dropped too, not mapped to '+' and '/'.
    EXPECT_EQ(keep_base64_chars("aG Vs\r\nbG8=-_!"), "aGVsbG8=");
    auto broken = decode_base64_payload("aGVs\r\nbG8=");
    ASSERT_TRUE(broken) << broken.error();
    EXPECT_EQ(std::string(broken->begin(), broken->end()), "hello");
    // In turn: 7 characters with the padding missing, unused low bits that are not zero (R is 17,
    // binary 010001), padding in the middle, and a single symbol whose 6 bits cannot fill a byte.
    for (std::string_view bad : {"aGVsbG8", "QR==", "aG=sbG8=", "A==="}) {
        auto r = decode_base64_payload(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_TRUE(starts_with(r.error(), "base64解码失败: ")) << r.error();
    }
    EXPECT_TRUE(decode_base64_payload("").value().empty());
}

class DownloadFileTest : public ::testing::Test {
protected:
    // The file holds the literal text $HOME, so the code that reads it must expand the variable.
    // By now the members below have already pointed HOME and XDG_CONFIG_HOME at the temporary
    // folder.
    void SetUp() override {
        fs::create_directories(tmp.path() / "cfg");
        std::ofstream(tmp.path() / "cfg" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
        folder = tmp.path() / "下载" / "inpaint_result";
    }
    // Must stay ahead of the two variables, which are built from its path. Destruction runs in
    // reverse, so the environment is restored before the folder is removed.
    test::TempDir tmp;
    test::ScopedEnv home{"HOME", tmp.path().c_str()};
    test::ScopedEnv cfg{"XDG_CONFIG_HOME", (tmp.path() / "cfg").c_str()};
    fs::path folder;
};

TEST_F(DownloadFileTest, SavesIntoDownloadsWithoutReplacing) {
    auto first = download_file("data:image/png;base64,aGVsbG8=");
    ASSERT_TRUE(first) << first.error();
    auto second = download_file("data:image/png;base64,d29ybGQ=");
    ASSERT_TRUE(second) << second.error();
    // Two saves made right after each other must still get different names, and the content checks
    // below show that neither overwrote the other.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(fs::path(*first).parent_path(), folder);
    EXPECT_TRUE(starts_with(fs::path(*first).filename().string(), "inpaint_"));
    EXPECT_EQ(fs::path(*first).extension(), ".png");
    EXPECT_EQ(slurp(*first), "hello");
    EXPECT_EQ(slurp(*second), "world");

    test::LocalServer server;
    auto web = download_file(server.url("/png"));
    ASSERT_TRUE(web) << web.error();
    EXPECT_EQ(slurp(*web).substr(0, 4), "\x89PNG");
}

TEST_F(DownloadFileTest, Failures) {
    // A data URL must split at its comma into exactly two parts. This one has no comma and the
    // next has two, and both get the same text.
    EXPECT_EQ(download_file("data:image/png;base64").error(), "无效的base64格式");
    EXPECT_EQ(download_file("data:a,b,c").error(), "无效的base64格式");
    EXPECT_EQ(download_file("ftp://127.0.0.1/x.png").error(), "不支持的 URL 格式");
    EXPECT_TRUE(starts_with(download_file("data:image/png;base64,aGVsbG8").error(), "base64解码失败: "));
    test::LocalServer server;
    EXPECT_TRUE(starts_with(download_file(server.url("/missing")).error(), "下载图片失败: "));
    // The folder exists although each save failed, so callers may find it empty. No partial file
    // is left in it.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(SaveImageWithRename, NumberedNameBesideAServedFile) {
    test::TempDir tmp;
    const fs::path pics = tmp.path() / "pics";
    write_file(pics / "a.jpg", "orig");
    write_file(pics / "a_M1.jpg", "1");
    write_file(pics / "a_M2.jpg", "2");
    const std::string original = (pics / "a.jpg").string();

    // The same call is made before and after the folder is registered, so the served root alone
    // decides between refusal and success.
    EXPECT_EQ(save_image_with_rename("data:image/png;base64,aGVsbG8=", original).error(), "非法文件路径: " + original);
    bridge::add_served_root(pics);
    auto saved = save_image_with_rename("data:image/png;base64,aGVsbG8=", original);
    ASSERT_TRUE(saved) << saved.error();
    // M1 and M2 are taken, so the next free number is 3. The extension follows the original's
    // .jpg, not the image/png of the data.
    EXPECT_EQ(*saved, (pics / "a_M3.jpg").string());
    EXPECT_EQ(slurp(*saved), "hello");

    auto local = save_image_with_rename(original, original);
    ASSERT_TRUE(local) << local.error();
    EXPECT_EQ(slurp(*local), "orig");
    EXPECT_EQ(*local, (pics / "a_M4.jpg").string());

    test::LocalServer server;
    // The original need not exist, it only supplies folder and name. Without an extension the
    // saved name gets .png.
    auto web = save_image_with_rename(server.url("/three"), (pics / "noext").string());
    ASSERT_TRUE(web) << web.error();
    EXPECT_EQ(*web, (pics / "noext_M1.png").string());

    write_file(tmp.path() / "secret.png", "s");
    const std::string secret = (tmp.path() / "secret.png").string();
    // A local source is checked as well as the original, and the error names whichever path was
    // refused.
    EXPECT_EQ(save_image_with_rename(secret, original).error(), "非法文件路径: " + secret);
    EXPECT_EQ(save_image_with_rename("data:,aGk=", "a.png").error(), "非法文件路径: a.png");
    EXPECT_TRUE(starts_with(save_image_with_rename((pics / "gone.png").string(), original).error(), "非法文件路径: "));
    EXPECT_TRUE(starts_with(save_image_with_rename(server.url("/missing"), original).error(), "下载图片失败: "));
}
