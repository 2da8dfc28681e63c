#pragma once
// The shop paths the video commands use: "~" expansion, containment in the shop, and the
// product-video and user-data folders.
#include <filesystem>
#include <string_view>

namespace praven::video {

std::filesystem::path expand_path(std::string_view text);
bool inside_shop(const std::filesystem::path& candidate, const std::filesystem::path& root);
// 功能图/商品视频 under the shop root.
std::filesystem::path product_video_folder(const std::filesystem::path& root);
// 用户数据 under the shop root.
std::filesystem::path user_data_folder(const std::filesystem::path& root);

}  // namespace praven::video
