/*
 * Command bodies that read and write text files, show a path or web address through the launcher,
 * and return an image as a data URL. Each failure comes back as one text with a prefix naming the
 * step that failed, followed by the reason from the helper. The functions share no state;
 * normalize_open_path serves open_path, and data_url_mime supplies the type for
 * read_image_as_data_url.
 */
#include "bridge/text_commands.hpp"

#include <boost/beast/core/detail/base64.hpp>
#include <filesystem>
#include <iostream>

#include "bridge/fs_util.hpp"
#include "bridge/paths.hpp"
#include "bridge/text_util.hpp"

namespace praven::bridge {
namespace fs = std::filesystem;

// The bytes are checked before they are returned, so a binary file fails here instead of reaching
// the caller as broken text.
Result<std::string> read_text_file(const std::string& path) {
    auto data = read_whole_file(path);
    if (!data) return fail("读取文件失败: " + data.error());
    if (!is_valid_utf8(*data)) return fail("读取文件失败: stream did not contain valid UTF-8");
    return std::move(*data);
}

Status save_text_file(const std::string& path, const std::string& content) {
    fs::path p(path);
    fs::path parent = p.parent_path();
    // A bare file name such as "a.txt" has no parent to create. Folders that exist already are no
    // error.
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return fail("创建目录失败: " + describe(ec));
    }
    // As save_file writes: a failed or cut-off write leaves the old text whole.
    auto written = replace_file_atomically(p, content.data(), content.size());
    if (!written) return fail("写入文件失败: " + written.error());
    return ok();
}

// Works on the text alone: "//a///b/" becomes "/a/b" and "//" becomes "/", while "." and ".." stay
// as they are.
std::string normalize_open_path(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

Status open_path(const std::string& path, os::Launcher& launcher) {
    std::string why;
    if (path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0) {
        if (!os::open_url(path, launcher, &why)) return fail("failed to open path: " + why);
        return ok();
    }
    const std::string normalized = normalize_open_path(path);
    const fs::path resolved(normalized);
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as not existing
    // and is refused below.
    const bool exists = fs::exists(resolved, ec);
    const bool is_dir = exists && fs::is_directory(resolved, ec);
    std::cerr << "[open_path] input=" << path << " normalized=" << normalized << " resolved=" << resolved.string()
              << " exists=" << (exists ? "true" : "false") << " is_dir=" << (is_dir ? "true" : "false") << std::endl;
    if (!exists)
        return fail("open_path target does not exist: input=" + path + "; normalized=" + normalized +
                    "; resolved=" + resolved.string());
    const bool shown = is_dir ? os::show_folder(resolved, launcher, &why) : os::show_item(resolved, launcher, &why);
    if (!shown) return fail("failed to open path: " + why);
    return ok();
}

// The type comes from the name, not the content. "A.JPG" gives image/jpeg; ".png" has no extension
// by the path rules and takes the default; "a." leaves an empty extension and ends as
// application/octet-stream.
std::string data_url_mime(const std::string& file_name) {
    fs::path name = fs::path(file_name).filename();
    std::string ext = name.extension().string();
    if (ext.empty() || !is_valid_utf8(ext)) return "image/png";  // no extension counts as png
    ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "png") return "image/png";
    if (ext == "gif") return "image/gif";
    if (ext == "webp") return "image/webp";
    if (ext == "bmp") return "image/bmp";
    return "application/octet-stream";
}

Result<std::string> read_image_as_data_url(const std::string& root_path, const std::string& category,
                                           const std::string& file_name) {
    fs::path root(expand_home(root_path));
    // Joining with an absolute file_name discards the folder before it, so the test against root
    // is made on the joined path.
    fs::path target = category_folder(root, category) / fs::path(file_name);
    if (lexists(target) && !is_within(target, root)) return fail("非法文件路径: " + target.string());
    auto data = read_whole_file(target);
    if (!data) return fail("读取图片失败: " + data.error());
    namespace b64 = boost::beast::detail::base64;
    // Room is reserved for whole groups of four characters per three bytes, then cut to the count
    // encode reports: 5 bytes give 8 characters, padding included.
    std::string encoded(b64::encoded_size(data->size()), '\0');
    encoded.resize(b64::encode(encoded.data(), data->data(), data->size()));
    return "data:" + data_url_mime(target.filename().string()) + ";base64," + encoded;
}

}  // namespace praven::bridge
