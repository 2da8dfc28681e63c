#pragma once
// The shop folder tree, its native "projectMeta.json", and the shop commands around it.
#include <chrono>
#include <string>
#include <vector>

#include "bridge/result.hpp"

namespace praven::shop {

Status create_project_structure(const std::string& root_path);
Status ensure_project_dirs(const std::string& root_path, const std::vector<std::string>& dirs);
bool is_valid_project_root(const std::string& path);

// The native metadata form: compact JSON, keys in alphabetical order.
std::string native_project_meta(const std::string& root_path, std::chrono::system_clock::time_point now);
// RFC 3339 in UTC with "+00:00", and as many fraction digits (0, 3, 6 or 9) as the time needs.
std::string rfc3339_utc(std::chrono::system_clock::time_point t);
// Removes every "/" and "\" at both ends.
std::string trim_path_separators(const std::string& s);

}  // namespace praven::shop
