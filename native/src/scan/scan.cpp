#include "scan/scan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "bridge/fs_util.hpp"
#include "bridge/text_util.hpp"

namespace praven::scan {
namespace fs = std::filesystem;

namespace {

bool accepted_extension(const std::string& name) {
    std::string ext = fs::path(name).extension().string();  // "" for none and for ".hidden"
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    constexpr std::array<std::string_view, 5> kAccepted{"jpg", "jpeg", "png", "bmp", "webp"};
    return std::find(kAccepted.begin(), kAccepted.end(), ext) != kAccepted.end();
}

}  // namespace

Result<ScanResult> scan_folder_images(const std::string& folder, std::optional<std::uint64_t> max_bytes) {
    const std::uint64_t limit = max_bytes.value_or(kDefaultMaxBytes);
    auto listing = bridge::list_dir(folder, /*with_status=*/false);
    if (!listing) return fail("无法读取文件夹：" + listing.error());
    ScanResult result;
    for (const auto& e : *listing) {
        const fs::path path = fs::path(folder) / e.name;
        // Type and size of what the entry names: a link to an image counts as that image, a
        // broken link or anything that is not a regular file is left out.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string name = bridge::utf8_lossy(e.name);
        if (!accepted_extension(e.name)) {
            result.skipped.push_back({name, "not_image"});
            continue;
        }
        const auto size = static_cast<std::uint64_t>(st.st_size);
        if (size <= limit) result.images.push_back({name, bridge::utf8_lossy(path.string()), size});
        else result.skipped.push_back({name, "too_large"});
    }
    std::stable_sort(result.images.begin(), result.images.end(),
                     [](const ImageEntry& a, const ImageEntry& b) { return a.name < b.name; });
    return result;
}

}  // namespace praven::scan
