/*
 * Turns requested names into output paths and concat-list entries. A name first loses forbidden
 * characters and outer white space, then splits at its last dot into stem and extension; if that
 * path is taken, the stem's serial is read and counted up until a free name turns up. Nothing here
 * creates a file, so a path is free only as of its test.
 */
#include "video/naming.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "video/text.hpp"

namespace praven::video {

namespace fs = std::filesystem;

namespace {

// An existing entry of any kind (a folder, a broken link) takes the name.
bool entry_exists(const fs::path& p) {
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as taken; stat
    // would report it as absent.
    return ::lstat(p.c_str(), &st) == 0;
}

struct Serial {
    std::string prefix;
    char separator = '-';
    std::size_t width = 3;
    std::string suffix;
    std::uint64_t start = 1;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Finds the last run of three or more digits that has '-' or '.' before it and ends at '-', '.' or
// the end of the stem. "clip-007.final" gives prefix "clip", width 3, suffix ".final" and start 8;
// "clip-07" has too few digits and stays whole as the prefix.
Serial find_serial(const std::string& stem) {
    std::optional<std::size_t> best_sep;
    std::size_t best_end = 0;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        if (stem[i] != '-' && stem[i] != '.') continue;
        std::size_t j = i + 1;
        while (j < stem.size() && is_digit(stem[j])) ++j;
        if (j - (i + 1) < 3) continue;
        if (j != stem.size() && stem[j] != '-' && stem[j] != '.') continue;
        // A later match overwrites an earlier one, so "a-001-002" counts on from 002.
        best_sep = i;
        best_end = j;
    }
    Serial s;
    if (!best_sep) {
        s.prefix = stem;
        return s;
    }
    std::size_t i = *best_sep;
    s.prefix = stem.substr(0, i);
    s.separator = stem[i];
    std::string digits = stem.substr(i + 1, best_end - i - 1);
    s.width = digits.size();
    s.suffix = stem.substr(best_end);
    std::uint64_t value = 0;
    bool fits = true;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Stopping here keeps the 64-bit value from wrapping on a long digit run; the count then
        // restarts at 1 with the width kept.
        if (value > UINT32_MAX) {
            fits = false;
            break;
        }
    }
    s.start = fits ? value + 1 : 1;
    return s;
}

std::string padded(std::uint64_t n, std::size_t width) {
    std::string digits = std::to_string(n);
    // Pads only: 8 at width 3 gives "008", while 1000 keeps its four digits.
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

}  // namespace

std::string strip_file_name_chars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\n': case '\r': case '"': case '*': case '/': case ':':
            case '<': case '>': case '?': case '\\': case '|':
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string sanitize_output_name(std::string_view name, std::string_view fallback) {
    // Stripping comes before trimming because it can expose spaces: "/ clip" becomes " clip", then
    // "clip".
    std::string cleaned = trim_unicode(strip_file_name_chars(name));
    return cleaned.empty() ? std::string(fallback) : cleaned;
}

fs::path unique_output_path(const fs::path& folder, std::string_view requested) {
    std::string name = sanitize_output_name(requested, "assembled.mp4");
    std::string stem, ext;
    auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        stem = name;
    } else {
        stem = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    // Covers a name like ".mp4", whose stem is empty.
    if (stem.empty() || !is_valid_utf8(stem)) stem = "assembled";
    if (ext.empty() || !is_valid_utf8(ext)) ext = "mp4";

    fs::path first = folder / (stem + "." + ext);
    if (!entry_exists(first)) return first;

    Serial s = find_serial(stem);
    // A start above 9999, as from "clip-20240101", skips the loop and takes the seconds since the
    // epoch as its serial.
    for (std::uint64_t n = s.start; n <= 9999; ++n) {
        fs::path candidate = folder / (s.prefix + s.separator + padded(n, s.width) + s.suffix + "." + ext);
        if (!entry_exists(candidate)) return candidate;
    }
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    return folder / (s.prefix + s.separator + std::to_string(secs) + s.suffix + "." + ext);
}

std::string concat_list_line(const fs::path& path) {
    // Inside single quotes the concat parser takes every byte literally except the quote itself,
    // which is closed, escaped and reopened. The bytes stay as they are so the line names the file.
    std::string text = path.string();
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return out;
}

std::string requested_output_name(std::string_view output_file_name, std::string_view fallback_stem) {
    std::string fallback(fallback_stem);
    if (ascii_lower(output_file_name).ends_with(".mp4"))
        return sanitize_output_name(output_file_name, fallback + ".mp4");
    // Another extension stays part of the name: "clip.mov" gives "clip.mov.mp4".
    return sanitize_output_name(output_file_name, fallback) + ".mp4";
}

}  // namespace praven::video
