#include "video/shop_paths.hpp"

#include <string>

#include "os/folders.hpp"

namespace praven::video {

namespace fs = std::filesystem;

// Kept local until the bridge's shared path rules land; same rules as theirs.
fs::path expand_path(std::string_view text) {
    if (text.empty() || text.front() != '~') return fs::path(std::string(text));
    auto home = os::home_dir();
    if (!home) return fs::path(std::string(text));
    std::size_t i = 0;
    while (i < text.size() && text[i] == '~') ++i;
    while (i < text.size() && text[i] == '/') ++i;
    std::string rest(text.substr(i));
    return rest.empty() ? *home : *home / rest;
}

bool inside_shop(const fs::path& candidate, const fs::path& root) {
    std::error_code ec;
    fs::path canon_root = fs::canonical(root, ec);
    if (ec) return false;
    fs::path probe = candidate;
    while (true) {
        if (fs::exists(fs::symlink_status(probe, ec))) break;
        if (!probe.has_parent_path() || probe.parent_path() == probe) return false;
        probe = probe.parent_path();
    }
    fs::path canon = fs::canonical(probe, ec);
    if (ec) return false;
    auto r = canon_root.begin();
    auto c = canon.begin();
    for (; r != canon_root.end(); ++r, ++c) {
        if (c == canon.end() || *r != *c) return false;
    }
    return true;
}

fs::path product_video_folder(const fs::path& root) { return root / "功能图/商品视频"; }

fs::path user_data_folder(const fs::path& root) { return root / "用户数据"; }

}  // namespace praven::video
