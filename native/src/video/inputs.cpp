/*
 * Turns the raw paths of a request into paths the video commands can work with, or into an error
 * text for the user. check_media runs its tests in a fixed order and stops at the first failure,
 * so the caller's message set decides how that failure reads. validate_audio_path is the same
 * check with the audio extensions and wording.
 */
#include "video/inputs.hpp"

#include <array>
#include <chrono>

#include "video/shop_paths.hpp"
#include "video/text.hpp"

namespace praven::video {

namespace fs = std::filesystem;

bool has_media_extension(const fs::path& p, MediaKind kind) {
    static const std::array<const char*, 5> video{"mp4", "mov", "m4v", "mkv", "webm"};
    static const std::array<const char*, 6> audio{"mp3", "wav", "m4a", "aac", "ogg", "flac"};
    std::string ext = p.extension().string();
    if (ext.empty()) return false;
    // The extension still carries its dot, so "Clip.MP4" goes from ".MP4" to "mp4" before the
    // lookup.
    ext = ascii_lower(ext.substr(1));
    if (kind == MediaKind::Video) {
        for (auto* e : video)
            if (ext == e) return true;
    } else {
        for (auto* e : audio)
            if (ext == e) return true;
    }
    return false;
}

Result<fs::path> check_media(std::string_view raw, const fs::path& root, MediaKind kind, const MediaMessages& msg) {
    std::string text(raw);
    fs::path expanded = expand_path(raw);
    std::error_code ec;
    if (!fs::is_regular_file(expanded, ec)) return fail(msg.missing + text);
    if (!inside_shop(expanded, root)) return fail(msg.outside + text);
    if (!has_media_extension(expanded, kind)) return fail(msg.format + text);
    // Resolving can still fail when the file disappears after the first test, hence a message of
    // its own.
    fs::path canon = fs::canonical(expanded, ec);
    if (ec) return fail(msg.resolve + ec.message());
    return canon;
}

Result<fs::path> validate_audio_path(std::string_view raw, const fs::path& root) {
    static const MediaMessages audio{"音频文件不存在: ", "音频文件不在项目目录内: ", "不支持的音频格式: ",
                                     "解析音频路径失败: "};
    return check_media(raw, root, MediaKind::Audio, audio);
}

Status refuse_control_chars(std::string_view raw) {
    if (has_control_chars(raw)) return fail("路径包含换行或控制字符: " + std::string(raw));
    return ok();
}

fs::path shop_root(std::string_view root_path) {
    fs::path p = expand_path(root_path);
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    // When no absolute form can be made, the expanded path is used as it is.
    return ec ? p : abs;
}

std::string unix_millis() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return std::to_string(ms);
}

}  // namespace praven::video
