#pragma once
// Small text helpers shared by the video commands: lenient UTF-8, Unicode trimming, number forms.
#include <string>
#include <string_view>

#include "bridge/text_util.hpp"

namespace praven::video {

using bridge::is_valid_utf8;
// Invalid byte sequences become U+FFFD, as a lenient decoder would show them.
std::string lenient_utf8(std::string_view s);
// Trims Unicode white space at both ends.
std::string trim_unicode(std::string_view s);
bool is_blank(std::string_view s);
// True when the text holds U+0000..U+001F or U+007F.
bool has_control_chars(std::string_view s);
// Shortest decimal form that reads back to the same value, never in exponent form ("1", "0.22").
std::string shortest_decimal(float v);
std::string shortest_decimal(double v);
std::string ascii_lower(std::string_view s);

}  // namespace praven::video
