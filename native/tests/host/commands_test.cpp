// A command whose bytes sit in a memory file: read on the command thread, written as the body form
// writes them; an unreadable file is refused with a text that says so.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <boost/json.hpp>

#include "../bridge/fake_host.hpp"
#include "../common/files.hpp"
#include "../common/temp_dir.hpp"
#include "kit/commands.hpp"

namespace fs = std::filesystem;
using namespace praven::kit;

namespace {

int memory_file(const std::string& content) {
    int fd = memfd_create("test-bytes", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    return fd;
}

}  // namespace

TEST(Commands, BytesFromAMemoryFileAreWrittenLikeABody) {
    praven::test::TempDir tmp;
    praven::test::FakeHost host;
    std::string content(200000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) & 0xff);
    const std::string args = R"({"req":{"root_path":)" + boost::json::serialize(boost::json::string(tmp.path().string())) +
                             R"(,"category":"works","file_name":"m.bin"}})";
    CommandRequest r;
    r.name = "save_file";
    r.args = args;
    r.has_bytes = true;
    r.bytes_file = own_bytes_file(memory_file(content));
    CommandReply reply = run_command(r, host);
    ASSERT_EQ(reply.kind, CommandReply::Json) << reply.body;
    EXPECT_EQ(praven::test::slurp(tmp.path() / "作品库" / "m.bin"), content);

    // Run again from a copy of the request (the same file, read from its start).
    CommandRequest copy = r;
    copy.args = R"({"req":{"root_path":)" + boost::json::serialize(boost::json::string(tmp.path().string())) +
                R"(,"category":"works","file_name":"again.bin"}})";
    ASSERT_EQ(run_command(copy, host).kind, CommandReply::Json);
    EXPECT_EQ(praven::test::slurp(tmp.path() / "作品库" / "again.bin"), content);

    CommandRequest closed = r;
    closed.bytes_file = own_bytes_file(-1);
    CommandReply refused = run_command(closed, host);
    EXPECT_EQ(refused.kind, CommandReply::Rejected);
    EXPECT_EQ(refused.body.rfind("command save_file: the page's bytes could not be read: ", 0), 0u) << refused.body;
}
