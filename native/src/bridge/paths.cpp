/*
 * Maps category names to folders under a root, expands a leading "~", and decides whether a path
 * lies inside a root. Category segments are translated through two fixed tables, the second
 * applying only below one first segment. Containment brings both sides to canonical form, the
 * candidate by a walk that copes with parts not yet created, and then compares them component by
 * component. The validators return the refusal message, or nullopt when the text passes;
 * category_folder does not call them, so they have to run before it.
 */
#include "bridge/paths.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "os/folders.hpp"

namespace praven::bridge {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kAliases{{
    {"works", "作品库"},
    {"materials", "素材库"},
    {"gallery", "功能图"},
    {"userData", "用户数据"},
    {"videos", "视频"},
    {"drafts", "草稿"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kKinds{{
    {"quanneng-huitu", "全能绘图"},
    {"huitu-yingqing", "绘图引擎"},
    {"zhineng-huanzhuang", "模特与展示"},
    {"zhutu-shengcheng", "超能主图"},
    {"zhutu-haibao", "主图海报"},
    {"rongru-beijing", "智能融图"},
    {"shengcheng-mote", "模特系统"},
    {"xiangqingye-chaoneng", "超能详情"},
    {"xiangqingye-linggan", "详情页-灵感"},
    {"xiangqingye-fuke", "详情页-复刻"},
    {"xiangqingye-tihuan", "详情页-替换"},
    {"maijiaxiu-shengcheng", "买家秀"},
    {"zhineng-tuotu", "智能拓图"},
    {"jubu-xiufu", "局部修复"},
    {"baidi-tu", "白底图生成"},
    {"tusheng-shipin", "商品视频"},
    {"mass-banchengpin", "MASS-半成品"},
}};

// An unknown key comes back unchanged, so names already translated pass through. The result may
// view the key's own storage, which must outlive it.
template <class Table>
std::string_view lookup(const Table& table, std::string_view key) {
    for (const auto& [k, v] : table)
        if (k == key) return v;
    return key;
}

// Empty pieces are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty piece.
// The pieces are views into `s`.
std::vector<std::string_view> split_any(std::string_view s, std::string_view seps) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || seps.find(s[i]) != std::string_view::npos) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

// "gallery\baidi-tu\x" becomes "功能图/白底图生成/x", while "works/baidi-tu" only has its first segment
// translated. The test on `out` sees the translated first segment, so "gallery" and "功能图" behave
// alike.
std::string resolve_category(std::string_view category) {
    std::string unified(category);
    for (char& c : unified)
        if (c == '\\') c = '/';
    auto segments = split_any(unified, "/");
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        std::string_view seg = segments[i];
        if (i == 0) seg = lookup(kAliases, seg);
        else if (i == 1 && out == "功能图") seg = lookup(kKinds, seg);
        if (i > 0) out += '/';
        out += seg;
    }
    return out;
}

std::string expand_home(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    auto home = os::home_dir();
    if (!home) return path;
    std::size_t i = path.find_first_not_of('~');
    // The slashes are dropped because joining an absolute right-hand side would discard the home
    // folder: "~/a" must append "a", not "/a". When nothing follows, the home folder itself is the
    // answer.
    if (i != std::string::npos) i = path.find_first_not_of('/', i);
    if (i == std::string::npos) return home->string();
    return (*home / path.substr(i)).string();
}

// Whole components are compared, so "/a/bc" does not start with "/a/b". The comparison is purely
// lexical; is_within passes it resolved paths.
bool path_starts_with(const fs::path& path, const fs::path& prefix) {
    auto p = path.begin();
    for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
        if (q->empty()) continue;  // a trailing separator of the prefix
        if (p == path.end() || *p != *q) return false;
    }
    return true;
}

// If /data links to /mnt/d and "new" does not exist in it, "/data/new/x.png" splits into /data and
// "new/x.png" and yields /mnt/d/new/x.png. A dangling link ends the walk but fails in canonical,
// giving nullopt.
std::optional<fs::path> judge_path(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) return std::nullopt;
    // Walk up lexically to the nearest entry that exists (a link counts as existing, so a
    // dangling link cannot be judged by the folder that holds it).
    fs::path existing = abs;
    fs::path rest;
    while (true) {
        if (fs::symlink_status(existing, ec).type() != fs::file_type::not_found && !ec) break;
        // At the root parent_path returns the same path, so the walk would not end.
        if (!existing.has_relative_path()) return std::nullopt;
        fs::path name = existing.filename();
        existing = existing.parent_path();
        // The walk goes from the innermost name outwards, so each name is put in front. A trailing
        // slash gives an empty name, which is skipped.
        if (!name.empty()) rest = rest.empty() ? name : name / rest;
    }
    fs::path canon = fs::canonical(existing, ec);
    if (ec) return std::nullopt;
    // The rest does not exist: ".." in it can only have been created by the command itself, so
    // resolving it lexically is what the system will do once the folders exist.
    return rest.empty() ? canon : (canon / rest).lexically_normal();
}

// The root must exist, otherwise the answer is false; the root itself counts as inside.
bool is_within(const fs::path& candidate, const fs::path& root) {
    std::error_code ec;
    fs::path canon_root = fs::canonical(root, ec);
    if (ec) return false;
    auto judged = judge_path(candidate);
    if (!judged) return false;
    return path_starts_with(*judged, canon_root);
}

std::optional<std::string> refuse_control_chars(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
        // Taken as unsigned char because UTF-8 bytes from 0x80 up are negative in a signed char
        // and would fall below 0x20.
        auto is_control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
        if (std::none_of(text.begin(), text.end(), [&](char c) { return is_control(static_cast<unsigned char>(c)); }))
            continue;
        std::string shown;
        for (char c : text) {
            if (!is_control(static_cast<unsigned char>(c))) {
                shown += c;
                continue;
            }
            // Four characters and the terminator: a tab is shown as \x09.
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(c));
            shown += esc;
        }
        return "路径不能包含控制字符: " + shown;
    }
    return std::nullopt;
}

std::optional<std::string> validate_relative(std::string_view category) {
    if (category.empty()) return std::string("路径不能为空");
    // Only a whole ".." segment is refused, split at either separator: "a..b" passes, "a\..\b"
    // does not.
    for (auto seg : split_any(category, "/\\"))
        if (seg == "..") return "非法路径片段: " + std::string(category);
    return std::nullopt;
}

std::optional<std::string> validate_dir_name(std::string_view name) {
    if (name.empty()) return std::string("目录名不能为空");
    if (name == "." || name == "..") return std::string("非法目录名");
    // The name must stay a single segment; the backslash counts too, since resolve_category turns
    // it into "/".
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "目录名不能包含路径分隔符: " + std::string(name);
    if (name.find(':') != std::string_view::npos) return "目录名不能包含冒号: " + std::string(name);
    return std::nullopt;
}

fs::path category_folder(const fs::path& root, std::string_view category) {
    return root / fs::path(resolve_category(category));
}

}  // namespace praven::bridge
