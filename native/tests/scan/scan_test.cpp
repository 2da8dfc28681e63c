// Folder image scan: extensions, size limit, order, and what is left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.hpp"
#include "scan/scan.hpp"

namespace fs = std::filesystem;
using namespace praven;

namespace {
// Writes n bytes of the letter x. The content is not image data, so a file that counts as an image
// in these tests does so by its name. With n = 0 the file is still created, empty.
void write_size(const fs::path& p, std::size_t n) {
    std::ofstream out(p, std::ios::binary);
    out << std::string(n, 'x');
}
}  // namespace

TEST(Scan, ImagesSkippedAndLeftOut) {
    test::TempDir tmp;
    const fs::path f = tmp.path();
    write_size(f / "a.PNG", 3);
    write_size(f / "b.gif", 3);
    write_size(f / "c.txt", 3);
    write_size(f / "Z.png", 1);
    write_size(f / "中.jpeg", 1);
    write_size(f / "trailing.", 1);
    write_size(f / ".png", 1);
    // A folder with an image extension and a link whose target does not exist are expected in
    // neither result list: they are left out, not reported as skipped.
    fs::create_directories(f / "photos.jpg");
    fs::create_symlink(f / "gone.png", f / "broken.png");
    // One byte over the limit of 10 passed below.
    write_size(f / "big.webp", 11);

    auto r = scan::scan_folder_images(f.string(), 10);
    ASSERT_TRUE(r) << r.error();
    std::vector<std::string> images;
    for (const auto& i : r->images) images.push_back(i.name);
    // The order is by bytes: 'Z' (0x5A) comes before 'a' (0x61), and the multi-byte UTF-8 name
    // comes last. "a.PNG" shows that the extension matches in either case.
    EXPECT_EQ(images, (std::vector<std::string>{"Z.png", "a.PNG", "中.jpeg"}));
    EXPECT_EQ(r->images[1].path, (f / "a.PNG").string());
    EXPECT_EQ(r->images[1].size, 3u);
    // Keyed by name, so the order of the skipped list is not checked here.
    std::map<std::string, std::string> skipped;
    for (const auto& s : r->skipped) skipped[s.name] = s.reason;
    EXPECT_EQ(skipped, (std::map<std::string, std::string>{{"b.gif", "not_image"},
                                                           {"c.txt", "not_image"},
                                                           {"trailing.", "not_image"},
                                                           {".png", "not_image"},
                                                           {"big.webp", "too_large"}}));
}

TEST(Scan, LimitBoundariesAndFailures) {
    test::TempDir tmp;
    // The limit is inclusive: a file of exactly this size is kept, one byte more is skipped.
    write_size(tmp.path() / "exact.jpg", scan::kDefaultMaxBytes);
    write_size(tmp.path() / "over.jpg", scan::kDefaultMaxBytes + 1);
    write_size(tmp.path() / "empty.png", 0);
    auto r = scan::scan_folder_images(tmp.path().string(), std::nullopt);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->images.size(), 2u);
    // "empty.png" takes index 0, since 'm' sorts before 'x'.
    EXPECT_EQ(r->images[1].name, "exact.jpg");
    ASSERT_EQ(r->skipped.size(), 1u);
    EXPECT_EQ(r->skipped[0].name, "over.jpg");
    EXPECT_EQ(r->skipped[0].reason, "too_large");

    // A limit of 0 is a real limit, unlike nullopt, which stands for the default: only the empty
    // file fits.
    auto zero = scan::scan_folder_images(tmp.path().string(), 0);
    ASSERT_EQ(zero->images.size(), 1u);
    EXPECT_EQ(zero->images[0].name, "empty.png");

    fs::create_directories(tmp.path() / "void");
    auto empty = scan::scan_folder_images((tmp.path() / "void").string(), std::nullopt);
    EXPECT_TRUE(empty->images.empty() && empty->skipped.empty());

    auto missing = scan::scan_folder_images((tmp.path() / "none").string(), std::nullopt);
    EXPECT_EQ(missing.error(), "无法读取文件夹：文件或文件夹不存在（系统错误 2）");
    auto file = scan::scan_folder_images((tmp.path() / "exact.jpg").string(), std::nullopt);
    EXPECT_EQ(file.error(), "无法读取文件夹：不是目录（系统错误 20）");
}
