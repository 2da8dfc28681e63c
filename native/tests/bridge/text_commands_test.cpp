// Text files at any path, open_path through the file manager, and data URLs of shop images.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "bridge/text_commands.hpp"
#include "bridge/text_util.hpp"
#include "common/files.hpp"
#include "common/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace praven;
using namespace praven::bridge;

namespace {

// Exercises saving and reading text, the wording of system errors, opening paths and building data
// URLs. This launcher takes the place of the real one, so open_path starts no process: each argv
// is recorded, and the two flags decide whether the D-Bus call and the spawn succeed, which steers
// open_path down each branch. The file tests use real files in a temporary folder, because their
// results depend on actual system errors.
class RecordingLauncher : public os::Launcher {
public:
    // The reason is written only on failure and only if the caller passed a place for it;
    // open_path puts this text at the end of its own error.
    bool spawn(const std::vector<std::string>& argv, std::string* why) override {
        spawned.push_back(argv);
        if (!spawn_ok && why) *why = "No such file or directory (os error 2)";
        return spawn_ok;
    }
    bool run(const std::vector<std::string>& argv) override {
        ran.push_back(argv);
        return dbus_ok;
    }
    std::vector<std::vector<std::string>> spawned, ran;
    // By default the D-Bus call fails and the spawn succeeds, so a fresh launcher leads to the
    // xdg-open fallback.
    bool dbus_ok = false;
    bool spawn_ok = true;
};

using praven::test::slurp;
using praven::test::write_file;

}  // namespace

// System errors reach the page in Chinese, with their number; an unlisted number still says what
// it is, never the system's English.
TEST(SystemErrors, ChineseDescriptions) {
    using praven::bridge::describe;
    using praven::bridge::describe_errno;
    EXPECT_EQ(describe_errno(ENOTDIR), "不是目录（系统错误 20）");
    EXPECT_EQ(describe_errno(EACCES), "没有访问权限（系统错误 13）");
    EXPECT_EQ(describe_errno(ENOSPC), "磁盘空间不足（系统错误 28）");
    EXPECT_EQ(describe(std::make_error_code(std::errc::file_exists)), "文件已存在（系统错误 17）");
    EXPECT_EQ(describe_errno(4095), "系统错误 4095");
    std::error_code io;
    // No folder can be created under /proc, so this gives a real system error without any setup.
    std::filesystem::create_directories("/proc/self/no/such", io);
    ASSERT_TRUE(io);
    EXPECT_EQ(describe(io).find("(os error"), std::string::npos);
}

TEST(TextFiles, SaveCreatesFoldersAndReadChecksUtf8) {
    praven::test::TempDir tmp;
    const fs::path p = tmp.path() / "a" / "b" / "dump.json";
    ASSERT_TRUE(save_text_file(p.string(), "诊断 {}"));
    EXPECT_EQ(read_text_file(p.string()).value(), "诊断 {}");
    // The second text is shorter on purpose: 5 bytes over 9. If the old content were not fully
    // replaced, its last 4 bytes would show up in the next read.
    ASSERT_TRUE(save_text_file(p.string(), "short"));
    EXPECT_EQ(read_text_file(p.string()).value(), "short");
    // In UTF-8 the byte c4 must be followed by one from 80 to bf, and e3 is not, so the file is
    // rejected at its first character.
    write_file(tmp.path() / "gbk.txt", "\xc4\xe3\xba\xc3");
    auto legacy = read_text_file((tmp.path() / "gbk.txt").string());
    ASSERT_FALSE(legacy);
    EXPECT_EQ(legacy.error(), "读取文件失败: stream did not contain valid UTF-8");
    auto missing = read_text_file((tmp.path() / "none.txt").string());
    EXPECT_EQ(missing.error(), "读取文件失败: 文件或文件夹不存在（系统错误 2）");
    // A regular file stands where a folder is needed, so the save fails while creating folders,
    // and the prefix tells that stage apart from a failed write.
    write_file(tmp.path() / "file", "x");
    auto blocked = save_text_file((tmp.path() / "file" / "sub" / "x.txt").string(), "y");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().rfind("创建目录失败: ", 0), 0u);
}

TEST(TextFiles, AFailedSaveLeavesTheOldText) {
    praven::test::TempDir tmp;
    const fs::path p = tmp.path() / "debug_log.txt";
    write_file(p, "old text");
    // A file size limit below the new text: the write stops part-way, as on a full disk.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Once ignored, the
    // write returns an error that save_text_file can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; with the hard one untouched, the process may raise it again
    // without privileges.
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The text is 65536 bytes against a limit of 4096. The result is not asserted until limit and
    // handler are restored, because a failing ASSERT leaves the test at once and later tests would
    // inherit both.
    auto saved = save_text_file(p.string(), std::string(64 * 1024, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().rfind("写入文件失败: ", 0), 0u) << saved.error();
    EXPECT_EQ(slurp(p), "old text");
    // Nothing of the cut-off write is left beside it.
    int entries = 0;
    for (auto& e : fs::directory_iterator(tmp.path())) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(OpenPath, Normalisation) {
    // Runs of slashes become one and a trailing slash goes, but the root stays "/" and backslashes
    // are kept.
    EXPECT_EQ(normalize_open_path("/shop//功能图/"), "/shop/功能图");
    EXPECT_EQ(normalize_open_path("//server/share/a.png"), "/server/share/a.png");
    EXPECT_EQ(normalize_open_path("a\\b//c"), "a\\b/c");
    EXPECT_EQ(normalize_open_path("/"), "/");
}

TEST(OpenPath, FoldersFilesAndAddresses) {
    praven::test::TempDir tmp;
    write_file(tmp.path() / "shop" / "功能图" / "x.sh", "#!/bin/sh\necho run\n");
    RecordingLauncher l;

    testing::internal::CaptureStderr();
    ASSERT_TRUE(open_path(tmp.path().string() + "//shop//功能图/", l));
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string folder = (tmp.path() / "shop" / "功能图").string();
    EXPECT_NE(log.find("normalized=" + folder + " resolved=" + folder + " exists=true is_dir=true"), std::string::npos)
        << log;
    ASSERT_EQ(l.ran.size(), 1u);
    // The D-Bus call is tried first. Its argument list is checked by position: the method is at
    // index 6 and its paths at index 7.
    EXPECT_EQ(l.ran[0][6], "org.freedesktop.FileManager1.ShowFolders");
    // No file manager on the bus: the folder goes to xdg-open.
    ASSERT_EQ(l.spawned.size(), 1u);
    EXPECT_EQ(l.spawned[0], (std::vector<std::string>{"xdg-open", folder}));

    // A file is shown in its folder, never opened (a script must not run).
    l.spawned.clear();
    // Both lists are emptied between steps because the checks read index 0, which would otherwise
    // be the previous call.
    l.ran.clear();
    ASSERT_TRUE(open_path(folder + "/x.sh", l));
    EXPECT_EQ(l.ran[0][6], "org.freedesktop.FileManager1.ShowItems");
    EXPECT_EQ(l.spawned[0], (std::vector<std::string>{"xdg-open", folder}));

    l.dbus_ok = true;
    l.spawned.clear();
    l.ran.clear();
    ASSERT_TRUE(open_path(folder + "/x.sh", l));
    EXPECT_TRUE(l.spawned.empty());
    EXPECT_EQ(l.ran[0][7].rfind("array:string:file://", 0), 0u);

    l.ran.clear();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open_path("https://example.com/a,b", l));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The address arrives unchanged. Path normalisation would have cut "//" to "/", and the file
    // manager is not asked even though dbus_ok is true here.
    EXPECT_EQ(l.spawned.back(), (std::vector<std::string>{"xdg-open", "https://example.com/a,b"}));

    l.spawned.clear();
    auto missing = open_path(tmp.path().string() + "/nope/", l);
    ASSERT_FALSE(missing);
    const std::string nope = tmp.path().string() + "/nope";
    // The error quotes the input as given, with its trailing slash, next to the normalized form
    // without it.
    EXPECT_EQ(missing.error(), "open_path target does not exist: input=" + tmp.path().string() + "/nope/; normalized=" +
                                   nope + "; resolved=" + nope);
    EXPECT_TRUE(l.spawned.empty());

    l.dbus_ok = false;
    l.spawn_ok = false;
    auto failed = open_path(folder, l);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "failed to open path: No such file or directory (os error 2)");
}

TEST(OpenPath, FileUriEscapesCommas) {
    // Commas separate the elements of an array:string: argument, so a bare one in a file name
    // would split one URI into two. Slashes stay, and the last character becomes three escapes,
    // one for each UTF-8 byte.
    EXPECT_EQ(os::file_uri("/a b/c,d/图.png"), "file:///a%20b/c%2Cd/%E5%9B%BE.png");
}

TEST(DataUrl, MimeByExtensionAndContent) {
    praven::test::TempDir tmp;
    write_file(tmp.path() / "作品库" / "photo.JPG", "abc");
    write_file(tmp.path() / "作品库" / "noext", "ab");
    write_file(tmp.path() / "作品库" / "x.tiff", "a");
    const std::string root = tmp.path().string();
    // The extension is matched without regard to case. The contents are 3, 2 and 1 bytes long,
    // giving base64 with no, one and two padding signs.
    EXPECT_EQ(read_image_as_data_url(root, "works", "photo.JPG").value(), "data:image/jpeg;base64,YWJj");
    EXPECT_EQ(read_image_as_data_url(root, "works", "noext").value(), "data:image/png;base64,YWI=");
    EXPECT_EQ(read_image_as_data_url(root, "works", "x.tiff").value(), "data:application/octet-stream;base64,YQ==");
    EXPECT_EQ(data_url_mime(".png"), "image/png");
    EXPECT_EQ(data_url_mime("a.webp"), "image/webp");
    // A dot with nothing after it counts as an unknown extension, while a name with no dot at all,
    // like "noext" above, falls back to PNG.
    EXPECT_EQ(data_url_mime("a."), "application/octet-stream");
    EXPECT_EQ(read_image_as_data_url(root, "works", "none.png").error().rfind("读取图片失败: ", 0), 0u);
    // The file really exists one level above the root, so the refusal comes from the path check
    // and not from a missing file.
    write_file(tmp.path() / "secret.png", "s");
    EXPECT_EQ(read_image_as_data_url((tmp.path() / "作品库").string(), "", "../secret.png").error().rfind("非法文件路径: ", 0), 0u);
}
