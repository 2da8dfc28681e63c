#pragma once
// The web build packed into the executable (one Brotli stream per file, a perfect-hash table
// generated at build time by tools/pack_web) and the answer to a request for one of its paths.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace praven::kit {

struct PackEntry {
    const char* key;               // path from the web root, "/index.html"
    const unsigned char* data;     // Brotli stream
    std::size_t packed_size;
    std::size_t raw_size;
};

struct PackTable {
    const PackEntry* entries;
    std::size_t count;
    const int* slots;              // entry index or -1; size is a power of two
    std::size_t slot_count;
    std::uint32_t seed;
};

// Exact lookup of one key.
const PackEntry* find_packed(const PackTable& table, std::string_view key);

// The key that answers a request path: the path itself ("/" is "/index.html"), then path + ".html",
// path + "/index.html", and finally "/index.html", so that client-side routes load the start page.
const PackEntry* resolve_packed(const PackTable& table, std::string_view path);

// Decompresses one entry; nullopt when the stream is damaged.
std::optional<std::string> unpack(const PackEntry& entry);

// Content type by the extension of a key (HTML and text carry the UTF-8 charset).
std::string content_type_for(std::string_view key);

struct PackedAnswer {
    int status = 404;
    std::string content_type;
    std::string body;
};

// What the packaged-files scheme answers for a request path.
PackedAnswer answer_packed(const PackTable& table, std::string_view path);

}  // namespace praven::kit
