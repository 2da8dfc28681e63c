#pragma once
// Whole-file reads and writes for setting up and checking test folders.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace praven::test {

// Creates the parent folders as needed; the content is written byte for byte.
inline void write_file(const std::filesystem::path& p, std::string_view content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// The whole file, or "" when it cannot be opened.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace praven::test
