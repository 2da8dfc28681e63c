/*
 * Converts times to and from UTC text, wraps libsodium for random values, hashes and base64, and
 * reads JSON leniently. The JSON readers that take a general value swap a non-object for a shared
 * empty object and pass on to the object overloads, which look the key up with jfind and convert
 * what they find. A missing key, a null and a non-object thus end the same way, in the fallback or
 * nullopt.
 */
#include "service/util.hpp"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace cloud {

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string iso_time(std::int64_t ms) {
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    // gmtime_r fills the caller's own tm, so threads formatting at once share no buffer.
    gmtime_r(&secs, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms % 1000));
    return out;
}

std::string iso_date(std::int64_t ms) {
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

std::optional<std::int64_t> parse_date(std::string_view text) {
    std::tm tm{};
    std::string s(text);
    const char* end = strptime(s.c_str(), "%Y-%m-%d", &tm);
    // strptime stops after the day, so the end must be the terminator: "2024-02-29x" gives
    // nullopt.
    if (!end || *end != '\0') return std::nullopt;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000;
}

// Moves the month first and clamps the day afterwards: 2024-01-31 plus 1 gives 2024-02, whose last
// day is 29, so 2024-02-29. The time of day is split off before and added back unchanged.
std::int64_t add_months(std::int64_t ms, int months) {
    using namespace std::chrono;
    sys_days day = floor<days>(sys_time<milliseconds>(milliseconds(ms)));
    auto rest = milliseconds(ms) - duration_cast<milliseconds>(day.time_since_epoch());
    year_month_day ymd(day);
    year_month ym = ymd.year() / ymd.month();
    // The parameter hides the chrono type of the same name, hence the full qualification. The sum
    // carries into the year: November plus 3 is February of the next.
    ym += std::chrono::months(months);
    auto last = year_month_day_last(ym.year(), month_day_last(ym.month())).day();
    year_month_day target = ym / std::min(ymd.day(), last);
    sys_days out = target;
    return duration_cast<milliseconds>(out.time_since_epoch()).count() + rest.count();
}

std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a terminating NUL: 16 bytes need 33 characters here, and pop_back
    // leaves 32.
    std::string out(bytes * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    out.pop_back();
    return out;
}

// The result lies below upper, which is itself excluded, and has no modulo bias.
std::uint32_t random_uniform(std::uint32_t upper) { return randombytes_uniform(upper); }

std::string sha256_hex(std::string_view data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    std::string out(sizeof digest * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), digest, sizeof digest);
    out.pop_back();
    return out;
}

std::string base64_encode(std::string_view bytes) {
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      variant);
    out.resize(out.size() - 1);  // terminating NUL
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // An upper bound: four characters give at most three bytes, and the extra 3 covers a
    // remainder. The real length arrives in len.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t len = 0;
    const char* end = nullptr;
    // Whitespace inside the payload is tolerated, as browsers do.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          " \t\r\n", &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // Given an end pointer, libsodium stops at a foreign character and still reports success:
    // "QUJD!" would pass as "ABC" without this check.
    if (end != text.data() + text.size()) return std::nullopt;
    out.resize(len);
    return out;
}

// For "data:image/PNG;charset=x;base64,QUJD" the mime is "image/png", with the parameter dropped,
// and the bytes are "ABC".
std::optional<DataUrl> parse_data_url(std::string_view text) {
    if (!starts_with(text, "data:")) return std::nullopt;
    auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view meta = text.substr(5, comma - 5);
    constexpr std::string_view b64 = ";base64";
    // The size is compared first because the unsigned subtraction would wrap on a shorter meta.
    if (meta.size() < b64.size() || meta.substr(meta.size() - b64.size()) != b64) return std::nullopt;
    std::string_view mime = meta.substr(0, meta.size() - b64.size());
    if (auto semi = mime.find(';'); semi != std::string_view::npos) mime = mime.substr(0, semi);
    auto bytes = base64_decode(text.substr(comma + 1));
    if (!bytes) return std::nullopt;
    return DataUrl{lower(mime), std::move(*bytes)};
}

// The pointer refers into the caller's object, so it must not outlive that object or a change to
// it.
const json::value* jfind(const json::object& o, std::string_view key) {
    auto it = o.find(key);
    if (it == o.end() || it->value().is_null()) return nullptr;
    return &it->value();
}

const json::value* jfind(const json::value& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    return jfind(v.get_object(), key);
}

static const json::object& empty_object() {
    // Static because obj_of hands out a reference, which would dangle if it named a temporary.
    static const json::object e;
    return e;
}
static const json::object& obj_of(const json::value& v) { return v.is_object() ? v.get_object() : empty_object(); }

std::string jstr(const json::value& v, std::string_view key, std::string_view fallback) {
    return jstr(obj_of(v), key, fallback);
}
std::optional<double> jnum(const json::value& v, std::string_view key) { return jnum(obj_of(v), key); }
std::int64_t jint(const json::value& v, std::string_view key, std::int64_t fallback) {
    return jint(obj_of(v), key, fallback);
}
bool jbool(const json::value& v, std::string_view key, bool fallback) { return jbool(obj_of(v), key, fallback); }

std::optional<double> as_number(const json::value& v) {
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    if (v.is_double()) return v.get_double();
    if (v.is_bool()) return std::nullopt;
    if (v.is_string()) {
        std::string s(v.get_string());
        s = trim(s);
        // strtod on an empty string stops at the terminator at once, which would pass the check
        // below as 0.
        if (s.empty()) return std::nullopt;
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        // Only a fully consumed text counts: " 12 " gives 12, "12px" gives nullopt.
        if (end && *end == '\0') return d;
    }
    return std::nullopt;
}

std::string as_text(const json::value& v) {
    // Returned directly, since serialize would add quotes and escapes.
    if (v.is_string()) return std::string(v.get_string());
    if (v.is_null()) return "";
    if (v.is_int64()) return std::to_string(v.get_int64());
    if (v.is_uint64()) return std::to_string(v.get_uint64());
    return json::serialize(v);
}

std::string jstr(const json::object& v, std::string_view key, std::string_view fallback) {
    auto* f = jfind(v, key);
    if (!f) return std::string(fallback);
    if (f->is_string()) return std::string(f->get_string());
    // Numbers become text, so 7 reads as "7"; booleans, arrays and objects give the fallback.
    if (f->is_int64() || f->is_uint64() || f->is_double()) return as_text(*f);
    return std::string(fallback);
}

std::optional<double> jnum(const json::object& v, std::string_view key) {
    auto* f = jfind(v, key);
    return f ? as_number(*f) : std::nullopt;
}

std::int64_t jint(const json::object& v, std::string_view key, std::int64_t fallback) {
    auto n = jnum(v, key);
    // The cast drops the fraction, so "12.9" gives 12. Passing through double keeps integers exact
    // up to 2^53.
    return n ? static_cast<std::int64_t>(*n) : fallback;
}

bool jbool(const json::object& v, std::string_view key, bool fallback) {
    auto* f = jfind(v, key);
    if (!f) return fallback;
    if (f->is_bool()) return f->get_bool();
    if (f->is_string()) {
        auto s = lower(f->get_string());
        if (s == "true" || s == "1") return true;
        if (s == "false" || s == "0" || s.empty()) return false;
    }
    // Other strings get here too: "2" is true, while "yes" is no number and gives the fallback.
    if (auto n = as_number(*f)) return *n != 0;
    return fallback;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c < 128 ? std::tolower(c) : c); });
    return out;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string log_safe(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        // Escaping the backslash as well keeps a literal "\x0a" in the text distinct from an
        // escaped newline.
        if (c < 0x20 || c == 0x7f || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    // Without this, substr would throw on a text that is empty or all whitespace.
    if (b == std::string_view::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

std::string utf8_prefix(std::string_view s, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so 2 bytes. A stray
        // continuation or invalid byte counts as one, so the loop still advances.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        i += len;
        ++count;
    }
    // A sequence cut off at the end of the text can carry i past its size.
    return std::string(s.substr(0, std::min(i, s.size())));
}

}  // namespace cloud
