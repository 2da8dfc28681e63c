/*
 * Turns system error numbers into Chinese text, and checks or repairs UTF-8. describe_errno wraps
 * its number in an error_code for describe, which sends system and generic codes to os_error_text
 * and its table. The two UTF-8 functions share one scanner, sequence_at, which judges the sequence
 * at a single offset: the validator stops at the first failure, the lossy copy replaces the bad
 * bytes and goes on.
 */
#include "bridge/text_util.hpp"

#include <cerrno>
#include <utility>

namespace praven::bridge {

namespace {

// The system's descriptions of the error numbers a seller meets (files, folders, disks and the
// network), in Chinese like every other message of the program. Numbers not listed here get a
// general text with their number.
const std::pair<int, const char*> kErrnoTexts[] = {
    {EPERM, "操作不被允许"},
    {ENOENT, "文件或文件夹不存在"},
    {EIO, "读写磁盘时出错"},
    {ENXIO, "设备或地址不存在"},
    {E2BIG, "参数过长"},
    {ENOEXEC, "不是可执行的程序"},
    {EBADF, "文件句柄无效"},
    {EAGAIN, "资源暂时不可用，请稍后重试"},
    {ENOMEM, "内存不足"},
    {EACCES, "没有访问权限"},
    {EFAULT, "地址无效"},
    {EBUSY, "文件或设备正忙"},
    {EEXIST, "文件已存在"},
    {EXDEV, "不能跨磁盘移动"},
    {ENODEV, "设备不存在"},
    {ENOTDIR, "不是目录"},
    {EISDIR, "是一个目录，不是文件"},
    {EINVAL, "参数无效"},
    {ENFILE, "系统打开的文件过多"},
    {EMFILE, "打开的文件过多"},
    {ETXTBSY, "文件正被使用"},
    {EFBIG, "文件过大"},
    {ENOSPC, "磁盘空间不足"},
    {ESPIPE, "不能在此定位"},
    {EROFS, "磁盘是只读的"},
    {EMLINK, "链接过多"},
    {EPIPE, "连接已断开"},
    {ERANGE, "数值超出范围"},
    {ENAMETOOLONG, "文件名过长"},
    {ENOSYS, "系统不支持该功能"},
    {ENOTEMPTY, "文件夹不是空的"},
    {ELOOP, "符号链接层级过多"},
    {EOPNOTSUPP, "不支持该操作"},
    {EADDRINUSE, "端口已被占用"},
    {ENETUNREACH, "网络不可达"},
    {ECONNRESET, "连接被对方重置"},
    {ENOTCONN, "连接尚未建立"},
    {ETIMEDOUT, "连接超时"},
    {ECONNREFUSED, "连接被拒绝"},
    {EHOSTUNREACH, "无法访问目标主机"},
    {EDQUOT, "超出磁盘配额"},
    {ECANCELED, "操作已取消"},
};

}  // namespace

// The table is searched in order. A number without an entry, 0 included, yields the general text,
// so the result is never empty.
std::string os_error_text(int err) {
    for (const auto& [number, text] : kErrnoTexts)
        if (number == err) return std::string(text) + "（系统错误 " + std::to_string(err) + "）";
    return "系统错误 " + std::to_string(err);
}

std::string describe(const std::error_code& ec) {
    // On Linux both categories carry errno values and can share the table. Other categories number
    // their errors in their own way, so looking their values up here would give unrelated texts.
    if (ec.category() == std::system_category() || ec.category() == std::generic_category()) return os_error_text(ec.value());
    return ec.message();
}

std::string describe_errno(int err) { return describe(std::error_code(err, std::system_category())); }

namespace {

// Length of the well-formed sequence at s[i], or 0 with `bad` set to the number of bytes that
// form the maximal ill-formed subpart.
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t& bad) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    // The narrowed range of the second byte shuts out overlong forms (E0 80, F0 80), surrogates
    // (ED A0) and values above U+10FFFF (F4 90). Stray continuation bytes, C0, C1 and F5 upwards
    // reach the last branch.
    if (b >= 0xC2 && b <= 0xDF) need = 1;
    else if (b == 0xE0) { need = 2; lo = 0xA0; }
    else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) need = 2;
    else if (b == 0xED) { need = 2; hi = 0x9F; }
    else if (b == 0xF0) { need = 3; lo = 0x90; }
    else if (b >= 0xF1 && b <= 0xF3) need = 3;
    else if (b == 0xF4) { need = 3; hi = 0x8F; }
    else { bad = 1; return 0; }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) { bad = k; return 0; }
        const auto c = static_cast<unsigned char>(s[i + k]);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        // The offending byte is not counted in `bad`, so the scan resumes on it: E4 41 gives bad =
        // 1, and the "A" survives.
        if (c < l || c > h) { bad = k; return 0; }
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t bad = 0, n = sequence_at(s, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Each turn advances, because `bad` is at least 1 whenever the scanner returns 0.
    for (std::size_t i = 0; i < s.size();) {
        std::size_t bad = 0, n = sequence_at(s, i, bad);
        if (n) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            i += bad;
        }
    }
    return out;
}

}  // namespace praven::bridge
