#pragma once
// Lists a folder's image files (by extension and size) for a batch run; never opens a file and
// never descends into sub-folders.
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/records.hpp"
#include "bridge/result.hpp"

namespace praven::scan {

inline constexpr std::uint64_t kDefaultMaxBytes = 10485760;  // 10 MiB

Result<ScanResult> scan_folder_images(const std::string& folder, std::optional<std::uint64_t> max_bytes);

}  // namespace praven::scan
