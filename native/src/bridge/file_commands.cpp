/*
 * Carries out the file and folder commands on a tree below a root the caller names. Root, category
 * and name are joined into one path, and is_within is asked about it before an existing target is
 * read or changed. Saving runs in two steps: open_save prepares the folders and a temporary beside
 * the target, then commit_save puts it in place, and save_file is the two with the write between
 * them. Failures come back as texts in Result or Status, and no state is kept between calls apart
 * from the OpenedSave the caller holds.
 */
#include "bridge/file_commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "bridge/fs_util.hpp"
#include "bridge/paths.hpp"
#include "bridge/text_util.hpp"

namespace praven::bridge {
namespace fs = std::filesystem;

namespace {

// The three stages of one join. The root stays for the containment check, and the folder lets
// rename_directory build a sibling of the source.
struct Target {
    fs::path root;    // expanded
    fs::path folder;  // root joined with the resolved category
    fs::path path;    // folder joined with the name
};

// Only builds the paths and judges nothing, so a caller has to ask is_within itself.
Target target_of(const std::string& root_path, const std::string& category, const std::string& name) {
    Target t;
    t.root = fs::path(expand_home(root_path));
    t.folder = category_folder(t.root, category);
    // An absolute name replaces the folder in this join: "/shop/a" joined with "/etc/x" gives
    // "/etc/x". Names with ".." also stay as they are, which is why containment is judged on the
    // joined path.
    t.path = t.folder / fs::path(name);
    return t;
}

Error outside_file(const fs::path& p) { return fail("非法文件路径: " + p.string()); }
Error outside_dir(const fs::path& p) { return fail("非法目录路径: " + p.string()); }

}  // namespace

Result<std::vector<FileEntry>> list_files(const std::string& root_path, const std::string& category) {
    fs::path root(expand_home(root_path));
    fs::path folder = category_folder(root, category);
    struct stat st {};
    // A folder that cannot be examined lists as empty, not as an error, and this is settled before
    // containment is asked.
    if (::stat(folder.c_str(), &st) != 0) return std::vector<FileEntry>{};
    if (!is_within(folder, root)) return outside_dir(folder);
    auto listing = list_dir(folder);
    if (!listing) return fail("读取目录失败: " + listing.error());
    std::vector<FileEntry> out;
    out.reserve(listing->size());
    for (auto& e : *listing) {
        // A save's temporary is never shown; one that a killed host left is removed here.
        if (!e.is_dir && is_hidden_temporary_name(e.name)) {
            remove_if_left_over(folder / e.name);
            continue;
        }
        // The entry carries the converted name, while the removal above needs the raw name the
        // disk knows.
        out.push_back(FileEntry{utf8_lossy(e.name), e.size, e.is_dir});
    }
    // Names compare byte by byte, so "10.png" comes before "2.png" and "B" before "a". Entries
    // whose converted names are equal keep the order of the listing.
    std::stable_sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
    return out;
}

Result<std::vector<std::uint8_t>> read_file(const std::string& root_path, const std::string& category,
                                            const std::string& file_name) {
    Target t = target_of(root_path, category, file_name);
    // A path that does not exist cannot be read anywhere, so the system's own answer is given.
    if (lexists(t.path) && !is_within(t.path, t.root)) return outside_file(t.path);
    auto data = read_whole_file(t.path);
    if (!data) return fail("读取文件失败: " + data.error());
    return std::vector<std::uint8_t>(data->begin(), data->end());
}

Status delete_file(const std::string& root_path, const std::string& category, const std::string& file_name) {
    Target t = target_of(root_path, category, file_name);
    // A file already gone counts as deleted, so repeating the call succeeds.
    if (!lexists(t.path)) return ok();
    if (!is_within(t.path, t.root)) return outside_file(t.path);
    // unlink, unlike remove, refuses a folder, even an empty one.
    if (::unlink(t.path.c_str()) != 0) return fail("删除文件失败: " + describe_errno(errno));
    return ok();
}

// Answers only yes or no: a path outside the root or one that cannot be examined reads as absent.
// A folder of that name counts as existing.
bool file_exists(const std::string& root_path, const std::string& category, const std::string& file_name) {
    Target t = target_of(root_path, category, file_name);
    std::error_code ec;
    if (!fs::exists(t.path, ec)) return false;
    return is_within(t.path, t.root);
}

Result<std::string> resolve_file_path(const std::string& root_path, const std::string& category,
                                      const std::string& file_name) {
    Target t = target_of(root_path, category, file_name);
    std::error_code ec;
    // A folder gets the same "does not exist" text as a missing file, because only a regular file,
    // possibly reached through a link, passes.
    if (!fs::is_regular_file(t.path, ec)) return fail("文件不存在: " + t.path.string());
    if (!is_within(t.path, t.root)) return outside_file(t.path);
    // The joined path is returned as built, with its links and ".." unresolved.
    return t.path.string();
}

Result<OpenedSave> open_save(const std::string& root_path, const std::string& category,
                             const std::string& file_name) {
    // The record's fields come past the dispatcher's path arguments: checked here, before any folder is made.
    if (auto why = refuse_control_chars({root_path, category, file_name})) return fail(*why);
    Target t = target_of(root_path, category, file_name);
    std::error_code ec;
    // The root may not exist yet (a first save into a new folder); containment needs it.
    if (!t.root.empty() && !fs::exists(t.root, ec)) {
        fs::create_directories(t.root, ec);
        if (ec) return fail("创建目录失败: " + describe(ec));
    }
    // Asked before the parent folders are made, so a refused name leaves no folders behind beyond
    // the root itself.
    if (!is_within(t.path, t.root)) return outside_file(t.path);
    // The parent can lie deeper than the category folder: the name "x/y.png" needs "x" made as
    // well.
    fs::path parent = t.path.parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) return fail("创建目录失败: " + describe(ec));
    }
    auto tmp = HiddenTemporary::open_beside(t.path);
    if (!tmp) return fail("写入文件失败: " + tmp.error());
    return OpenedSave{std::move(*tmp)};
}

// Without an expected size the temporary is committed as it stands. A failed size check discards
// it at once, since the save belongs to the caller and may live on.
Result<std::string> commit_save(OpenedSave& save, std::optional<std::uint64_t> expected_size) {
    if (expected_size) {
        struct stat st {};
        if (::fstat(save.file.fd(), &st) != 0) {
            // Kept before discard, whose own system calls could overwrite errno.
            int err = errno;
            save.file.discard();
            return fail("写入文件失败: " + describe_errno(err));
        }
        // With 1000 bytes expected and 600 in the temporary, the save is refused and the existing
        // target stays untouched.
        if (static_cast<std::uint64_t>(st.st_size) != *expected_size) {
            save.file.discard();
            return fail("写入文件失败: 写入了 " + std::to_string(st.st_size) + " 字节，应为 " +
                        std::to_string(*expected_size) + " 字节");
        }
    }
    // Copied before the commit, so the answer does not depend on what the temporary still holds
    // afterwards.
    std::string target = save.file.target().string();
    auto done = save.file.commit();
    if (!done) return fail("写入文件失败: " + done.error());
    return target;
}

Result<std::string> save_file(const SaveFileRequest& req) {
    auto save = open_save(req.root_path, req.category, req.file_name);
    if (!save) return fail(save.error());
    auto written = write_all_to(save->file.fd(), req.data.data(), req.data.size());
    if (!written) return fail("写入文件失败: " + written.error());  // the temporary goes with `save`
    // No size is passed, because write_all_to has already reported a write that failed.
    return commit_save(*save);
}

Result<std::string> create_directory(const std::string& root_path, const std::string& category,
                                     const std::string& dir_name) {
    if (auto why = validate_dir_name(dir_name)) return fail(*why);
    if (auto why = validate_relative(category)) return fail(*why);
    Target t = target_of(root_path, category, dir_name);
    if (!is_within(t.path, t.root)) return outside_dir(t.path);
    // Has to be asked first, since create_directories reports no error for a folder that is
    // already there.
    if (lexists(t.path)) return fail("目录已存在: " + dir_name);
    std::error_code ec;
    fs::create_directories(t.path, ec);
    if (ec) return fail("创建目录失败: " + describe(ec));
    return t.path.string();
}

namespace {

// Adds each folder before its contents: "a" holding "b" gives "a", then "a/b". One unreadable
// folder fails the whole walk.
Status walk_subdirs(const fs::path& dir, const std::string& prefix, std::vector<std::string>& out) {
    auto listing = list_dir(dir, /*with_status=*/false);
    if (!listing) return fail("读取目录失败: " + listing.error());
    for (auto& e : *listing) {
        if (!e.is_dir) continue;  // links to folders are not folders here and are never followed
        std::string rel = prefix.empty() ? utf8_lossy(e.name) : prefix + "/" + utf8_lossy(e.name);
        out.push_back(rel);
        // Descends by the raw name, while the reported path is built from converted ones.
        if (auto s = walk_subdirs(dir / e.name, rel, out); !s) return s;
    }
    return ok();
}

}  // namespace

Result<std::vector<std::string>> list_subdirs(const std::string& root_path, const std::string& category) {
    if (auto why = validate_relative(category)) return fail(*why);
    fs::path root(expand_home(root_path));
    fs::path folder = category_folder(root, category);
    std::error_code ec;
    if (!fs::exists(folder, ec)) return std::vector<std::string>{};
    fs::path canon = fs::canonical(folder, ec);
    if (ec) return fail("解析目录失败: " + describe(ec));
    // Containment is judged on the resolved folder, the same one the walk starts from; the refusal
    // names the unresolved path.
    if (!is_within(canon, root)) return outside_dir(folder);
    std::vector<std::string> out;
    if (auto s = walk_subdirs(canon, "", out); !s) return fail(s.error());
    // A folder still precedes its own contents, but others can fall between: "a", "a-b", "a/c", as
    // "-" sorts before "/".
    std::sort(out.begin(), out.end());
    return out;
}

Result<std::string> rename_directory(const std::string& root_path, const std::string& category,
                                     const std::string& old_dir_name, const std::string& new_dir_name) {
    if (auto why = validate_dir_name(old_dir_name)) return fail(*why);
    if (auto why = validate_dir_name(new_dir_name)) return fail(*why);
    if (auto why = validate_relative(category)) return fail(*why);
    Target src = target_of(root_path, category, old_dir_name);
    fs::path dst = src.folder / fs::path(new_dir_name);
    if (!is_within(src.path, src.root)) return fail("非法源目录路径: " + src.path.string());
    if (!is_within(dst, src.root)) return fail("非法目标目录路径: " + dst.string());
    if (!lexists(src.path)) return fail("源目录不存在: " + old_dir_name);
    // The system's rename would silently replace an empty folder at the destination. Renaming a
    // folder to its own name is refused here too.
    if (lexists(dst)) return fail("目标已存在: " + new_dir_name);
    if (::rename(src.path.c_str(), dst.c_str()) != 0) return fail("重命名失败: " + describe_errno(errno));
    return dst.string();
}

Status delete_directory_recursive(const std::string& root_path, const std::string& category) {
    if (auto why = validate_relative(category)) return fail(*why);
    fs::path root(expand_home(root_path));
    fs::path folder = category_folder(root, category);
    if (!is_within(folder, root)) return outside_dir(folder);
    std::error_code ec;
    // Never the shop itself (category "." or one that leads back to the root).
    if (auto judged = judge_path(folder)) {
        fs::path canon_root = fs::canonical(root, ec);
        if (!ec && *judged == canon_root) return outside_dir(folder);
    }
    // Unlike delete_file, a missing target is an error here.
    if (!lexists(folder)) return fail("目录不存在");
    // Links inside the tree are removed themselves and not followed. On an error, what was already
    // removed stays removed.
    fs::remove_all(folder, ec);
    if (ec) return fail("删除目录失败: " + describe(ec));
    return ok();
}

}  // namespace praven::bridge
