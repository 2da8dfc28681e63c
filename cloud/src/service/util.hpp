#pragma once
// Small shared helpers: time stamps, random tokens, hashing, base64, JSON access.
#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cloud {

namespace json = boost::json;

// Milliseconds since the epoch (wall clock).
std::int64_t now_ms();
// ISO 8601 in UTC with milliseconds, e.g. "2024-02-29T14:05:00.123Z".
std::string iso_time(std::int64_t ms);
// "YYYY-MM-DD" of a UTC time.
std::string iso_date(std::int64_t ms);
// Parses "YYYY-MM-DD" (UTC midnight); nullopt when malformed.
std::optional<std::int64_t> parse_date(std::string_view text);

// The same time n calendar months later (the day clamped to the month's last day).
std::int64_t add_months(std::int64_t ms, int months);

// Random bytes as lower-case hex (2 * bytes characters).
std::string random_hex(std::size_t bytes);
std::uint32_t random_uniform(std::uint32_t upper);
std::string sha256_hex(std::string_view data);

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

struct DataUrl {
    std::string mime;   // "image/png"
    std::string bytes;  // decoded payload
};
// Decodes "data:<mime>;base64,<payload>"; nullopt for anything else.
std::optional<DataUrl> parse_data_url(std::string_view text);

// JSON access that tolerates missing keys and the usual number/text mixes.
// Overloads for objects too: a json::object argument would otherwise be copied into a temporary value.
const json::value* jfind(const json::object& o, std::string_view key);
std::string jstr(const json::object& o, std::string_view key, std::string_view fallback = "");
std::optional<double> jnum(const json::object& o, std::string_view key);
std::int64_t jint(const json::object& o, std::string_view key, std::int64_t fallback = 0);
bool jbool(const json::object& o, std::string_view key, bool fallback = false);
const json::value* jfind(const json::value& v, std::string_view key);
std::string jstr(const json::value& v, std::string_view key, std::string_view fallback = "");
std::optional<double> jnum(const json::value& v, std::string_view key);
std::int64_t jint(const json::value& v, std::string_view key, std::int64_t fallback = 0);
bool jbool(const json::value& v, std::string_view key, bool fallback = false);
std::optional<double> as_number(const json::value& v);
std::string as_text(const json::value& v);

// Lower-case ASCII copy.
std::string lower(std::string_view s);
bool starts_with(std::string_view s, std::string_view prefix);
bool contains(std::string_view s, std::string_view part);
std::string trim(std::string_view s);
// The text with control characters (and backslashes) written as \xNN, fit for one log line.
std::string log_safe(std::string_view s);
// The first n code points of a UTF-8 text.
std::string utf8_prefix(std::string_view s, std::size_t n);

}  // namespace cloud
