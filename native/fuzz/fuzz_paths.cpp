// libFuzzer target for the path rules: the input is split at 0xFF bytes into a category, a name
// and a file server request target. Each rule is run on them and its promise checked: the
// validators pass nothing they must refuse, containment never answers "inside" for a place
// outside the sandbox root, and the file server's decoding gives valid UTF-8 or the target as it
// came. Nothing is created on disk but the sandbox, once.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/file_server.hpp"
#include "bridge/fs_util.hpp"
#include "bridge/paths.hpp"
#include "bridge/text_util.hpp"

namespace fs = std::filesystem;
using namespace praven::bridge;

namespace {

// A sandbox shop with a folder, a link out of it and a neighbour whose name extends the root's.
const fs::path& sandbox() {
    static const fs::path root = [] {
        std::string tmpl = (fs::temp_directory_path() / "praven-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        const fs::path base = fs::canonical(tmpl);
        fs::create_directories(base / "shop" / "作品库");
        fs::create_directories(base / "shop2");
        fs::create_directory_symlink(base / "shop2", base / "shop" / "作品库" / "out");
        return base / "shop";
    }();
    return root;
}

std::vector<std::string_view> fields(std::string_view in) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= in.size(); ++i)
        if (i == in.size() || static_cast<unsigned char>(in[i]) == 0xFF) {
            out.push_back(in.substr(start, i - start));
            start = i + 1;
        }
    while (out.size() < 3) out.emplace_back();
    return out;
}

bool has_control(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

std::vector<std::string_view> segments(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == '/' || s[i] == '\\') {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto f = fields(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string category(f[0]), name(f[1]), target(f[2]);

    // The control-character rule refuses exactly the texts that hold one.
    if (refuse_control_chars({category, name}).has_value() != (has_control(category) || has_control(name))) std::abort();

    if (!validate_relative(category))
        for (auto seg : segments(category))
            if (seg == "..") std::abort();
    if (!validate_dir_name(name)) {
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) std::abort();
    }
    (void)is_hidden_temporary_name(name);

    // Containment: "inside" only for a place whose resolved form lies below the sandbox root.
    const std::string resolved = resolve_category(category);
    if (segments(resolved).size() != segments(category).size()) std::abort();
    if (!has_control(category) && !has_control(name) && category.find('\0') == std::string::npos) {
        const fs::path candidate = category_folder(sandbox(), category) / fs::path(name);
        if (is_within(candidate, sandbox())) {
            auto judged = judge_path(candidate);
            if (!judged || !path_starts_with(*judged, sandbox())) std::abort();
            for (const auto& part : *judged)
                if (part == "..") std::abort();
        }
    }

    // The file server's decoding: any target gives a path; a decoded one is valid UTF-8.
    const std::string decoded = file_server_path(target);
    std::string stripped(target);
    while (!stripped.empty() && stripped.front() == '/') stripped.erase(0, 1);
    if (!is_valid_utf8(decoded) && decoded != stripped) std::abort();
    (void)file_server_mime(decoded);
    return 0;
}
