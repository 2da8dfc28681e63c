/*
 * Fetches bytes over HTTP and stores images on disk. Network transfers go through http_get, where
 * a Sink collects the body and enforces the size limit. The two saving functions get their bytes
 * from address_bytes, which decodes data URLs, fetches web addresses and leaves anything else to
 * the caller's fallback: download_file refuses it, save_image_with_rename reads a local file. Both
 * probe for a free file name before they write, and failures come back as a Result with a message.
 */
#include "download/downloads.hpp"

#include <curl/curl.h>

#include <boost/beast/core/detail/base64.hpp>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include "bridge/fs_util.hpp"
#include "bridge/served_roots.hpp"
#include "bridge/text_util.hpp"
#include "os/folders.hpp"

namespace praven::download {
namespace fs = std::filesystem;

namespace {

// Collects the body of one transfer. `too_large` records why the callback gave up, since libcurl
// itself reports just a general write error.
struct Sink {
    std::string body;
    // With this default the first non-empty chunk would be refused, so the limit has to be set
    // before the transfer starts.
    std::uint64_t max_bytes = 0;
    bool too_large = false;
};

// libcurl calls this once per received chunk. The size is checked before appending, so the body
// never grows past the limit; a body of exactly max_bytes still passes.
std::size_t on_data(char* ptr, std::size_t size, std::size_t nmemb, void* userdata) {
    auto* sink = static_cast<Sink*>(userdata);
    const std::size_t n = size * nmemb;
    if (sink->body.size() + n > sink->max_bytes) {
        sink->too_large = true;
        return 0;  // makes the transfer fail
    }
    sink->body.append(ptr, n);
    return n;
}

bool is_data_url(const std::string& s) { return s.size() >= 5 && s.compare(0, 5, "data:") == 0; }
bool is_web_url(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

// The base64 part of a data URL; the media type before the comma is not looked at.
Result<std::vector<std::uint8_t>> data_url_bytes(const std::string& url) {
    std::size_t commas = 0;
    for (char c : url) commas += c == ',';
    // Exactly one comma is required, which also guarantees that the find below succeeds.
    if (commas != 1) return fail("无效的base64格式");
    return decode_base64_payload(std::string_view(url).substr(url.find(',') + 1));
}

// `format` must expand to fewer than 64 characters, because strftime leaves the buffer unspecified
// when the result does not fit. localtime_r fills the caller's struct rather than a buffer shared
// between threads.
std::string local_stamp(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

}  // namespace

Result<std::string> http_get(const std::string& url, const FetchLimits& limits) {
    static std::once_flag once;
    // libcurl's global set-up has to be finished before a handle is used; call_once makes
    // concurrent first callers wait for it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return fail("failed to start the HTTP client");
    Sink sink;
    sink.max_bytes = limits.max_bytes;
    // Starts empty so that the failure branch can tell whether libcurl wrote a detailed message.
    // The buffer has to live until the transfer ends.
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so a server cannot send the client on to a file:
    // or ftp: address.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.max_redirects);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
    // Refuses early when the server declares a larger size. A response without a declared length
    // is stopped by on_data instead.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its timeouts, which is needed when transfers may run
    // off the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The limit can be hit in two ways, by the count in on_data or by the declared length, and
        // both give the same message.
        if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED)
            return fail("response larger than " + std::to_string(limits.max_bytes) + " bytes");
        return fail(errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc)));
    }
    // The explicit move is needed because a member of a local object is not moved implicitly;
    // without it the whole body would be copied.
    return std::move(sink.body);
}

namespace {

// Bytes of a data: or http(s) address; any other address is left to `otherwise`.
template <class Otherwise>
Result<std::string> address_bytes(const std::string& url, const char* tag, Otherwise otherwise) {
    if (is_data_url(url)) {
        std::cerr << "[" << tag << "] 处理 base64 格式" << std::endl;
        auto decoded = data_url_bytes(url);
        if (!decoded) return fail(decoded.error());
        // Building the string from a range keeps zero bytes, which image data contains.
        return std::string(decoded->begin(), decoded->end());
    }
    if (is_web_url(url)) {
        std::cerr << "[" << tag << "] 从 URL 下载" << std::endl;
        auto body = http_get(url);
        if (!body) return fail("下载图片失败: " + body.error());
        return std::move(*body);
    }
    return otherwise();
}

}  // namespace

Result<std::string> download_bytes(const std::string& url) {
    std::cerr << "[download_bytes] url=" << url << std::endl;
    auto body = http_get(url);
    if (!body) return fail("下载失败: " + body.error());
    return std::move(*body);
}

Result<std::string> download_file(const std::string& url) {
    std::cerr << "[download_file] url=" << url << std::endl;
    // Falls back to the working directory when no Downloads folder is known.
    const fs::path folder = os::downloads_dir().value_or(fs::path(".")) / "inpaint_result";
    std::error_code ec;
    // An existing folder is not an error. Creating it before the fetch means an unusable location
    // fails without costing a download.
    fs::create_directories(folder, ec);
    if (ec) return fail("创建下载目录失败: " + bridge::describe(ec));
    const std::string stamp = local_stamp("%Y%m%d_%H%M%S");

    auto fetched =
        address_bytes(url, "download_file", []() -> Result<std::string> { return fail("不支持的 URL 格式"); });
    if (!fetched) return fail(fetched.error());
    const std::string& bytes = *fetched;

    // A second download within the same second gets its own name instead of replacing the first.
    fs::path target = folder / ("inpaint_" + stamp + ".png");
    for (int n = 1; bridge::lexists(target); ++n) target = folder / ("inpaint_" + stamp + "_" + std::to_string(n) + ".png");
    if (auto w = bridge::write_whole_file(target, bytes.data(), bytes.size()); !w)
        return fail("保存文件失败: " + w.error());
    std::cerr << "[download_file] 成功保存到 " << target.string() << std::endl;
    return target.string();
}

// Settles the target name before fetching, so a refused path or exhausted numbering costs no
// download. For "/a/photo.jpg" the first choice is "/a/photo_M1.jpg", then "_M2" and so on; the
// original file itself is neither opened nor changed.
Result<std::string> save_image_with_rename(const std::string& source_url, const std::string& original_path) {
    std::cerr << "[save_image_with_rename] source_url=" << source_url << ", original_path=" << original_path
              << std::endl;
    const fs::path original(original_path);
    fs::path parent = original.parent_path();
    if (parent.empty()) parent = ".";
    std::string stem = original.stem().string();
    // The stem is empty when the path ends in "/", as in "/a/b/"; the copy is then named
    // "image_M1.png" inside "/a/b".
    if (stem.empty()) stem = "image";
    std::string ext = original.extension().string();
    // extension() includes the dot, so a size of 1 means a name ending in a bare "."; that case
    // and a missing extension both become "png".
    ext = ext.size() > 1 ? ext.substr(1) : "png";
    std::cerr << "[save_image_with_rename] parent=" << parent.string() << ", stem=" << stem << ", ext=" << ext
              << std::endl;
    // Outside input decides where this writes: only beside a file of a folder the page works in.
    if (!original.is_absolute() || !bridge::is_served(parent)) return fail("非法文件路径: " + original_path);

    fs::path candidate;
    for (int n = 1; n <= 1000; ++n) {
        fs::path c = parent / (stem + "_M" + std::to_string(n) + "." + ext);
        if (!bridge::lexists(c)) {
            candidate = c;
            break;
        }
    }
    // Still empty only when all 1000 numbered names are taken.
    if (candidate.empty()) return fail("无法找到可用的文件名");
    std::cerr << "[save_image_with_rename] new_path=" << candidate.string() << std::endl;

    auto fetched = address_bytes(source_url, "save_image_with_rename", [&]() -> Result<std::string> {
        std::cerr << "[save_image_with_rename] 作为本地文件读取" << std::endl;
        // A local source follows the same rule as the target: an absolute path that is_served
        // accepts.
        if (!fs::path(source_url).is_absolute() || !bridge::is_served(source_url))
            return fail("非法文件路径: " + source_url);
        auto data = bridge::read_whole_file(source_url);
        if (!data) return fail("读取源文件失败: " + data.error());
        return std::move(*data);
    });
    if (!fetched) return fail(fetched.error());
    const std::string& bytes = *fetched;
    std::cerr << "[save_image_with_rename] 获取到 " << bytes.size() << " 字节数据" << std::endl;
    if (auto w = bridge::write_whole_file(candidate, bytes.data(), bytes.size()); !w)
        return fail("保存图片失败: " + w.error());
    std::cerr << "[save_image_with_rename] 成功保存到 " << candidate.string() << std::endl;
    return candidate.string();
}

// Foreign characters, line breaks and spaces among them, are dropped without an error. Lengths and
// offsets in the decoder's messages therefore refer to the filtered text, not to the input.
std::string keep_base64_chars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                          c == '/' || c == '=';
        if (keep) out += c;
    }
    return out;
}

Result<std::vector<std::uint8_t>> decode_base64_payload(std::string_view text) {
    const std::string s = keep_base64_chars(text);
    auto err = [](const std::string& why) { return fail("base64解码失败: " + why); };
    // The decoder itself is lenient; the canonical form (padding to a multiple of four, "=" only
    // at the end, unused bits zero) is checked here first.
    if (s.size() % 4 != 0) return err("Invalid padding: length " + std::to_string(s.size()) + " is not a multiple of 4");
    std::size_t pad = 0;
    while (pad < 2 && pad < s.size() && s[s.size() - 1 - pad] == '=') ++pad;
    // "QQ==" gives pad = 2 and data_len = 2. In "A===" the count also stops at 2, so the "=" at
    // offset 1 lies inside the data and is refused. Empty text passes every check and decodes to
    // no bytes.
    const std::size_t data_len = s.size() - pad;
    if (const auto eq = s.find('='); eq < data_len)
        return err("Invalid symbol 61, offset " + std::to_string(eq) + ".");
    if (pad > 0) {
        // Padding implies at least four characters, so the index is valid, and the check above has
        // ruled out "=" here, so the alphabet search finds a value.
        const char last = s[data_len - 1];
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const auto value = static_cast<unsigned>(std::string_view(alphabet).find(last));
        // Two "=" leave four unused bits in the last symbol, one "=" leaves two. "QQ==" passes
        // since Q is 16 and 16 & 15 is 0; "QR==" fails since R is 17 and leaves 1.
        const unsigned unused_mask = pad == 2 ? 0x0F : 0x03;
        if (value & unused_mask)
            return err("Invalid last symbol " + std::to_string(static_cast<unsigned char>(last)) + ", offset " +
                       std::to_string(data_len - 1) + ".");
    }
    namespace b64 = boost::beast::detail::base64;
    std::vector<std::uint8_t> out(b64::decoded_size(s.size()));
    const auto [written, read] = b64::decode(out.data(), s.data(), s.size());
    (void)read;
    // The buffer was sized for full groups of three; "QQ==" reserves 3 bytes and keeps 1.
    out.resize(written);
    return out;
}

}  // namespace praven::download
