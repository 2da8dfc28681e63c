// save_file in steps for the page's process: the same texts as the one-call command, the size
// check, and a waiting save that is refused or dropped leaves no file and no temporary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>

#include "../bridge/fake_host.hpp"
#include "../common/files.hpp"
#include "../common/temp_dir.hpp"
#include "bridge/dispatch.hpp"
#include "kit/page_saves.hpp"

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace praven::kit;
using Clock = PendingSaves::Clock;

namespace {

// Each value goes through the JSON serializer, so quotes or backslashes in a path cannot break the
// request text.
std::string req(const fs::path& root, const std::string& category, const std::string& name) {
    return R"({"req":{"root_path":)" + json::serialize(json::string(root.string())) + R"(,"category":)" +
           json::serialize(json::string(category)) + R"(,"file_name":)" + json::serialize(json::string(name)) + "}}";
}

// Everything in the folder tree, hidden temporaries included.
std::vector<std::string> all_names(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, and the tests compare whole lists and index into
    // them.
    std::sort(out.begin(), out.end());
    return out;
}

// Gives null after recording a failure, because a function that returns a value cannot use ASSERT.
// Callers that go on to use the save check the pointer themselves.
std::shared_ptr<PendingSave> opened(const fs::path& root, const std::string& name, std::uint64_t length) {
    auto r = open_page_save(req(root, "works", name), length);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? *r : nullptr;
}

// Writes straight to the descriptor of the temporary, as the page's process would. The save does
// not see the bytes pass, so a wrong count comes to light only at the commit.
void fill(PendingSave& s, const std::string& bytes) {
    ASSERT_EQ(::write(s.opened.file.fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

}  // namespace

TEST(PageSaves, AFilledSaveAnswersAsSaveFileAndRefusesWhatItRefuses) {
    praven::test::TempDir tmp;
    praven::test::FakeHost host;
    const std::string content(70000, 'x');
    auto s = opened(tmp.path(), "a.bin", content.size());
    ASSERT_TRUE(s);
    // Before the commit only the hidden temporary exists.
    EXPECT_EQ(all_names(tmp.path() / "作品库").size(), 1u);
    // The temporary sits in the destination folder under a hidden name, so the final name does not
    // appear until the commit.
    EXPECT_EQ(all_names(tmp.path() / "作品库")[0].rfind(".praven-", 0), 0u);
    fill(*s, content);
    CommandReply r = commit_page_save(*s, "");
    // Saves the same content under the same name, replacing the file just committed. Both replies
    // can then be compared whole, and the folder must still hold a single file.
    auto one_call = praven::dispatch_invoke("save_file", req(tmp.path(), "works", "a.bin"), host,
                                            praven::bridge::ByteTransport{&content, false});
    ASSERT_EQ(r.kind, CommandReply::Json) << r.body;
    EXPECT_EQ(r.body, one_call.body);
    EXPECT_EQ(praven::test::slurp(tmp.path() / "作品库" / "a.bin"), content);
    EXPECT_EQ(all_names(tmp.path() / "作品库"), std::vector<std::string>{"a.bin"});

    // The opening step refuses with the one-call command's texts.
    const std::string faults[] = {
        "{}",
        R"({"req":{"root_path":"/x","category":"works"}})",
        req(tmp.path(), "works", "../../evil.bin"),
        req(tmp.path(), "../..", "evil.bin"),
    };
    // Each bad request goes through both paths, and the stepwise error must equal the one-call
    // reply exactly. Changing a text on one side alone breaks this.
    for (const auto& args : faults) {
        auto o = open_page_save(args, 3);
        auto c = praven::dispatch_invoke("save_file", args, host, praven::bridge::ByteTransport{&content, false});
        ASSERT_FALSE(o) << args;
        EXPECT_EQ(c.kind, praven::InvokeReply::Rejected) << args;
        EXPECT_EQ(o.error(), c.body) << args;
    }
    // This is where "../../evil.bin" would land: the first ".." leaves the category folder and the
    // second leaves the temporary root.
    EXPECT_FALSE(fs::exists(tmp.path().parent_path() / "evil.bin"));
}

TEST(PageSaves, ShortLongOrAbandonedFillsLeaveNothing) {
    praven::test::TempDir tmp;
    struct Case {
        const char* what;
        std::string written;
        std::string write_error;
        const char* answer;
    };
    // Each save announces 10 bytes. The abandoned case is also short, with 4 bytes, yet its answer
    // is the write error, so a reported error takes precedence over the size check.
    const Case cases[] = {
        {"short", std::string(9, 'a'), "", "写入文件失败: 写入了 9 字节，应为 10 字节"},
        {"long", std::string(11, 'a'), "", "写入文件失败: 写入了 11 字节，应为 10 字节"},
        {"abandoned", std::string(4, 'a'), "No space left on device", "写入文件失败: No space left on device"},
    };
    for (const auto& c : cases) {
        auto s = opened(tmp.path(), std::string(c.what) + ".bin", 10);
        ASSERT_TRUE(s);
        fill(*s, c.written);
        CommandReply r = commit_page_save(*s, c.write_error);
        EXPECT_EQ(r.kind, CommandReply::Rejected) << c.what;
        EXPECT_EQ(r.body, c.answer) << c.what;
        // The save object is still alive here, so it is the refused commit that removes the
        // temporary, not the destructor.
        EXPECT_TRUE(all_names(tmp.path() / "作品库").empty()) << c.what;
    }
    // An old file of the name keeps its content when the new fill falls short.
    praven::test::TempDir keep;
    fs::create_directories(keep.path() / "作品库");
    praven::test::write_file(keep.path() / "作品库" / "old.bin", "before");
    auto s = opened(keep.path(), "old.bin", 10);
    fill(*s, "after");
    // "after" is 5 bytes of the announced 10, so the commit is refused before anything replaces
    // the old file.
    EXPECT_EQ(commit_page_save(*s, "").kind, CommandReply::Rejected);
    EXPECT_EQ(praven::test::slurp(keep.path() / "作品库" / "old.bin"), "before");
    EXPECT_EQ(all_names(keep.path() / "作品库"), std::vector<std::string>{"old.bin"});
}

TEST(PageSaves, ATokenIsGoodOnceForItsOwnerUntilItsDeadline) {
    praven::test::TempDir tmp;
    PendingSaves saves;
    // Only the addresses matter: they stand for two different owners.
    int view_a = 0, view_b = 0;
    // Each call that depends on time is given it as an argument, so deadlines are tested with
    // computed times and no sleeping.
    const auto now = Clock::now();
    const auto later = now + std::chrono::seconds(60);
    // An announced length of 0 lets the later commit succeed without any fill.
    std::string token = saves.add(&view_a, opened(tmp.path(), "t.bin", 0), later);
    // A try by the wrong owner must not use up the token, otherwise one view could spoil another's
    // save.
    EXPECT_EQ(saves.take(token, &view_b, now), nullptr);   // another view
    EXPECT_EQ(saves.take("0" + token, &view_a, now), nullptr);
    auto mine = saves.take(token, &view_a, now);
    ASSERT_NE(mine, nullptr);                               // the owner, after the other's try
    EXPECT_EQ(saves.take(token, &view_a, now), nullptr);    // used twice
    EXPECT_EQ(commit_page_save(*mine, "").kind, CommandReply::Json);
    mine.reset();

    // Dropped saves, by owner or by deadline, have their temporaries removed; others stay.
    std::string gone = saves.add(&view_a, opened(tmp.path(), "gone.bin", 1), later);
    std::string other = saves.add(&view_b, opened(tmp.path(), "other.bin", 1), later);
    std::string late = saves.add(&view_b, opened(tmp.path(), "late.bin", 1), now + std::chrono::seconds(1));
    // One finished file, t.bin, and three temporaries for the saves still waiting.
    EXPECT_EQ(all_names(tmp.path() / "作品库").size(), 4u);
    saves.drop_owner(&view_a);
    // Two seconds on, "late" is past its one-second deadline while "other" still has 58 seconds
    // left. Together with the owner's drop this leaves one waiting save.
    saves.drop_expired(now + std::chrono::seconds(2));
    EXPECT_EQ(saves.take(gone, &view_a, now), nullptr);
    EXPECT_EQ(saves.take(late, &view_b, now), nullptr);
    auto names = all_names(tmp.path() / "作品库");
    ASSERT_EQ(names.size(), 2u);
    // A dot sorts before letters, so the remaining temporary comes first.
    EXPECT_EQ(names[0].rfind(".praven-", 0), 0u);
    EXPECT_EQ(names[1], "t.bin");
    // A token taken after its deadline is refused (and its save dropped).
    EXPECT_EQ(saves.take(other, &view_b, later + std::chrono::seconds(1)), nullptr);
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(all_names(tmp.path() / "作品库"), std::vector<std::string>{"t.bin"});
}
