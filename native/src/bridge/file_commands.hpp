#pragma once
// The shop's file and folder commands. Every target is the root (with "~" expanded) joined with
// the resolved category and a name, and must stay inside the root.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/fs_util.hpp"
#include "bridge/records.hpp"
#include "bridge/result.hpp"

namespace praven::bridge {

Result<std::vector<FileEntry>> list_files(const std::string& root_path, const std::string& category);
Result<std::vector<std::uint8_t>> read_file(const std::string& root_path, const std::string& category,
                                            const std::string& file_name);
Status delete_file(const std::string& root_path, const std::string& category, const std::string& file_name);
bool file_exists(const std::string& root_path, const std::string& category, const std::string& file_name);
Result<std::string> resolve_file_path(const std::string& root_path, const std::string& category,
                                      const std::string& file_name);
Result<std::string> save_file(const SaveFileRequest& req);

// save_file in steps, for a writer that fills the file itself: `open_save` makes the checks and
// folders save_file makes, in the same order with the same texts, and opens the hidden temporary
// beside the target; `commit_save` renames it over the target and answers the saved path, as
// save_file does. When `expected_size` is given, a temporary of another size is refused. A save
// that goes uncommitted leaves nothing behind.
struct OpenedSave {
    HiddenTemporary file;
};
Result<OpenedSave> open_save(const std::string& root_path, const std::string& category,
                             const std::string& file_name);
Result<std::string> commit_save(OpenedSave& save, std::optional<std::uint64_t> expected_size = std::nullopt);
Result<std::string> create_directory(const std::string& root_path, const std::string& category,
                                     const std::string& dir_name);
Result<std::vector<std::string>> list_subdirs(const std::string& root_path, const std::string& category);
Result<std::string> rename_directory(const std::string& root_path, const std::string& category,
                                     const std::string& old_dir_name, const std::string& new_dir_name);
Status delete_directory_recursive(const std::string& root_path, const std::string& category);

}  // namespace praven::bridge
