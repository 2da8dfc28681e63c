// The pid-file guard: the parse rules, "same program" by executable identity, the per-user folder
// and the refusal to follow links.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/pid_guard.hpp"

namespace fs = std::filesystem;
using namespace praven::os;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "pidguard-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer.
        path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::trunc) << s; }

// A child process: a copy of this very program (fork) or another program (exec of sleep).
struct Child {
    // Starts at -1 and is set by the fork; the destructor uses it to end and collect the child.
    pid_t pid = -1;
    explicit Child(bool same_program) {
        pid = fork();
        if (pid == 0) {
            // On success exec does not return. If it fails, the child falls through to the pause
            // and stays a copy of this program.
            if (!same_program) execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            pause();
            // The child must never return into the test code, and _exit also skips the exit
            // handlers inherited from the parent.
            _exit(0);
        }
        // Until exec has run, the child still counts as this program and the "other program"
        // checks would fail.
        usleep(100 * 1000);  // let exec happen
    }
    ~Child() {
        kill(pid, SIGKILL);
        // A killed child stays in the process table until its parent collects it.
        waitpid(pid, nullptr, 0);
    }
};

}  // namespace

TEST(PidGuard, ParsesTrimmedUnsignedDecimalsOnly) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> want;
    } cases[] = {
        {"1234", 1234u},          {"  1234\n", 1234u},      {"\t+77\r\n", 77u},       {"0", 0u},
        {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {"-5", std::nullopt}, {"+", std::nullopt},
        {"-", std::nullopt},      {"", std::nullopt},       {"   ", std::nullopt},    {"12a4", std::nullopt},
        {"1 2", std::nullopt},    {"++1", std::nullopt},    {"0x10", std::nullopt},   {"99999999999999999999", std::nullopt},
    };
    // Surrounding whitespace and a single plus sign are accepted. The largest 32-bit value passes,
    // and one more is refused instead of wrapping to 0.
    for (auto& c : cases) EXPECT_EQ(parse_pid(c.text), c.want) << '"' << c.text << '"';
}

TEST(PidGuard, SameProgramMeansTheSameExecutableFile) {
    EXPECT_TRUE(is_this_program(static_cast<std::uint32_t>(getpid())));
    Child copy(true);
    EXPECT_TRUE(is_this_program(static_cast<std::uint32_t>(copy.pid)));
    Child other(false);
    EXPECT_FALSE(is_this_program(static_cast<std::uint32_t>(other.pid)));
    // Neither value names a single process: 0 and 4294967295, which is -1 as a signed pid, have
    // special meanings in calls such as kill.
    EXPECT_FALSE(is_this_program(0));
    EXPECT_FALSE(is_this_program(4294967295u));
}

TEST(PidGuard, NoFileOrStaleOrForeignPidStartsAndWritesOwnPid) {
    TempDir d;
    fs::path f = d.path / kPidFileName;
    const std::string mine = std::to_string(getpid());

    EXPECT_EQ(pid_file_guard(d.path), GuardResult::Proceed);  // no file
    EXPECT_EQ(read(f), mine);
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    Child other(false);  // a live process of another program reusing "our" pid
    // A foreign live process, text that is no number, a pid that cannot exist and an empty file
    // all count as stale.
    for (std::string text : {std::to_string(other.pid), std::string("  junk "), std::string("4294967295"), std::string("")}) {
        write(f, text);
        EXPECT_EQ(pid_file_guard(d.path), GuardResult::Proceed) << text;
        EXPECT_EQ(read(f), mine) << text;  // no line end, content replaced
    }
}

TEST(PidGuard, LiveCopyOfThisProgramStopsTheStartAndKeepsTheFile) {
    TempDir d;
    fs::path f = d.path / kPidFileName;
    Child copy(true);
    // The space and line end are there on purpose: the guard must trim them to find the pid, and
    // the check below shows the file was not rewritten.
    write(f, " " + std::to_string(copy.pid) + "\n");
    EXPECT_EQ(pid_file_guard(d.path), GuardResult::AlreadyRunning);
    EXPECT_EQ(read(f), " " + std::to_string(copy.pid) + "\n");
}

TEST(PidGuard, LinkedPidFileIsNeitherFollowedNorWritten) {
    TempDir d;
    fs::path target = d.path / "elsewhere.txt";
    write(target, "keep me");
    fs::create_symlink(target, d.path / kPidFileName);
    // A link in place of the pid file does not stop the start; the guard goes on without recording
    // its pid.
    EXPECT_EQ(pid_file_guard(d.path), GuardResult::Proceed);
    EXPECT_EQ(read(target), "keep me");
    EXPECT_TRUE(fs::is_symlink(d.path / kPidFileName));
}

TEST(PidGuard, FolderIsTheRuntimeDirElseAPrivateTempFolderThatIsNotALink) {
    TempDir d;
    const char* old_xdg = std::getenv("XDG_RUNTIME_DIR");
    // Copied because a later setenv or unsetenv may invalidate the pointer from getenv. Afterwards
    // the pointer is only tested for null.
    std::string saved_xdg = old_xdg ? old_xdg : "";
    const char* old_tmp = std::getenv("TMPDIR");
    std::string saved_tmp = old_tmp ? old_tmp : "";

    setenv("XDG_RUNTIME_DIR", (d.path / "run").c_str(), 1);
    // The test never creates "run"; the variable's path is expected back unchanged.
    EXPECT_EQ(pid_folder(), d.path / "run");

    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", d.path.c_str(), 1);
    fs::path own = d.path / ("praven-" + std::to_string(getuid()));
    auto got = pid_folder();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, own);
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

    // Someone planted a link under our name: not used.
    fs::remove(own);
    fs::create_directory(d.path / "trap");
    fs::create_symlink(d.path / "trap", own);
    // The link leads to a real folder, so a check that followed links would accept it.
    EXPECT_FALSE(pid_folder().has_value());

    // No else is needed here, since the variable was already removed above. TMPDIR was set by the
    // test and must be cleared if it was absent before.
    if (old_xdg) setenv("XDG_RUNTIME_DIR", saved_xdg.c_str(), 1);
    if (old_tmp) setenv("TMPDIR", saved_tmp.c_str(), 1);
    else unsetenv("TMPDIR");
}
