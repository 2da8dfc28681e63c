/*
 * Byte-level text helpers built around one strict UTF-8 decoder. lenient_utf8 and trim_unicode
 * step through the text by the length it returns and move on a single byte when it returns 0, so
 * malformed input cannot stall them. The remaining helpers work on single bytes or format numbers.
 */
#include "video/text.hpp"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace praven::video {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the bytes are not valid UTF-8.
std::size_t decode_one(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t len;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // min refuses overlong forms, such as C0 80 for zero; surrogates and values above U+10FFFF are
    // refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

template <class F>
std::string shortest_impl(F v) {
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

}  // namespace

std::string lenient_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = decode_one(s, i, cp);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a cut-off sequence such as E2 82 yields two replacement
            // marks.
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string trim_unicode(std::string_view s) {
    // Walk code points; remember the first and the end of the last non-space one.
    std::size_t first = std::string_view::npos, last_end = 0;
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = decode_one(s, i, cp);
        // An invalid byte counts as text and is kept; n is tested first because cp may be unset
        // after a failed decode.
        bool space = n != 0 && is_unicode_space(cp);
        if (n == 0) n = 1;
        if (!space) {
            if (first == std::string_view::npos) first = i;
            last_end = i + n;
        }
        i += n;
    }
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, last_end - first));
}

bool is_blank(std::string_view s) { return trim_unicode(s).empty(); }

bool has_control_chars(std::string_view s) {
    // unsigned char matters: as a signed char, bytes from 0x80 up would be negative and pass for
    // control characters.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// float has its own overload because 0.22f widened to double would print its long binary tail
// instead of "0.22".
std::string shortest_decimal(float v) { return shortest_impl(v); }
std::string shortest_decimal(double v) { return shortest_impl(v); }

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace praven::video
