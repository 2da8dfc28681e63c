// The program itself: command line, the ready line, the administrator password, the log.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "support.hpp"

// Runs the server program as a child process and judges it from outside, by its exit code, its
// output file and its HTTP answers. A test spawns the program with its output sent to a file,
// waits for the ready line there to learn the port, sends requests, then ends it with SIGTERM or
// SIGKILL. Restart tests use the same data directory again and remove the output file first,
// because output is appended and the old ready line would otherwise be taken for the new one. Two
// tests put a script named ffmpeg first in PATH to have an encoder whose pid they know.
extern char** environ;

using namespace test;

namespace {

// Runs the binary with stderr to a file; answers the pid.
pid_t spawn(const std::vector<std::string>& args, const fs::path& err, const std::vector<std::string>& env_extra) {
    // The argv pointers point into these strings, so the vector must be complete before the first
    // data() is taken and must live until the child has been started. The same holds for env and
    // envp below.
    std::vector<std::string> all = {PRAVEN_CLOUD_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A variable given in env_extra replaces the inherited one.
    auto overridden = [&](const std::string& e) {
        // The inherited administrator password is dropped even when env_extra has none. Otherwise
        // a value set in the shell running the tests would reach the test that needs a generated
        // password.
        if (e.rfind("PRAVEN_ADMIN_PASSWORD=", 0) == 0) return true;
        // Compares names up to and including the "=", so "PATH=/a" replaces "PATH=/b" but leaves a
        // longer name such as "PATHEXT=" alone.
        for (auto& x : env_extra)
            if (e.substr(0, e.find('=') + 1) == x.substr(0, x.find('=') + 1)) return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) env.emplace_back(*e);
    env.insert(env.end(), env_extra.begin(), env_extra.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard output and error are opened separately and have their own file offsets. O_APPEND
    // sends each write to the end of the file, so neither overwrites the other. Nothing is
    // truncated, so text of an earlier run stays until the caller removes the file.
    posix_spawn_file_actions_addopen(&fa, 1, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, with 0 for success. It does not search PATH, so
    // argv[0] has to be a usable path to the binary.
    EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// A file that does not exist reads as an empty string, so callers can poll for output without
// checking for the file first.
std::string read_all(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits for the ready line and answers the port (0 on time-out).
std::uint16_t wait_ready(const fs::path& err) {
    // The newline at the end of the pattern matters: without it a half-written line could match,
    // and port 43210 might be read as 432.
    std::regex re("praven-cloud listening on http://127\\.0\\.0\\.1:(\\d+)\n");
    // 200 rounds of 25 ms make about 5 seconds before the answer is 0.
    for (int i = 0; i < 200; ++i) {
        std::smatch m;
        // Kept in a named variable because the match results point into this string.
        auto text = read_all(err);
        if (std::regex_search(text, m, re)) return static_cast<std::uint16_t>(std::stoi(m[1]));
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return 0;
}

// Asks for an orderly end and waits, without a time limit, until the child is gone. The answer is
// its exit code, or -1 if a signal ended it, so a caller expecting 0 also checks that SIGTERM is
// handled and not simply fatal.
int stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Binary, HelpAndBadOptions) {
    auto out = fresh_dir("help-out");
    fs::create_directories(out);
    auto pid = spawn({"--help"}, out / "help.txt", {});
    int status = 0;
    // Waiting for the exit first makes sure the help text is complete when it is read.
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto text = read_all(out / "help.txt");
    for (const char* opt : {"--port", "--data-dir", "--web-root", "--task-delay-ms", "--enable-test-control", "--help"})
        EXPECT_NE(text.find(opt), std::string::npos) << opt;
    pid = spawn({"--bogus"}, out / "bad.txt", {});
    waitpid(pid, &status, 0);
    EXPECT_NE(WEXITSTATUS(status), 0);
    fs::remove_all(out);
}

TEST(Binary, GeneratedAdministratorPasswordIsPrintedOnceAndWorks) {
    auto dir = fresh_dir("bin-gen");
    fs::create_directories(dir);
    auto err = dir / "stderr.txt";
    // Port 0 lets the system choose a free port, which is why the real one has to be read from the
    // ready line. No password is passed in, so the program must make one.
    auto pid = spawn({"--port", "0", "--data-dir", (dir / "data").string(), "--task-delay-ms", "0"}, err, {});
    auto port = wait_ready(err);
    ASSERT_NE(port, 0) << read_all(err);
    std::smatch m;
    // Read once, right after the ready line was seen, so the password line has to be in the file
    // by then.
    auto text = read_all(err);
    ASSERT_TRUE(std::regex_search(text, m, std::regex("password \\(shown only now\\): (\\S+)")));
    std::string password = m[1];
    auto login = request(port, http::verb::post, "/api/v1/auth/login",
                         json::serialize(json::object{{"username", "admin"}, {"password", password}}));
    ASSERT_EQ(login.status, 200u);
    std::string token(json::parse(login.body).at("access_token").as_string());
    // Requests that carry secrets: none of them reaches the log.
    request(port, http::verb::get, "/api/v1/auth/me", "", {{"Authorization", "Bearer " + token}});
    // The secrets travel in different places: the token in a header, this one in the query string
    // and the next in the body.
    request(port, http::verb::get, "/api/v1/auth/forgot-password/verify-token?token=querysecret123");
    request(port, http::verb::post, "/api/v1/admin/api-keys",
            json::serialize(json::object{{"name", "k"}, {"keyValue", "sk-bodysecret-777"}}), {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(stop(pid), 0);
    // The second start finds the administrator and prints no password.
    fs::remove(err);
    // The same data directory is what makes this a second start. Port 0 may give another port, but
    // no request is sent this time.
    pid = spawn({"--port", "0", "--data-dir", (dir / "data").string()}, err, {});
    ASSERT_NE(wait_ready(err), 0);
    EXPECT_EQ(stop(pid), 0);
    auto second = read_all(err);
    // Not even the word may appear, which also covers a notice about a password that does not show
    // its value.
    EXPECT_EQ(second.find("password"), std::string::npos) << second;
    for (auto& secret : {password, token, std::string("querysecret123"), std::string("sk-bodysecret-777")}) {
        EXPECT_EQ(text.find(secret, text.find("listening")), std::string::npos);
        EXPECT_EQ(second.find(secret), std::string::npos);
    }
    fs::remove_all(dir);
}

TEST(Binary, KilledWhileRunningRecoversAtTheNextStart) {
    auto dir = fresh_dir("bin-kill");
    fs::create_directories(dir);
    auto err = dir / "stderr.txt";
    // Both starts use these same arguments. The second gets no password from the environment, so
    // the account has to come from the data directory.
    std::vector<std::string> args = {"--port", "0", "--data-dir", (dir / "data").string(), "--task-delay-ms", "0", "--enable-test-control"};
    auto pid = spawn(args, err, {"PRAVEN_ADMIN_PASSWORD=Admin12345"});
    auto port = wait_ready(err);
    ASSERT_NE(port, 0);
    auto login = json::parse(request(port, http::verb::post, "/api/v1/auth/login", R"({"username":"admin","password":"Admin12345"})").body);
    std::string auth = "Bearer " + std::string(login.at("access_token").as_string());
    auto sub = json::parse(request(port, http::verb::post, "/api/v1/tasks/drawing",
                                   R"({"taskType":"drawing","prompt":"[[fault:hold]] x","width":64,"height":64})", {{"Authorization", auth}}).body);
    auto id = sub.at("task_id").as_int64();
    // Takes the port as an argument because the restarted service may listen on another one, while
    // the task id and the token stay the same.
    auto poll = [&](std::uint16_t p) {
        return json::parse(request(p, http::verb::post, "/api/v1/tasks/" + std::to_string(id) + "/poll", "", {{"Authorization", auth}}).body);
    };
    // The kill is meant to hit a task in progress, so the loop waits for "running", for 100 rounds
    // of 20 ms.
    for (int i = 0; i < 100 && poll(port).at("status").as_string() != "running"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, SIGKILL);  // no orderly stop
    waitpid(pid, nullptr, 0);
    // Without this, wait_ready would find the first run's ready line and answer the dead process's
    // port.
    fs::remove(err);
    pid = spawn(args, err, {});
    port = wait_ready(err);
    ASSERT_NE(port, 0);
    auto after = poll(port);  // the session survives the restart too
    EXPECT_EQ(after.at("status").as_string(), "failed");
    EXPECT_TRUE(after.at("refunded").as_bool());
    auto me = json::parse(request(port, http::verb::get, "/api/v1/auth/me", "", {{"Authorization", auth}}).body);
    // The balance is a full 1000000, so nothing stays charged for the drawing that was cut off.
    EXPECT_EQ(me.at("points").at("balance").as_int64(), 1000000);
    EXPECT_EQ(stop(pid), 0);
    fs::remove_all(dir);
}

// A clip still being encoded when the service is killed: the encoder lives on, and the next
// service must still get the port at once.
TEST(Binary, KilledWithAnEncoderRunningLeavesThePortFree) {
    auto dir = fresh_dir("bin-cloexec");
    fs::create_directories(dir / "bin");
    auto err = dir / "stderr.txt";
    auto pid_file = dir / "encoder.pid";
    // Stands in for ffmpeg: tells its pid, then works "for ever" (it is killed below).
    {
        std::ofstream script(dir / "bin" / "ffmpeg");
        // The pid goes to a .part file that is then renamed, so once the final name exists its
        // content is complete. The exec turns the shell into sleep under the same pid, so the
        // number written is that of the process that keeps running.
        script << "#!/bin/sh\necho $$ > '" << pid_file.string() << ".part'\nmv '" << pid_file.string() << ".part' '"
               << pid_file.string() << "'\nexec sleep 600\n";
    }
    fs::permissions(dir / "bin" / "ffmpeg", fs::perms::owner_all);
    // This value replaces the inherited PATH, so the old one is appended: the script's directory
    // wins for ffmpeg, and mv and sleep are still found.
    std::vector<std::string> env = {"PRAVEN_ADMIN_PASSWORD=Admin12345",
                                    "PATH=" + (dir / "bin").string() + ":" + std::string(std::getenv("PATH"))};
    auto pid = spawn({"--port", "0", "--data-dir", (dir / "data").string(), "--task-delay-ms", "0"}, err, env);
    auto port = wait_ready(err);
    ASSERT_NE(port, 0) << read_all(err);
    auto login = json::parse(request(port, http::verb::post, "/api/v1/auth/login", R"({"username":"admin","password":"Admin12345"})").body);
    std::string auth = "Bearer " + std::string(login.at("access_token").as_string());
    auto sub = request(port, http::verb::post, "/api/v1/tasks/submit/image-to-video",
                       R"({"taskType":"image_to_video","prompt":"镜头缓慢推进","duration":2})", {{"Authorization", auth}});
    ASSERT_EQ(sub.status, 200u) << sub.body;
    // The keyframe is drawn before the encoder starts; on a busy machine that takes a while.
    for (int i = 0; i < 7200 && !fs::exists(pid_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(pid_file)) << "the encoder never started";
    pid_t encoder = std::stoi(read_all(pid_file));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Signal 0 delivers nothing and just tells whether the process exists. Without a living
    // encoder the restart below would prove nothing about the port.
    ASSERT_EQ(kill(encoder, 0), 0) << "the encoder should outlive the service";

    fs::remove(err);
    // Asks for the very port of the killed service. If the encoder had inherited the listening
    // socket, the port would still be taken and this start would fail.
    pid = spawn({"--port", std::to_string(port), "--data-dir", (dir / "data").string(), "--task-delay-ms", "0"}, err, env);
    auto again = wait_ready(err);
    // The encoder must live until the new service has had its chance to bind, so it is killed
    // after the wait. It comes before the expectations so that it is not left sleeping.
    kill(encoder, SIGKILL);
    EXPECT_EQ(again, port) << read_all(err);
    // A result of 0 means no ready line came; the child is then collected without a signal.
    if (again) EXPECT_EQ(stop(pid), 0);
    else waitpid(pid, nullptr, 0);
    fs::remove_all(dir);
}

// A path with control characters in it is logged on one line, escaped: it cannot forge a line of
// its own or colour the terminal.
TEST(Binary, RequestPathsAreLoggedWithControlCharactersEscaped) {
    auto dir = fresh_dir("bin-log");
    fs::create_directories(dir);
    auto err = dir / "stderr.txt";
    auto pid = spawn({"--port", "0", "--data-dir", (dir / "data").string()}, err, {"PRAVEN_ADMIN_PASSWORD=Admin12345"});
    auto port = wait_ready(err);
    ASSERT_NE(port, 0) << read_all(err);
    // Decoded, the path holds a line feed, text shaped like a log line, a carriage return and a
    // terminal colour sequence. No such route exists, so the answer is 404, and the request must
    // be logged all the same.
    EXPECT_EQ(request(port, http::verb::get, "/api/v1/x%0A%5Bpraven-cloud%5D%20POST%20/forged%20200%0D%1B%5B31m").status, 404u);
    // Stopping first means that the log is complete when it is read.
    EXPECT_EQ(stop(pid), 0);
    auto text = read_all(err);
    std::istringstream lines(text);
    // Without this flag the loop would also pass on a log that does not mention the request at
    // all.
    bool logged = false;
    for (std::string line; std::getline(lines, line);) {
        bool ours = line.find("/api/v1/x") != std::string::npos;
        // Had the line feed been written raw, "/forged" would stand on a line without "/api/v1/x".
        EXPECT_TRUE(ours || line.find("/forged") == std::string::npos) << "a line of its own: " << line;
        if (ours) {
            logged = true;
            // Control characters appear as a backslash, an x and two hex digits, while decoded
            // printable characters such as brackets and blanks stay as they are.
            EXPECT_NE(line.find("\\x0a[praven-cloud] POST /forged 200\\x0d\\x1b[31m"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(logged) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    // Searched in the whole text, as std::getline splits at line feeds and a raw carriage return
    // would not show up as a separate line.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    fs::remove_all(dir);
}

// A stop (SIGTERM) while a clip is being encoded ends the encoder instead of waiting for it.
TEST(Binary, TerminatedWithAnEncoderRunningStopsAtOnceAndEndsTheEncoder) {
    auto dir = fresh_dir("bin-term");
    fs::create_directories(dir / "bin");
    auto err = dir / "stderr.txt";
    auto pid_file = dir / "encoder.pid";
    {
        std::ofstream script(dir / "bin" / "ffmpeg");
        script << "#!/bin/sh\necho $$ > '" << pid_file.string() << ".part'\nmv '" << pid_file.string() << ".part' '"
               << pid_file.string() << "'\nexec sleep 600\n";
    }
    fs::permissions(dir / "bin" / "ffmpeg", fs::perms::owner_all);
    std::vector<std::string> env = {"PRAVEN_ADMIN_PASSWORD=Admin12345",
                                    "PATH=" + (dir / "bin").string() + ":" + std::string(std::getenv("PATH"))};
    // The ready line must be printed even with --quiet, since wait_ready depends on it.
    auto pid = spawn({"--port", "0", "--data-dir", (dir / "data").string(), "--task-delay-ms", "0", "--quiet"}, err, env);
    auto port = wait_ready(err);
    ASSERT_NE(port, 0) << read_all(err);
    auto login = json::parse(request(port, http::verb::post, "/api/v1/auth/login", R"({"username":"admin","password":"Admin12345"})").body);
    std::string auth = "Bearer " + std::string(login.at("access_token").as_string());
    auto sub = request(port, http::verb::post, "/api/v1/tasks/submit/image-to-video",
                       R"({"taskType":"image_to_video","prompt":"镜头缓慢推进","duration":2})", {{"Authorization", auth}});
    ASSERT_EQ(sub.status, 200u) << sub.body;
    // 7200 rounds of 25 ms allow three minutes for the encoder to appear.
    for (int i = 0; i < 7200 && !fs::exists(pid_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(pid_file)) << "the encoder never started";
    pid_t encoder = std::stoi(read_all(pid_file));

    kill(pid, SIGTERM);
    int status = 0;
    bool exited = false;
    // Polls instead of calling stop(), which has no time limit and could sit through the script's
    // 600 seconds if the service waited for its encoder.
    for (int i = 0; i < 500 && !exited; ++i) {  // 5 s
        // With WNOHANG waitpid answers 0 while the child runs and its pid once it has ended. The
        // loop condition then stops further calls, as a child can be collected just once.
        exited = waitpid(pid, &status, WNOHANG) == pid;
        if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ends a service that is stuck, so that the test finishes. The status then reports a signal,
    // and the exit code check below fails as well.
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // The result is stored before the clean-up kill, which would otherwise change it. An ended
    // process that nobody has collected still answers signal 0, so the encoder has to be both
    // ended and reaped by now.
    bool encoder_left = kill(encoder, 0) == 0;
    if (encoder_left) kill(encoder, SIGKILL);
    EXPECT_TRUE(exited) << "still running 5 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(encoder_left) << "the encoder outlived the stop";
    fs::remove_all(dir);
}
