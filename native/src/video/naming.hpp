#pragma once
// Output names of the video commands: safe file names, serials that never overwrite, concat lines.
#include <filesystem>
#include <string>
#include <string_view>

namespace praven::video {

std::string strip_file_name_chars(std::string_view text);
std::string sanitize_output_name(std::string_view name, std::string_view fallback);
// A path inside `folder` that does not exist at the moment of the test.
std::filesystem::path unique_output_path(const std::filesystem::path& folder, std::string_view requested);
// The quoted path of one concat-list entry (the writer puts "file " before it).
std::string concat_list_line(const std::filesystem::path& path);

// The output file name a command asks for: a name ending in ".mp4" (any case) keeps its own
// extension, any other name gets ".mp4" appended; blanks give the command's fallback.
std::string requested_output_name(std::string_view output_file_name, std::string_view fallback_stem);

}  // namespace praven::video
