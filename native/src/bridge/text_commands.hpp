#pragma once
// Text files at any path, showing a path in the file manager, and a shop image as a data URL.
#include <string>

#include "bridge/result.hpp"
#include "os/file_manager.hpp"

namespace praven::bridge {

Result<std::string> read_text_file(const std::string& path);
Status save_text_file(const std::string& path, const std::string& content);
Status open_path(const std::string& path, os::Launcher& launcher = os::system_launcher());
Result<std::string> read_image_as_data_url(const std::string& root_path, const std::string& category,
                                           const std::string& file_name);

// Collapses runs of "/", drops a trailing one; "\" is an ordinary character here.
std::string normalize_open_path(const std::string& path);
// MIME type of a data URL by the file name's extension.
std::string data_url_mime(const std::string& file_name);

}  // namespace praven::bridge
