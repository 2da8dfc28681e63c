/*
 * Reads and writes whole files, lists folders and replaces files by way of hidden temporaries, on
 * POSIX descriptors whose errno becomes the failure text. A replacement opens a temporary beside
 * its target, fills it through the descriptor and commits it by rename; dropping the object
 * earlier unlinks it. Open temporaries are recorded in a process-wide set under a mutex. The sweep
 * lists folders recursively and consults that set, so it leaves alone the ones still being
 * written.
 */
#include "bridge/fs_util.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

#include "bridge/text_util.hpp"

namespace praven::bridge {
namespace fs = std::filesystem;

namespace {

// Closes the descriptor on every early return. release() gives up ownership, so that a caller can
// close it and look at the result without a second close here.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// write may take fewer bytes than asked, so the loop advances and retries: of 10 bytes with 4
// taken, p moves by 4 and 6 remain. An interrupted call is repeated; `err` is set only when false
// is returned.
bool write_all(int fd, const void* data, std::size_t size, int& err) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The temporaries this process has open: only those are not left over from a killed host.
std::mutex g_live_lock;
std::set<std::string> g_live;

void set_live(const fs::path& p, bool live) {
    std::lock_guard lock(g_live_lock);
    if (live) g_live.insert(p.string());
    else g_live.erase(p.string());
}

bool is_live(const fs::path& p) {
    std::lock_guard lock(g_live_lock);
    return g_live.count(p.string()) > 0;
}

// Lower case only, as "%016llx" prints it. An empty run would pass, so callers cut exactly
// kTempHex characters.
bool hex_run(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

constexpr std::string_view kTempPrefix = ".praven-", kTempSuffix = ".tmp";
constexpr std::size_t kTempHex = 16;

}  // namespace

bool is_hidden_temporary_name(std::string_view name) {
    // The length test also keeps the subtraction for hex_at from wrapping: 22 characters or more
    // give at least 2.
    if (name.size() < kTempHex + 6 || name.front() != '.' || !name.ends_with(kTempSuffix)) return false;
    // ".praven-<16 hex>.tmp", and ".<target name>.<16 hex>.tmp" that earlier hosts wrote.
    if (name.size() == kTempPrefix.size() + kTempHex + kTempSuffix.size() && name.starts_with(kTempPrefix) &&
        hex_run(name.substr(kTempPrefix.size(), kTempHex)))
        return true;
    // For ".a.<16 hex>.tmp", 23 characters, hex_at is 23 - 4 - 16 = 3 and the dot before it is at
    // 2. Requiring 3 leaves room for a target name of at least one character.
    const std::size_t hex_at = name.size() - kTempSuffix.size() - kTempHex;
    return hex_at >= 3 && name[hex_at - 1] == '.' && hex_run(name.substr(hex_at, kTempHex));
}

bool remove_if_left_over(const fs::path& p) {
    if (!is_hidden_temporary_name(p.filename().string()) || is_live(p)) return false;
    return ::unlink(p.c_str()) == 0;
}

void sweep_left_over_temporaries(const fs::path& dir) {
    // The listing is complete and its handle closed before anything is removed or entered, so deep
    // trees do not pile up open folders. A folder that cannot be listed is skipped.
    auto listing = list_dir(dir, /*with_status=*/false);
    if (!listing) return;
    for (const auto& e : *listing) {
        if (e.is_dir) sweep_left_over_temporaries(dir / e.name);  // links are not followed
        else if (e.is_regular) remove_if_left_over(dir / e.name);
    }
}

Result<std::string> read_whole_file(const fs::path& p) {
    Fd f(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return fail(describe_errno(errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return fail(describe_errno(errno));
    // Opening a folder read-only succeeds, so it is turned down here.
    if (S_ISDIR(st.st_mode)) return fail(describe_errno(EISDIR));
    std::string out;
    // The size is only a hint for the allocation; the loop reads until 0 bytes come back, so a
    // file that grows or reports no size is still read to its end.
    if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    while (true) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(describe_errno(errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

Status write_whole_file(const fs::path& p, const void* data, std::size_t size) {
    // O_TRUNC empties the file before the first write, so a later failure leaves it short;
    // replace_file_atomically keeps the old content instead.
    Fd f(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (f.fd < 0) return fail(describe_errno(errno));
    int err = 0;
    if (!write_all(f.fd, data, size, err)) return fail(describe_errno(err));
    // close can report a write error that write did not, so its result counts. release() comes
    // first to keep the destructor from closing the number again.
    if (::close(f.release()) != 0) return fail(describe_errno(errno));
    return ok();
}

Status write_all_to(int fd, const void* data, std::size_t size) {
    int err = 0;
    if (!write_all(fd, data, size, err)) return fail(describe_errno(err));
    return ok();
}

Result<HiddenTemporary> HiddenTemporary::open_beside(const fs::path& target) {
    fs::path dir = target.parent_path();
    // A bare name such as "a.txt" has no parent, and its temporary goes to the current folder.
    // Staying in the target's folder matters because rename cannot cross file systems.
    if (dir.empty()) dir = ".";
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    HiddenTemporary t;
    t.target_ = target;
    for (int attempt = 0; attempt < 16 && t.fd_ < 0; ++attempt) {
        // Fixed length, whatever the target's name: a name of 255 bytes must still get one.
        char name[kTempPrefix.size() + kTempHex + kTempSuffix.size() + 1];
        std::snprintf(name, sizeof name, ".praven-%016llx.tmp", static_cast<unsigned long long>(rng()));
        t.path_ = dir / name;
        // O_EXCL makes the open fail when the name is taken, so an existing file is never reused.
        // Only that failure draws another name, 16 tries at most.
        t.fd_ = ::open(t.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (t.fd_ < 0 && errno != EEXIST) return fail(describe_errno(errno));
    }
    if (t.fd_ < 0) return fail(describe_errno(EEXIST));
    // Set only once the file is ours: after a name collision path_ names somebody else's file, and
    // the destructor unlinks only when live_ is set.
    t.live_ = true;
    set_live(t.path_, true);
    return t;
}

HiddenTemporary::HiddenTemporary(HiddenTemporary&& o) noexcept
    : target_(std::move(o.target_)), path_(std::move(o.path_)), fd_(o.fd_), live_(o.live_) {
    // The source must let go of both, or its destructor would close the descriptor and unlink the
    // file now owned here. The set is keyed by path and needs no change.
    o.fd_ = -1;
    o.live_ = false;
}

HiddenTemporary& HiddenTemporary::operator=(HiddenTemporary&& o) noexcept {
    if (this != &o) {
        // The temporary held so far is removed first, since its path and descriptor are about to
        // be overwritten.
        discard();
        target_ = std::move(o.target_);
        path_ = std::move(o.path_);
        fd_ = o.fd_;
        live_ = o.live_;
        o.fd_ = -1;
        o.live_ = false;
    }
    return *this;
}

// Closing comes before the rename, so that an error reported by close is found while the target
// still has its old content. Without a live temporary, as on a second commit, the answer is EBADF.
Status HiddenTemporary::commit() {
    if (!live_) return fail(describe_errno(EBADF));
    int err = 0;
    bool good = true;
    if (::close(fd_) != 0) {
        err = errno;
        good = false;
    }
    // Cleared even when close failed, so that discard() does not close the number again.
    fd_ = -1;
    if (good && ::rename(path_.c_str(), target_.c_str()) != 0) {
        err = errno;
        good = false;
    }
    if (!good) {
        discard();
        return fail(describe_errno(err));
    }
    // After the rename nothing of ours is left at path_, so the destructor must not unlink there.
    live_ = false;
    set_live(path_, false);
    return ok();
}

void HiddenTemporary::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (live_) {
        ::unlink(path_.c_str());
        set_live(path_, false);
    }
    live_ = false;
}

Status replace_file_atomically(const fs::path& p, const void* data, std::size_t size) {
    auto tmp = HiddenTemporary::open_beside(p);
    if (!tmp) return fail(tmp.error());
    if (auto w = write_all_to(tmp->fd(), data, size); !w) return w;  // the temporary goes with `tmp`
    return tmp->commit();
}

Result<std::vector<DirEntry>> list_dir(const fs::path& dir, bool with_status) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return fail(describe_errno(errno));
    std::vector<DirEntry> out;
    const int dfd = ::dirfd(d);
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared beforehand.
    errno = 0;
    while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        DirEntry entry;
        entry.name = e->d_name;
        unsigned char type = e->d_type;
        // Some file systems do not give the type in the listing and report DT_UNKNOWN; those
        // entries need a status call even when the caller wanted none.
        if (with_status || type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            entry.is_dir = S_ISDIR(st.st_mode);
            entry.is_link = S_ISLNK(st.st_mode);
            entry.is_regular = S_ISREG(st.st_mode);
            entry.size = (entry.is_regular && st.st_size > 0) ? static_cast<std::uint64_t>(st.st_size) : 0;
        } else {
            entry.is_dir = type == DT_DIR;
            entry.is_link = type == DT_LNK;
            entry.is_regular = type == DT_REG;
        }
        out.push_back(std::move(entry));
        errno = 0;
    }
    // Saved before closedir, which may change errno.
    const int err = errno;
    ::closedir(d);
    if (err != 0) return fail(describe_errno(err));
    return out;
}

bool lexists(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace praven::bridge
