#pragma once
// The user's login environment (systemd environment.d). The PATH additions of this program live in
// a file of their own there, read at the next login, as the user search path that other programs
// and later starts see.
#include <filesystem>
#include <string>

#include "bridge/result.hpp"

namespace praven::os {

// $XDG_CONFIG_HOME/environment.d/60-ambercove-path.conf (else under ~/.config).
std::filesystem::path user_env_file();

// The PATH value of that file; a missing file or a file without PATH gives "". The error is the
// system's reason the file could not be read.
Result<std::string> read_user_path();

// Writes PATH=<value> into the file (other lines kept), creating the folder and the file when
// missing. The error is the system's reason.
Status write_user_path(const std::string& value);

}  // namespace praven::os
