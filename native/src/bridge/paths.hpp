#pragma once
// Category paths of a shop and the rules that keep file and folder commands inside it.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace praven::bridge {

// Replaces the alias of the first segment (works -> 作品库, ...) and, under 功能图, the kind key of
// the second segment (zhutu-shengcheng -> 超能主图, ...); segments joined with "/".
std::string resolve_category(std::string_view category);

// A leading "~" (any number of them, then any number of "/") becomes the user's home folder.
std::string expand_home(const std::string& path);

// True when `candidate` (judged by its nearest existing ancestor, the rest resolved lexically)
// lies in or at the canonical `root`, compared component by component. False when the root does
// not exist or anything cannot be made canonical.
bool is_within(const std::filesystem::path& candidate, const std::filesystem::path& root);

// "路径不能包含控制字符: {}" (the text with each control byte shown as \xNN) when any of `texts`
// holds a byte below 0x20 or 0x7F: a NUL cuts a path short in the system's calls, and the other
// control bytes make names no file manager shows. nullopt when every text passes.
std::optional<std::string> refuse_control_chars(std::initializer_list<std::string_view> texts);

// Error text, or nullopt when the category passes.
std::optional<std::string> validate_relative(std::string_view category);
std::optional<std::string> validate_dir_name(std::string_view name);

// The category folder: root joined with the resolved category by the platform's join rule.
std::filesystem::path category_folder(const std::filesystem::path& root, std::string_view category);

// Component-wise "inside or equal" test on two canonical paths.
bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& prefix);

// Canonical form of the nearest existing part of `p` followed by the lexically normalised rest.
std::optional<std::filesystem::path> judge_path(const std::filesystem::path& p);

}  // namespace praven::bridge
