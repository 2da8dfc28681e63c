#pragma once
// Well-known folders of the current user on Linux: the profile (home) folder, the Downloads
// folder of the XDG user directories, and the temporary folder.
#include <filesystem>
#include <optional>

namespace praven::os {

// $HOME, else the password database's home folder; nullopt when neither is known.
std::optional<std::filesystem::path> home_dir();

// XDG_DOWNLOAD_DIR from user-dirs.dirs, else ~/Downloads when that folder exists; nullopt otherwise.
std::optional<std::filesystem::path> downloads_dir();

// $TMPDIR (when it is a folder), else /tmp.
std::filesystem::path temp_dir();

}  // namespace praven::os
