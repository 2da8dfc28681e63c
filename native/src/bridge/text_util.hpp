#pragma once
// Small text helpers shared by the command bodies: the system error description that follows the
// fixed message prefixes, and UTF-8 checks for names and file contents.
#include <string>
#include <string_view>
#include <system_error>

namespace praven::bridge {

// A system error in Chinese: "不是目录（系统错误 20）"; the plain message for other categories.
std::string describe(const std::error_code& ec);
// The Chinese description of an error number, with the number.
std::string os_error_text(int err);
std::string describe_errno(int err);

bool is_valid_utf8(std::string_view s);
// Replaces every ill-formed sequence by U+FFFD (one per maximal ill-formed subpart).
std::string utf8_lossy(std::string_view s);

}  // namespace praven::bridge
