#pragma once
// The local-file scheme: a page loads a file by its absolute path, percent-encoded as one URL
// component. Only files inside the served folders are answered; the decision and the byte range
// are worked out here, without GTK, so that they can be tested on their own.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace praven::kit {

struct ByteRange {
    std::uint64_t first = 0, last = 0;  // inclusive
};

// One "bytes=" range of a Range header against a file of `size` bytes. nullopt means "no usable
// range" (serve the whole file); `unsatisfiable` is set when the range cannot be met (416).
std::optional<ByteRange> parse_range(std::string_view header, std::uint64_t size, bool& unsatisfiable);

struct LocalFileAnswer {
    int status = 403;
    std::string content_type;
    std::filesystem::path file;       // canonical path, when status is 200 or 206
    std::uint64_t total = 0;          // file size
    std::uint64_t offset = 0, length = 0;
};

// Media type by the lower-cased extension.
std::string local_file_type(const std::filesystem::path& p);

// `encoded` is the URL path after "asset://localhost/" (still percent-encoded). `served` tells
// whether a canonical path lies inside one of the served folders. Open-ended ranges are answered
// with at most `max_chunk` bytes.
LocalFileAnswer answer_local_file(std::string_view encoded, std::string_view range_header,
                                  const std::function<bool(const std::filesystem::path&)>& served,
                                  std::uint64_t max_chunk = 16u << 20);

}  // namespace praven::kit
