/*
 * Turns a percent-encoded path and an optional Range header into a status, a canonical file and a
 * byte window, without reading the file's contents. The path is decoded, made canonical and put to
 * the caller's `served` predicate before its size or type is looked at. The range parser then
 * works against the size just measured, and its result decides between 200, 206 and 416. The
 * answer starts out as 403, so each early return that sets no status is a refusal.
 */
#include "kit/local_files.hpp"

#include <boost/url/decode_view.hpp>
#include <boost/url/pct_string_view.hpp>

#include <cctype>
#include <charconv>

namespace praven::kit {

namespace fs = std::filesystem;

namespace {

// Accepts a whole run of decimal digits and nothing else: "12x" stops before the end, "-5" and
// "+5" do not parse as unsigned, and a value above 64 bits reports an error, so each gives
// nullopt.
std::optional<std::uint64_t> number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<ByteRange> parse_range(std::string_view header, std::uint64_t size, bool& unsatisfiable) {
    unsatisfiable = false;
    header = trim(header);
    if (header.substr(0, 6) != "bytes=") return std::nullopt;
    std::string_view spec = trim(header.substr(6));
    if (spec.find(',') != std::string_view::npos) return std::nullopt;  // several ranges: whole file
    auto dash = spec.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto a = trim(spec.substr(0, dash)), b = trim(spec.substr(dash + 1));
    if (a.empty()) {  // suffix: the last n bytes
        auto n = number(b);
        if (!n) return std::nullopt;
        // Zero bytes from the end, or the end of an empty file, names no byte. Returning here also
        // keeps `size - 1` below from wrapping round.
        if (*n == 0 || size == 0) {
            unsatisfiable = true;
            return std::nullopt;
        }
        // A suffix longer than the file means the whole file: "bytes=-500" gives 1500-1999 for
        // 2000 bytes, but 0-199 for 200 bytes.
        std::uint64_t len = std::min(*n, size);
        return ByteRange{size - len, size - 1};
    }
    auto first = number(a);
    if (!first) return std::nullopt;
    std::optional<std::uint64_t> last;
    if (!b.empty()) {
        last = number(b);
        // A backwards range such as "bytes=9-3" counts as malformed, not unsatisfiable, so the
        // header is ignored.
        if (!last || *last < *first) return std::nullopt;
    }
    // Catches an empty file too, since any start is >= 0; past this point `size` is at least 1 and
    // `size - 1` cannot wrap.
    if (*first >= size) {
        unsatisfiable = true;
        return std::nullopt;
    }
    return ByteRange{*first, last ? std::min(*last, size - 1) : size - 1};
}

std::string local_file_type(const fs::path& p) {
    std::string ext = p.extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The extension comes with its dot, which the table keys lack. A name such as ".profile" has
    // no extension and gets the fallback type.
    if (!ext.empty()) ext.erase(0, 1);
    static const std::pair<const char*, const char*> table[] = {
        {"png", "image/png"},   {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},     {"gif", "image/gif"},
        {"webp", "image/webp"}, {"bmp", "image/bmp"},        {"svg", "image/svg+xml"},   {"avif", "image/avif"},
        {"mp4", "video/mp4"},   {"m4v", "video/mp4"},        {"webm", "video/webm"},     {"mov", "video/quicktime"},
        {"mp3", "audio/mpeg"},  {"wav", "audio/wav"},        {"m4a", "audio/mp4"},       {"aac", "audio/aac"},
        {"ogg", "audio/ogg"},   {"flac", "audio/flac"},      {"json", "application/json"},
        {"txt", "text/plain; charset=utf-8"}, {"md", "text/markdown; charset=utf-8"},
    };
    for (auto& [e, t] : table)
        if (ext == e) return t;
    return "application/octet-stream";
}

LocalFileAnswer answer_local_file(std::string_view encoded, std::string_view range_header,
                                  const std::function<bool(const fs::path&)>& served, std::uint64_t max_chunk) {
    LocalFileAnswer out;
    while (!encoded.empty() && encoded.front() == '/') encoded.remove_prefix(1);
    auto pct = boost::urls::make_pct_string_view(encoded);
    if (!pct) return out;  // malformed escapes
    std::string decoded;
    pct->decode({}, boost::urls::string_token::assign_to(decoded));
    // An embedded NUL would end the path early in the system calls, so the file opened could
    // differ from the string checked.
    if (decoded.empty() || decoded.find('\0') != std::string::npos) return out;
    fs::path path(decoded);
    // Leading slashes were stripped before decoding, so the root slash has to arrive encoded:
    // "%2Fhome%2Fa.txt" passes, "/home/a.txt" becomes relative and is refused.
    if (!path.is_absolute()) return out;

    std::error_code ec;
    // Symbolic links and ".." are resolved before `served` is asked, so a link inside a served
    // folder that leads elsewhere is judged by its target.
    fs::path canon = fs::canonical(path, ec);
    if (ec) {
        // Missing inside a root is "not found"; anything that points outside stays a refusal.
        fs::path weak = fs::weakly_canonical(path, ec);
        out.status = (!ec && served(weak.parent_path())) ? 404 : 403;
        return out;
    }
    if (!served(canon)) return out;
    if (!fs::is_regular_file(canon, ec)) {
        out.status = 404;
        return out;
    }
    out.total = fs::file_size(canon, ec);
    if (ec) {
        out.status = 404;
        return out;
    }
    out.file = canon;
    out.content_type = local_file_type(canon);
    bool unsatisfiable = false;
    auto range = range_header.empty() ? std::nullopt : parse_range(range_header, out.total, unsatisfiable);
    if (unsatisfiable) {
        out.status = 416;
        return out;
    }
    if (range) {
        std::uint64_t len = range->last - range->first + 1;
        // With no digit after the dash the end is open: in "bytes=500-" the last digit is at 8 and
        // the dash at 9. "bytes=0-" on a 100 MiB file is thus cut to `max_chunk`, while
        // "bytes=0-999" and "bytes=-500" keep their full length.
        bool open_ended = range_header.find_last_of("0123456789") < range_header.find('-');
        if (open_ended && len > max_chunk) len = max_chunk;
        out.status = 206;
        out.offset = range->first;
        out.length = len;
    } else {
        out.status = 200;
        out.offset = 0;
        out.length = out.total;
    }
    return out;
}

}  // namespace praven::kit
