// Build-time tool: packs every file of a web build folder into a C++ source that the host links.
//
//   pack_web <web-folder> <out.cpp> <symbol>
//
// Each file is compressed as one Brotli stream and written next to the output as a blob that the
// generated source pulls in with `.incbin` (a byte-array literal of several megabytes would make
// the compiler crawl). Keys are the paths from the web root with a leading "/". The generated
// table is a perfect hash: the seed is searched here so that no two keys share a slot, and the
// run-time lookup is one hash and one compare. Every blob is decompressed again before the source
// is written, so a bad stream fails the build instead of the page.
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/pack_hash.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_if_changed(const fs::path& p, const std::string& bytes) {
    std::error_code ec;
    if (fs::exists(p, ec)) {
        if (read_all(p) == bytes) return;
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string compress(const std::string& raw) {
    size_t cap = BrotliEncoderMaxCompressedSize(raw.size());
    if (cap == 0) cap = raw.size() + 1024;
    std::string out(cap, '\0');
    size_t n = cap;
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                               reinterpret_cast<const uint8_t*>(raw.data()), &n,
                               reinterpret_cast<uint8_t*>(out.data())))
        throw std::runtime_error("brotli compression failed");
    out.resize(n);
    return out;
}

bool round_trips(const std::string& packed, const std::string& raw) {
    std::string back(raw.size(), '\0');
    size_t n = back.size();
    auto rc = BrotliDecoderDecompress(packed.size(), reinterpret_cast<const uint8_t*>(packed.data()), &n,
                                      reinterpret_cast<uint8_t*>(back.data()));
    return rc == BROTLI_DECODER_RESULT_SUCCESS && n == raw.size() && back == raw;
}

std::string c_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: pack_web <web-folder> <out.cpp> <symbol>\n";
        return 2;
    }
    try {
        const fs::path root = fs::canonical(argv[1]);
        const fs::path out_cpp = fs::absolute(argv[2]);
        const std::string symbol = argv[3];
        const fs::path blob_dir = out_cpp.parent_path() / (symbol + "_blobs");
        fs::create_directories(blob_dir);

        struct Item {
            std::string key;
            fs::path blob;
            size_t packed = 0, raw = 0;
        };
        std::vector<Item> items;
        uint32_t content = 0;  // changes with any blob, so the source (and its object) follows the blobs
        std::vector<fs::path> files;
        for (auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        if (files.empty()) throw std::runtime_error("no files in " + root.string());

        for (size_t i = 0; i < files.size(); ++i) {
            std::string rel = fs::relative(files[i], root).generic_string();
            std::string raw = read_all(files[i]);
            std::string packed = compress(raw);
            if (!round_trips(packed, raw)) throw std::runtime_error("brotli check failed for " + rel);
            fs::path blob = blob_dir / (std::to_string(i) + ".br");
            write_if_changed(blob, packed);
            items.push_back({"/" + rel, blob, packed.size(), raw.size()});
            content = praven::kit::pack_hash(packed, content);
        }

        // Smallest power-of-two table at least twice the key count, then the first seed without
        // collisions.
        size_t slots = 1;
        while (slots < items.size() * 2) slots <<= 1;
        uint32_t seed = 0;
        std::vector<int> table;
        for (;; ++seed) {
            table.assign(slots, -1);
            bool clash = false;
            for (size_t i = 0; i < items.size() && !clash; ++i) {
                size_t s = praven::kit::pack_hash(items[i].key, seed) & (slots - 1);
                if (table[s] >= 0) clash = true;
                else table[s] = static_cast<int>(i);
            }
            if (!clash) break;
            if (seed > 1000000) {
                slots <<= 1;
                seed = 0;
            }
        }

        std::ostringstream src;
        src << "// Generated by pack_web from " << root.generic_string() << ". Do not edit.\n";
        src << "// content " << content << "\n";
        src << "#include \"kit/packaged_files.hpp\"\n\n";
        src << "asm(\".section .rodata\\n\"\n";
        for (size_t i = 0; i < items.size(); ++i) {
            std::string label = symbol + "_blob_" + std::to_string(i);
            std::string incbin = ".incbin \"" + items[i].blob.string() + "\"\n";
            src << "    " << c_string(".balign 16\n" + label + ":\n") << "\n";
            src << "    " << c_string(incbin) << "\n";
        }
        src << "    \".previous\\n\");\n\n";
        src << "extern \"C\" {\n";
        for (size_t i = 0; i < items.size(); ++i)
            src << "extern const unsigned char " << symbol << "_blob_" << i << "[];\n";
        src << "}\n\n";
        src << "namespace {\n";
        src << "const praven::kit::PackEntry " << symbol << "_entries[] = {\n";
        for (size_t i = 0; i < items.size(); ++i)
            src << "    {" << c_string(items[i].key) << ", " << symbol << "_blob_" << i << ", " << items[i].packed << "u, "
                << items[i].raw << "u},\n";
        src << "};\n";
        src << "const int " << symbol << "_slots[] = {";
        for (size_t s = 0; s < table.size(); ++s) src << (s % 16 == 0 ? "\n    " : " ") << table[s] << ",";
        src << "\n};\n";
        src << "}  // namespace\n\n";
        src << "extern const praven::kit::PackTable " << symbol << " = {" << symbol << "_entries, " << items.size()
            << "u, " << symbol << "_slots, " << table.size() << "u, " << seed << "u};\n";
        write_if_changed(out_cpp, src.str());
        std::cerr << "pack_web: " << items.size() << " files from " << root.string() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "pack_web: " << e.what() << "\n";
        return 1;
    }
}
