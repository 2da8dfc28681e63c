// The local-file scheme's decision: served folders only, canonical and component-wise, NUL
// refused, byte ranges.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include <filesystem>
#include <fstream>

#include "bridge/served_roots.hpp"
#include "kit/local_files.hpp"

namespace fs = std::filesystem;
using namespace praven::kit;

namespace {

// Slashes are encoded as well, so a whole path travels as one URL component.
std::string component(const std::string& s) { return boost::urls::encode(s, boost::urls::unreserved_chars); }

// Builds a served folder "shop" beside two folders that are not served: "shop2", whose name merely
// begins the same, and "outside", which a link inside "shop" points into.
struct Shop {
    fs::path dir;
    Shop() {
        std::string t = (fs::temp_directory_path() / "localfile-XXXXXX").string();
        // The temporary folder may itself be reached through a link. Making it canonical lets the
        // tests compare the answer's file with paths built from dir.
        dir = fs::canonical(mkdtemp(t.data()));
        fs::create_directories(dir / "shop" / "功能图");
        fs::create_directories(dir / "shop2");
        fs::create_directories(dir / "outside");
        std::ofstream(dir / "shop" / "功能图" / "a.PNG") << "0123456789";
        std::ofstream(dir / "shop2" / "b.png") << "x";
        std::ofstream(dir / "outside" / "c.png") << "secret";
        fs::create_symlink(dir / "outside" / "c.png", dir / "shop" / "link.png");
        praven::bridge::add_served_root(dir / "shop");
    }
    ~Shop() { fs::remove_all(dir); }
    // Takes a plain path and encodes it the way a request would carry it. It passes no chunk cap,
    // so ranges here run under the default one.
    LocalFileAnswer get(const std::string& path, const std::string& range = "") const {
        return answer_local_file(component(path), range, [](const fs::path& p) { return praven::bridge::is_served(p); });
    }
};

}  // namespace

TEST(LocalFiles, ServedOnlyInsideTheServedFolders) {
    Shop s;
    auto in = s.get((s.dir / "shop" / "功能图" / "a.PNG").string());
    EXPECT_EQ(in.status, 200);
    EXPECT_EQ(in.content_type, "image/png");
    EXPECT_EQ(in.length, 10u);
    EXPECT_EQ(in.file, s.dir / "shop" / "功能图" / "a.PNG");

    struct Case {
        std::string path;
        int status;
    } cases[] = {
        {(s.dir / "outside" / "c.png").string(), 403},
        {(s.dir / "shop" / "功能图" / ".." / ".." / "outside" / "c.png").string(), 403},  // ".." out of the root
        {(s.dir / "shop2" / "b.png").string(), 403},           // shares the root's name as a prefix only
        {(s.dir / "shop" / "link.png").string(), 403},         // a link that leads out
        {(s.dir / "shop" / "none.png").string(), 404},         // missing inside
        {(s.dir / "shop" / "功能图").string(), 404},            // a folder
        {(s.dir / "outside" / "none.png").string(), 403},      // missing outside stays a refusal
        {"relative/a.png", 403},
        {"", 403},
    };
    // A missing file gives 404 only inside the served folder. Outside it the answer is 403 whether
    // or not the file exists, so the reply does not reveal which.
    for (auto& c : cases) EXPECT_EQ(s.get(c.path).status, c.status) << c.path;
    // A NUL byte would cut the path short in the system calls.
    std::string nul = component((s.dir / "shop" / "功能图" / "a.PNG").string()) + "%00.txt";
    // The "%00" is added after encoding, since component() would have turned its percent sign into
    // "%25". Cut at the NUL, the path would name the existing image and give 200.
    EXPECT_EQ(answer_local_file(nul, "", [](const fs::path& p) { return praven::bridge::is_served(p); }).status, 403);
    // This predicate accepts every path, so the refusal can only come from the malformed escape.
    EXPECT_EQ(answer_local_file("%zz", "", [](const fs::path&) { return true; }).status, 403);
}

// The file has 10 bytes and both ends of a range are inclusive. "bytes=-4" means the last four, 10
// - 4 = 6 up to 9, and an end past the file is clipped to 9. A start at 10 or a suffix of zero is
// unsatisfiable. Reversed, multiple or malformed ranges give neither a range nor the unsatisfiable
// flag.
TEST(LocalFiles, ByteRanges) {
    struct Case {
        const char* header;
        std::optional<ByteRange> want;
        bool unsat;
    } cases[] = {
        {"bytes=0-3", ByteRange{0, 3}, false},  {"bytes=2-", ByteRange{2, 9}, false},
        {"bytes=-4", ByteRange{6, 9}, false},   {"bytes=5-100", ByteRange{5, 9}, false},
        {"bytes=-100", ByteRange{0, 9}, false}, {"bytes=10-", std::nullopt, true},
        {"bytes=-0", std::nullopt, true},       {"bytes=4-2", std::nullopt, false},
        {"bytes=0-1,3-4", std::nullopt, false}, {"items=0-1", std::nullopt, false},
        {"bytes=a-b", std::nullopt, false},
    };
    for (auto& c : cases) {
        bool unsat = false;
        auto r = parse_range(c.header, 10, unsat);
        EXPECT_EQ(unsat, c.unsat) << c.header;
        // Stops the test on a mismatch, so the comparisons below never read an empty optional.
        ASSERT_EQ(r.has_value(), c.want.has_value()) << c.header;
        if (r) {
            EXPECT_EQ(r->first, c.want->first) << c.header;
            EXPECT_EQ(r->last, c.want->last) << c.header;
        }
    }
    Shop s;
    std::string file = (s.dir / "shop" / "功能图" / "a.PNG").string();
    auto part = s.get(file, "bytes=2-4");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.offset, 2u);
    EXPECT_EQ(part.length, 3u);
    EXPECT_EQ(s.get(file, "bytes=50-").status, 416);
    // From offset 1 to the end there are 9 bytes, which the cap of 4 passed here cuts to 4.
    auto capped = answer_local_file(component(file), "bytes=1-",
                                    [](const fs::path& p) { return praven::bridge::is_served(p); }, 4);
    EXPECT_EQ(capped.status, 206);
    EXPECT_EQ(capped.length, 4u);  // open-ended ranges come in chunks
    EXPECT_EQ(s.get(file, "bytes=1-8").length, 8u);
}

TEST(LocalFiles, MediaTypesByExtension) {
    EXPECT_EQ(local_file_type("/a/b.JPG"), "image/jpeg");
    EXPECT_EQ(local_file_type("/a/b.mp4"), "video/mp4");
    EXPECT_EQ(local_file_type("/a/b.wav"), "audio/wav");
    // The dot belongs to the folder name, so it must not count as the start of an extension.
    EXPECT_EQ(local_file_type("/a.dir/readme"), "application/octet-stream");
}
