#pragma once
// Whole-file reading and writing and folder listing on POSIX calls, with system error descriptions.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/result.hpp"

namespace praven::bridge {

// The whole file; the failure is the system's description.
Result<std::string> read_whole_file(const std::filesystem::path& p);
// Creates or replaces the file in place.
Status write_whole_file(const std::filesystem::path& p, const void* data, std::size_t size);
// Writes a hidden temporary file beside the target and renames it over the target, so that
// readers never see half a file and a failed write leaves the old content.
Status replace_file_atomically(const std::filesystem::path& p, const void* data, std::size_t size);

struct DirEntry {
    std::string name;      // raw bytes of the name
    bool is_dir = false;   // a real folder (links are not followed)
    bool is_link = false;
    bool is_regular = false;
    std::uint64_t size = 0;  // from the entry's own status, links not followed
};

// The folder's entries in listing order, without "." and ".."; entries whose status cannot be
// read are left out. When `with_status` is false only the entry type is filled, from the
// listing itself where it says.
Result<std::vector<DirEntry>> list_dir(const std::filesystem::path& dir, bool with_status = true);

// True when anything is at `p`, a dangling link included.
bool lexists(const std::filesystem::path& p);

}  // namespace praven::bridge
