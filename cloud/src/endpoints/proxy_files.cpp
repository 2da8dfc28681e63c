// Image proxies and the path-addressed file operations of browser mode (confined to the sandbox).
#include <fstream>

#include "service/app.hpp"
#include "service/route_groups.hpp"
#include "http/fetch.hpp"
#include "results/render.hpp"

namespace cloud {

namespace {

// Path-addressed operations of browser mode: the caller's path (shop root, category, name) names a
// place inside the caller's own folder of the stand-in's sandbox, never a place on the machine nor
// another account's file.
std::optional<fs::path> in_sandbox(App& app, const Request& q, const std::vector<std::string>& parts) {
    // The folder is derived from the signed-in user's id, not from anything in the request.
    const fs::path own = app.sandbox_dir() / ("user-" + std::to_string(q.user->id));
    fs::path p = own;
    for (auto& part : parts) {
        // A NUL would end the path early for the operating system, and a backslash separates
        // folders on some platforms, so both are refused before the split at "/".
        if (part.find('\0') != std::string::npos || part.find('\\') != std::string::npos) return std::nullopt;
        std::size_t i = 0;
        while (i <= part.size()) {
            auto j = part.find('/', i);
            if (j == std::string::npos) j = part.size();
            std::string seg = part.substr(i, j - i);
            // For the last segment j is the length, so i passes it and the loop ends. An empty
            // part makes one pass and adds nothing.
            i = j + 1;
            // Skipping empty segments makes an absolute path relative to the user's folder:
            // "/shop//a" becomes shop/a. Without this, appending could replace the base.
            if (seg.empty()) continue;
            // Refused, not resolved, so a path cannot climb and come back.
            if (seg == "." || seg == "..") return std::nullopt;
            // Applies to a whole segment: "~/shop" becomes home/shop, while "~shop" stays as it
            // is.
            if (seg == "~") seg = "home";
            p /= seg;
        }
    }
    // Links inside the sandbox must not lead out of it either.
    std::error_code ec;
    // weakly_canonical resolves links in the part that exists and accepts a tail that does not,
    // which a save to a new file needs.
    auto base = fs::weakly_canonical(own, ec);
    auto full = fs::weakly_canonical(p, ec);
    if (ec) return std::nullopt;
    auto b = base.begin();
    auto f = full.begin();
    // Compares whole components: as plain text "user-12" begins with "user-1", but as components
    // they differ.
    for (; b != base.end(); ++b, ++f)
        if (f == full.end() || *b != *f) return std::nullopt;
    // The user's folder itself is not a valid target; the operations work on something below it.
    if (full == base) return std::nullopt;
    return full;
}

// The length counts bytes, at most 255, so a name of three-byte UTF-8 characters may have 85. Dots
// inside a name are fine; the names "." and ".." are not.
bool bare_name(const std::string& n) {
    return !n.empty() && n.size() < 256 && n.find('/') == std::string::npos && n.find('\\') == std::string::npos &&
           n != "." && n != ".." && n.find('\0') == std::string::npos;
}

// Text chunks of a PNG (tEXt and uncompressed iTXt).
json::object png_text(const std::string& b) {
    json::object out;
    // Anything without the 8-byte signature gives an empty object, not an error.
    if (b.size() < 8 || b.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return out;
    std::size_t pos = 8;
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so 12 bytes is the
    // smallest that can follow.
    while (pos + 12 <= b.size()) {
        // The length is big-endian: 00 00 01 02 is 258. Going through uint8_t keeps bytes above
        // 127 from being sign-extended where char is signed.
        std::uint32_t len = (std::uint32_t(std::uint8_t(b[pos])) << 24) | (std::uint32_t(std::uint8_t(b[pos + 1])) << 16) |
                            (std::uint32_t(std::uint8_t(b[pos + 2])) << 8) | std::uint8_t(b[pos + 3]);
        std::string type = b.substr(pos + 4, 4);
        // A chunk that claims more data than the file has ends the scan; texts found before it are
        // kept.
        if (pos + 12 + len > b.size()) break;
        std::string data = b.substr(pos + 8, len);
        auto nul = data.find('\0');
        // The keyword ends at the first NUL and the text is the rest. A later chunk with the same
        // keyword replaces the earlier one.
        if (type == "tEXt" && nul != std::string::npos) {
            out[data.substr(0, nul)] = data.substr(nul + 1);
        } else if (type == "iTXt" && nul != std::string::npos && nul + 2 < data.size() && data[nul + 1] == 0) {
            // After the keyword's NUL come the compression flag and method, one byte each, so the
            // language tag starts at nul + 3. The tag and the translated keyword each end in a
            // NUL, and the text follows the second. If either is missing, the chunk is skipped.
            auto lang_end = data.find('\0', nul + 3);
            auto tkey_end = lang_end == std::string::npos ? lang_end : data.find('\0', lang_end + 1);
            if (tkey_end != std::string::npos) out[data.substr(0, nul)] = data.substr(tkey_end + 1);
        }
        if (type == "IEND") break;
        // Steps over the checksum without verifying it.
        pos += 12 + len;
    }
    return out;
}

// Judges by leading bytes, not by file name. RIFF data must be at least 8 bytes long, since
// compare throws for a start beyond the end; the caller runs probe_image first.
std::string image_type(const std::string& bytes) {
    if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0) return "image/png";
    if (bytes.compare(0, 3, "\xff\xd8\xff") == 0) return "image/jpeg";
    if (bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) return "image/webp";
    if (bytes.compare(0, 3, "GIF") == 0) return "image/gif";
    return "application/octet-stream";
}

// Loads the whole file into memory. A file that cannot be opened gives an empty string.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

static void register_proxy_files(App& app) {
    using V = http::verb;
    auto& r = app.router;
    const std::string b = "/api/v1";

    // Image proxies: our own media, or public http(s) addresses through the guarded fetcher. Like
    // every proxy route they serve signed-in callers only.
    auto proxy = [&app](Request& q) {
        std::string url = q.query_or("url", "");
        if (!starts_with(url, "http://") && !starts_with(url, "https://")) refuse(400, "只支持 http(s) 地址");
        Response res;
        // An address of our own media is answered from disk and does not go through the fetcher.
        if (auto file = app.media_file(url)) {
            auto ext = file->extension().string();
            // The type comes from the extension; one outside the list leaves it empty, which the
            // next line refuses.
            res.content_type = ext == ".png" ? "image/png" : ext == ".jpg" ? "image/jpeg" : ext == ".webp" ? "image/webp" : ext == ".gif" ? "image/gif" : "";
            if (res.content_type.empty()) refuse(415, "不是图片");
            res.file = file->string();
            return res;
        }
        std::string error;
        auto got = fetch_public_image(url, error);
        if (!got) refuse(403, error);
        res.body = std::move(got->bytes);
        res.content_type = got->content_type;
        return res;
    };
    r.add(V::get, b + "/proxy/proxy-image", Access::User, proxy);
    r.add(V::get, b + "/proxy/proxy-image-url", Access::User, proxy);

    // Path-addressed file operations of browser mode work inside the sandbox only.
    r.add(V::post, b + "/proxy/save-text-file", Access::User, [&app](Request& q) {
        auto& body = q.json();
        std::string category = jstr(body, "category"), name = jstr(body, "file_name");
        if (category != "analysis") refuse(400, "category 只能是 analysis");
        // Checked before in_sandbox, which would split a name with "/" into folders instead of
        // refusing it.
        if (!bare_name(name)) refuse(400, "文件名无效");
        std::string content = jstr(body, "content");
        if (content.size() > 8 * 1024 * 1024) refuse(413, "内容过大");
        auto path = in_sandbox(app, q, {jstr(body, "root_path"), category, name});
        if (!path) refuse(400, "路径不允许");
        // The path may name folders that do not exist yet, and ofstream does not create them. An
        // existing file of the same name is replaced.
        fs::create_directories(path->parent_path());
        std::ofstream(*path, std::ios::binary | std::ios::trunc) << content;
        return ok_response("已保存");
    });
    r.add(V::post, b + "/proxy/save-image", Access::User, [&app](Request& q) {
        auto& body = q.json();
        std::string name = jstr(body, "file_name");
        if (!bare_name(name)) refuse(400, "文件名无效");
        std::string data = jstr(body, "data");
        // Accepts a data URL or bare base64: "data:image/png;base64,AAAA" is cut to "AAAA", and
        // text without the prefix is left alone.
        if (auto comma = data.find(','); starts_with(data, "data:") && comma != std::string::npos) data = data.substr(comma + 1);
        auto bytes = base64_decode(data);
        // The decoded bytes must be recognised as an image before anything is written, whatever
        // extension the name has.
        if (!bytes || !probe_image(*bytes)) refuse(400, "图片数据无效");
        auto path = in_sandbox(app, q, {jstr(body, "root_path"), jstr(body, "category"), name});
        if (!path) refuse(400, "路径不允许");
        fs::create_directories(path->parent_path());
        std::ofstream(*path, std::ios::binary | std::ios::trunc) << *bytes;
        return ok_response("已保存");
    });
    auto read_image = [&app](Request& q) {
        std::optional<fs::path> path;
        // Two ways to address the file: one whole path, or root, category and name. `path` wins
        // when present, and in_sandbox checks both.
        if (auto p = q.query("path")) {
            path = in_sandbox(app, q, {*p});
        } else {
            std::string name = q.query_or("file_name", "");
            if (!bare_name(name)) refuse(400, "文件名无效");
            path = in_sandbox(app, q, {q.query_or("root_path", ""), q.query_or("category", ""), name});
        }
        std::error_code ec;
        // A refused path and a missing file get the same answer, so the caller cannot tell them
        // apart.
        if (!path || !fs::is_regular_file(*path, ec)) refuse(404, "文件不存在");
        std::string bytes = read_bytes(*path);
        if (!probe_image(bytes)) refuse(415, "不是图片");
        Response res;
        res.body = std::move(bytes);
        // Taken from res.body, because `bytes` has already been moved from.
        res.content_type = image_type(res.body);
        return res;
    };
    r.add(V::get, b + "/proxy/read-image", Access::User, read_image);
    r.add(V::post, b + "/proxy/read-png-metadata", Access::User, [&app](Request& q) {
        auto& body = q.json();
        std::string name = jstr(body, "file_name");
        if (!bare_name(name)) refuse(400, "文件名无效");
        auto path = in_sandbox(app, q, {jstr(body, "root_path"), jstr(body, "category"), name});
        std::error_code ec;
        if (!path || !fs::is_regular_file(*path, ec)) refuse(404, "文件不存在");
        // A file that is not a PNG is answered with success and an empty `data` object.
        return json_response(json::object{{"success", true}, {"data", png_text(read_bytes(*path))}});
    });
    r.add(V::post, b + "/media/delete-file", Access::User, [&app](Request& q) {
        auto path = in_sandbox(app, q, {jstr(q.json(), "file_path")});
        std::error_code ec;
        // Requiring a regular file keeps folders from being deleted.
        if (!path || !fs::is_regular_file(*path, ec)) refuse(404, "文件不存在或不在允许的目录内");
        fs::remove(*path, ec);
        return ok_response("已删除");
    });
    // The service cannot reach the seller's folder, so composition stays with the desktop host.
    r.add(V::post, b + "/media/compose-final-video", Access::User, [](Request&) -> Response {
        refuse(501, "网页端不支持合成完整视频，请使用桌面客户端");
    });
}

static const RouteGroup routes("proxy-files", register_proxy_files);

}  // namespace cloud
