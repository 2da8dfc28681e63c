#pragma once
// Whole-file reading and writing and folder listing on POSIX calls, with system error descriptions.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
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

// The steps of replace_file_atomically, for a writer that fills the file itself. The temporary
// is ".praven-<16 hex>.tmp" beside the target, the same length for every target (folder listings
// leave such names out); it is removed when the object goes without a commit.
class HiddenTemporary {
public:
    // Opens a fresh temporary, write-only and close-on-exec, beside `target`.
    static Result<HiddenTemporary> open_beside(const std::filesystem::path& target);
    HiddenTemporary() = default;
    HiddenTemporary(HiddenTemporary&& o) noexcept;
    HiddenTemporary& operator=(HiddenTemporary&& o) noexcept;
    ~HiddenTemporary() { discard(); }

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& target() const { return target_; }
    // Closes the temporary and renames it over the target; on failure it is removed.
    Status commit();
    // Closes and removes the temporary (nothing when already committed or discarded).
    void discard();

private:
    std::filesystem::path target_, path_;
    int fd_ = -1;
    bool live_ = false;
};

// True for the name of a hidden temporary: ".praven-<16 hex>.tmp", or ".<name>.<16 hex>.tmp" as
// earlier hosts named them.
bool is_hidden_temporary_name(std::string_view name);
// Removes `p` when it is a hidden temporary that no writer of this process holds open (a killed
// host left it); true when it was removed.
bool remove_if_left_over(const std::filesystem::path& p);
// remove_if_left_over for every file in `dir` and the folders below it (links not followed).
void sweep_left_over_temporaries(const std::filesystem::path& dir);

// Writes all of `size` bytes to `fd`; the failure is the system's description.
Status write_all_to(int fd, const void* data, std::size_t size);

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
