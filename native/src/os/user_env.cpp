/*
 * Keeps this program's PATH value in one environment.d file under the user's config folder.
 * Reading and writing both take the location from the same helper and load the file line by line,
 * so they agree on what counts as a PATH line. A write rebuilds the content in memory, puts it in
 * a temporary file next to the target and renames that over it.
 */
#include "os/user_env.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "os/folders.hpp"

namespace praven::os {

namespace fs = std::filesystem;

namespace {

// On failure the reason goes into `why`, which stays untouched on success, so callers pass an
// empty string and test it afterwards.
std::vector<std::string> read_lines(const fs::path& file, std::string* why) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (why) *why = std::strerror(errno);
        return lines;
    }
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    // Reaching the end of the file sets eofbit and failbit but not badbit, so only a real read
    // error is reported here.
    if (in.bad() && why) *why = std::strerror(errno);
    return lines;
}

}  // namespace

fs::path user_env_file() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    // An empty or relative value is ignored, as if the variable were unset.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        auto home = home_dir();
        base = (home ? *home : fs::path("/")) / ".config";
    }
    return base / "environment.d" / "60-ambercove-path.conf";
}

Result<std::string> read_user_path() {
    fs::path file = user_env_file();
    std::error_code ec;
    auto st = fs::status(file, ec);
    if (!fs::exists(st)) return std::string();
    if (!fs::is_regular_file(st)) return fail(file.string() + ": not a regular file");
    std::string why;
    auto lines = read_lines(file, &why);
    if (!why.empty()) return fail(why);
    std::string value;
    // The last PATH= line wins. The match is on the exact prefix at column 0, so "PATH=/a:/b"
    // gives "/a:/b" while " PATH=" or "MYPATH=" is passed over.
    for (const auto& l : lines)
        if (l.rfind("PATH=", 0) == 0) value = l.substr(5);
    return value;
}

Status write_user_path(const std::string& value) {
    fs::path file = user_env_file();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return fail(ec.message());

    std::vector<std::string> lines;
    if (fs::exists(file, ec)) {
        std::string why;
        lines = read_lines(file, &why);
        if (!why.empty()) return fail(why);
    }
    bool replaced = false;
    for (auto& l : lines) {
        if (l.rfind("PATH=", 0) == 0) {
            if (replaced) {
                // Later duplicates are emptied here and dropped by the write loop, which skips
                // empty lines; one left behind would override the new value on the next read.
                l.clear();
                continue;
            }
            l = "PATH=" + value;
            replaced = true;
        }
    }
    if (!replaced) lines.push_back("PATH=" + value);

    // Written beside and renamed over, so a crash never leaves half a login environment.
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return fail(std::strerror(errno));
        for (const auto& l : lines)
            if (!l.empty()) out << l << '\n';
        out.flush();
        // Checked after the flush, so that a write failing late, on a full disk for instance,
        // stops before the rename and leaves the old file in place.
        if (!out) {
            std::string why = std::strerror(errno);
            fs::remove(tmp, ec);
            return fail(why);
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        std::string why = ec.message();
        fs::remove(tmp, ec);
        return fail(why);
    }
    return ok();
}

}  // namespace praven::os
