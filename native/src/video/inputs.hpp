#pragma once
// Checks of the media paths a video command receives.
#include <filesystem>
#include <string>
#include <string_view>

#include "bridge/result.hpp"

namespace praven::video {

enum class MediaKind { Video, Audio };

bool has_media_extension(const std::filesystem::path& p, MediaKind kind);

struct MediaMessages {
    const char* missing;     // "视频文件不存在: "
    const char* outside;     // "视频文件不在项目目录内: "
    const char* format;      // "不支持的视频格式: "
    const char* resolve;     // "解析视频路径失败: "
};

// Expands "~", then: a regular file, inside the shop, with the kind's extension; answers the
// canonical absolute path. Error texts end with the text as the request holds it.
Result<std::filesystem::path> check_media(std::string_view raw, const std::filesystem::path& root, MediaKind kind,
                                          const MediaMessages& msg);

Result<std::filesystem::path> validate_audio_path(std::string_view raw, const std::filesystem::path& root);

// A line break in a path would add lines to an ffmpeg list, so such paths are refused outright.
Status refuse_control_chars(std::string_view raw);

// The expanded shop root as an absolute path.
std::filesystem::path shop_root(std::string_view root_path);

std::string unix_millis();

}  // namespace praven::video
