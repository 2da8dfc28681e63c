// The packaged-file table: lookup and fallback order, decompression, content types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/config.hpp"
#include "kit/packaged_files.hpp"

// A const object at namespace scope is private to its source file by default, so extern is needed
// to refer to a table defined elsewhere.
extern const praven::kit::PackTable praven_fixture_files;
extern const praven::kit::PackTable praven_web_files;

namespace fs = std::filesystem;
using namespace praven::kit;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file of the folder is in the table under "/<relative path>" and unpacks to its bytes.
void expect_table_matches(const PackTable& t, const fs::path& root) {
    // Counted so that the final comparison can show the table holds no entries beyond the files
    // found.
    size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        ++files;
        // The generic form uses forward slashes, as the table's keys do.
        std::string key = "/" + fs::relative(e.path(), root).generic_string();
        const PackEntry* entry = find_packed(t, key);
        // An ASSERT only returns from this helper, not from the test, so a failure in the first
        // table still lets the second be checked.
        ASSERT_NE(entry, nullptr) << key;
        auto bytes = unpack(*entry);
        ASSERT_TRUE(bytes.has_value()) << key;
        EXPECT_EQ(*bytes, slurp(e.path())) << key;
        // Compression can make a small or already compressed file slightly larger, so the packed
        // size may exceed the raw size by up to 63 bytes.
        EXPECT_LT(entry->packed_size, entry->raw_size + 64) << key;
    }
    EXPECT_EQ(t.count, files);
}

}  // namespace

TEST(PackagedFiles, TablesHoldEveryFileOfTheirFolderByteForByte) {
    expect_table_matches(praven_fixture_files, PRAVEN_FIXTURE_WEB);
    expect_table_matches(praven_web_files, PRAVEN_WEB_DIST_DIR);
}

// An exact key wins, then the path with ".html", then with "/index.html", and last the start page.
// "/docs" has no exact key and no "/docs.html", so it ends at "/docs/index.html".
TEST(PackagedFiles, RequestPathsResolveInTheFallbackOrder) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/assets/app-1a2b3c.js", "/assets/app-1a2b3c.js"},
        {"/about", "/about.html"},             // path + ".html"
        {"/docs", "/docs/index.html"},         // path + "/index.html"
        {"/docs/", "/docs/index.html"},
        {"/projects", "/index.html"},          // client-side route
        {"/ecommerce/main-image", "/index.html"},
        {"/assets/missing-0000.js", "/index.html"},  // a missing script gets the start page too
        {"/ASSETS/app-1a2b3c.js", "/index.html"},     // keys are case-sensitive
    };
    for (auto& c : cases) {
        const PackEntry* e = resolve_packed(praven_fixture_files, c.path);
        ASSERT_NE(e, nullptr) << c.path;
        EXPECT_STREQ(e->key, c.key) << c.path;
    }
}

// The type follows the entry that was found, not the requested path: "/projects" has no extension
// but is served as HTML because it falls back to the start page.
TEST(PackagedFiles, AnswersCarryTypeByExtensionAndTheStartPageForRoutes) {
    auto page = answer_packed(praven_fixture_files, "/projects");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("测试页面"), std::string::npos);
    EXPECT_EQ(answer_packed(praven_fixture_files, "/assets/app-1a2b3c.js").content_type, "text/javascript; charset=utf-8");
    auto png = answer_packed(praven_fixture_files, "/assets/logo-9f8e.png");
    EXPECT_EQ(png.content_type, "image/png");
    // Skips the first byte of the PNG signature, which is not a letter.
    EXPECT_EQ(png.body.substr(1, 3), "PNG");
    EXPECT_EQ(content_type_for("/a/b.CSS"), "text/css; charset=utf-8");
    EXPECT_EQ(content_type_for("/a/x.svg"), "image/svg+xml");
    EXPECT_EQ(content_type_for("/a/x.jpeg"), "image/jpeg");
    EXPECT_EQ(content_type_for("/a.b/readme"), "application/octet-stream");
}

TEST(PackagedFiles, DamagedStreamIsAnErrorAndATableWithoutStartPageIsNotFound) {
    static const unsigned char junk[] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
    // The fields are key, packed bytes, packed size and raw size. The lookup succeeds and only the
    // unpacking fails, which is why the answer below is 500 and not 404.
    static const PackEntry entries[] = {{"/index.html", junk, sizeof junk, 100}};
    // One-entry table: any slot layout works when every slot names entry 0.
    static const int all_zero[4] = {0, 0, 0, 0};
    PackTable one{entries, 1, all_zero, 4, 0};
    auto a = answer_packed(one, "/index.html");
    EXPECT_EQ(a.status, 500);
    EXPECT_TRUE(a.body.empty());

    static const PackEntry only_js[] = {{"/a.js", junk, sizeof junk, 10}};
    PackTable no_start{only_js, 1, all_zero, 4, 0};
    // "/projects" matches nothing and the fallback "/index.html" is absent too, so the damaged
    // bytes are never unpacked.
    EXPECT_EQ(answer_packed(no_start, "/projects").status, 404);
    // A table without a start page is refused when the context is built, before any request is
    // made.
    EXPECT_THROW(build_app_context(no_start), std::runtime_error);
    EXPECT_NO_THROW(build_app_context(praven_fixture_files));
}
