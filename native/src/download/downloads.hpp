#pragma once
// Native downloads: remote bytes for the page, a remote image or data URL saved into Downloads,
// and an image saved beside an existing file under the first free numbered name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/result.hpp"

namespace praven::download {

// Limits of every fetch, so that a silent or hostile server can neither hold the window for ever
// nor fill memory.
struct FetchLimits {
    long connect_timeout_ms = 15000;
    long total_timeout_ms = 180000;
    std::uint64_t max_bytes = 256ull * 1024 * 1024;
    long max_redirects = 10;
};

// One GET, http and https only (redirects too); status 400 and above is a failure. The failure is
// the client's description.
Result<std::string> http_get(const std::string& url, const FetchLimits& limits = {});

Result<std::string> download_bytes(const std::string& url);
Result<std::string> download_file(const std::string& url);
Result<std::string> save_image_with_rename(const std::string& source_url, const std::string& original_path);

std::string keep_base64_chars(std::string_view text);
Result<std::vector<std::uint8_t>> decode_base64_payload(std::string_view text);

}  // namespace praven::download
