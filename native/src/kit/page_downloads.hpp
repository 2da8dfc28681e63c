#pragma once
// Downloads the page starts itself (an <a download> of a blob: or data: address): the host saves
// them into the user's Downloads folder under the page's file name, never over an existing file,
// and tells the page when the file is written or why it is not.
#include <filesystem>
#include <string>

#include <webkit2/webkit2.h>

namespace praven::kit {

class WebHost;

// The event the page hears once a download has ended: {url, name, ok, path | error}.
inline constexpr const char* kDownloadFinishedEvent = "praven://download-finished";

// The folder page downloads go to: the user's Downloads folder, else ~/Downloads (made when
// missing), else the current folder.
std::filesystem::path page_download_folder();

// `name` reduced to a plain file name ("download" when nothing usable is left), then the first of
// "name.ext", "name (1).ext", "name (2).ext", ... that does not exist in `folder`.
std::filesystem::path free_download_path(const std::filesystem::path& folder, const std::string& name);

// Connects the web context's downloads to the host.
void watch_page_downloads(WebKitWebContext* context, WebHost& host);

}  // namespace praven::kit
