/*
 * Decides which ffmpeg and ffprobe are run and lets the user choose another ffmpeg. The choice
 * lives in an environment variable of this process, which locate_ffmpeg reads anew on each call,
 * so a change takes effect at the next lookup. set_ffmpeg_path also adds the chosen folder to the
 * user's login PATH, for programs started later. ffprobe has no setting of its own and follows
 * from the ffmpeg path.
 */
#include "video/location.hpp"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "os/user_env.hpp"
#include "video/shop_paths.hpp"
#include "video/text.hpp"
#include "video/video_commands.hpp"

namespace praven::video {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEnvVar = "AMBERCOVE_FFMPEG";

// Looks at the entry itself without following a symlink, so a link counts whatever it points to.
bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Empty pieces are kept: "a::b" gives "a", "" and "b", and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        auto pos = s.find(sep, start);
        out.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return out;
}

std::string strip_trailing_slashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// Bytes that the login environment's file format would read as quoting, escapes, variable
// references or line breaks, or that PATH reads as a separator.
bool unsafe_for_env_file(const std::string& folder) {
    if (has_control_chars(folder)) return true;
    for (char c : folder)
        if (c == ':' || c == '$' || c == '\\' || c == '"' || c == '\'' || c == '`') return true;
    return false;
}

}  // namespace

std::string locate_ffmpeg() {
    const char* env = std::getenv(kEnvVar);
    // A value that is blank or not valid UTF-8 is treated like an unset variable.
    if (env && is_valid_utf8(env) && !is_blank(env)) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = exe.parent_path() / "ffmpeg";
        if (entry_exists(beside)) return lenient_utf8(beside.string());
    }
    return "ffmpeg";
}

std::string locate_ffprobe(const std::string& ffmpeg) {
    fs::path p(ffmpeg);
    std::string last = p.filename().string();
    // The prefix test also accepts names such as "ffmpeg-7". For the bare "ffmpeg" the parent is
    // empty, so both outcomes give "ffprobe".
    if (is_valid_utf8(last) && last.size() >= 6 && last.rfind("ffmpeg", 0) == 0) {
        fs::path sibling = p.parent_path() / "ffprobe";
        if (entry_exists(sibling)) return sibling.string();
    }
    return "ffprobe";
}

std::string get_ffmpeg_path() { return locate_ffmpeg(); }

Result<std::string> set_ffmpeg_path(const std::string& path) {
    std::string trimmed = trim_unicode(path);
    // An empty choice goes back to automatic lookup and leaves the login PATH untouched.
    if (trimmed.empty()) {
        ::unsetenv(kEnvVar);
        return locate_ffmpeg();
    }
    fs::path expanded = expand_path(trimmed);
    std::error_code ec;
    if (!fs::is_regular_file(expanded, ec)) return fail("ffmpeg 文件不存在: " + trimmed);
    if (ascii_lower(expanded.filename().string()) != "ffmpeg") return fail("请指定 ffmpeg 可执行文件路径");
    if (expanded.parent_path().empty() || !is_valid_utf8(expanded.parent_path().string()))
        return fail("无法获取 ffmpeg 所在目录路径");
    // The login PATH gets the absolute folder: a relative entry would be looked up from whatever
    // folder a later program happens to run in.
    std::string folder = fs::absolute(expanded, ec).parent_path().lexically_normal().string();
    if (ec || folder.empty()) return fail("无法获取 ffmpeg 所在目录路径");
    folder = strip_trailing_slashes(folder);
    // For "/ffmpeg" the folder is "/", which the stripping has just emptied.
    if (folder.empty()) folder = "/";

    ::setenv(kEnvVar, expanded.c_str(), 1);

    // The variable is already set here, so an error from now on concerns only the login PATH; this
    // process uses the new ffmpeg either way.
    auto current = os::read_user_path();
    if (!current) return fail("无法读取用户环境配置: " + current.error());
    const std::string& value = current.value();

    std::string wanted = strip_trailing_slashes(folder);
    bool present = false;
    for (const auto& piece : split(value, ':'))
        if (strip_trailing_slashes(piece) == wanted) present = true;
    if (!present) {
        // Tested only when the folder has to be written; one that is already listed needs no
        // change.
        if (unsafe_for_env_file(folder))
            return fail("无法写入用户环境配置 PATH: 目录名含有不能写入 PATH 的字符: " + lenient_utf8(folder));
        // The login PATH keeps what the system gives and gains the folder at its end.
        std::string next = value.empty() ? "${PATH}:" + folder : value + ":" + folder;
        auto written = os::write_user_path(next);
        if (!written) return fail("无法写入用户环境配置 PATH: " + written.error());
    }
    return lenient_utf8(expanded.string());
}

}  // namespace praven::video
