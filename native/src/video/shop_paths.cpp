/*
 * Thin wrappers that hand the video commands' path questions to the bridge's path helpers; the two
 * folder functions differ only in the category key they pass, and no state is kept.
 */
#include "video/shop_paths.hpp"

#include <string>

#include "bridge/paths.hpp"

namespace praven::video {

namespace fs = std::filesystem;

fs::path expand_path(std::string_view text) { return fs::path(bridge::expand_home(std::string(text))); }

bool inside_shop(const fs::path& candidate, const fs::path& root) { return bridge::is_within(candidate, root); }

fs::path product_video_folder(const fs::path& root) { return bridge::category_folder(root, "gallery/tusheng-shipin"); }

fs::path user_data_folder(const fs::path& root) { return bridge::category_folder(root, "userData"); }

}  // namespace praven::video
