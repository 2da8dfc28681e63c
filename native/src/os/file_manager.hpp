#pragma once
// Showing folders and files in the desktop's file manager, and web addresses in the browser, in
// place of a single "explorer" program. Programs get argument lists, never a shell line; a file is
// only ever shown in its folder, never handed to the program that would open (or run) it.
#include <filesystem>
#include <string>
#include <vector>

namespace praven::os {

// How outside programs are started; tests pass a fake.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts and leaves running; false with a reason when it could not be started.
    virtual bool spawn(const std::vector<std::string>& argv, std::string* why) = 0;
    // Runs, waits, and answers whether it ended with status 0.
    virtual bool run(const std::vector<std::string>& argv) = 0;
};

Launcher& system_launcher();

// "file://" URI of an absolute path, every byte outside the unreserved set and "/" escaped.
std::string file_uri(const std::filesystem::path& p);

// FileManager1 "ShowFolders", else xdg-open of the folder.
bool show_folder(const std::filesystem::path& folder, Launcher& launcher, std::string* why);
// FileManager1 "ShowItems" (the file selected in its folder), else xdg-open of the containing folder.
bool show_item(const std::filesystem::path& file, Launcher& launcher, std::string* why);
// The default browser, through xdg-open.
bool open_url(const std::string& url, Launcher& launcher, std::string* why);

}  // namespace praven::os
