/*
 * Answers request paths from a read-only table of Brotli-compressed entries. A path is resolved to
 * an entry through a chain of exact hash lookups, the entry is decompressed into a fresh string,
 * and the content type is taken from the entry's key. Nothing is cached, so each answer
 * decompresses anew.
 */
#include "kit/packaged_files.hpp"

#include <brotli/decode.h>

#include <cctype>

#include "kit/pack_hash.hpp"

namespace praven::kit {

const PackEntry* find_packed(const PackTable& table, std::string_view key) {
    if (table.slot_count == 0) return nullptr;
    // The mask stands in for a modulo and works only because `slot_count` is a power of two; with
    // 8 slots it keeps the low three bits.
    int i = table.slots[pack_hash(key, table.seed) & (table.slot_count - 1)];
    if (i < 0) return nullptr;
    const PackEntry& e = table.entries[i];
    // Keys outside the table also hash to some slot, possibly an occupied one, so the full key
    // must be compared.
    return key == e.key ? &e : nullptr;
}

const PackEntry* resolve_packed(const PackTable& table, std::string_view path) {
    std::string p(path.empty() || path == "/" ? "/index.html" : path);
    if (p.front() != '/') p.insert(p.begin(), '/');
    if (auto* e = find_packed(table, p)) return e;
    if (auto* e = find_packed(table, p + ".html")) return e;
    // Dropping a final slash avoids a double one: "/docs/" and "/docs" both try
    // "/docs/index.html".
    std::string dir = p.back() == '/' ? p.substr(0, p.size() - 1) : p;
    if (auto* e = find_packed(table, dir + "/index.html")) return e;
    return find_packed(table, "/index.html");
}

std::optional<std::string> unpack(const PackEntry& entry) {
    std::string out(entry.raw_size, '\0');
    // `n` goes in as the buffer's capacity and comes back as the bytes written. A stream that
    // yields fewer than `raw_size` is rejected, as is one that needs more room.
    size_t n = out.size();
    auto rc = BrotliDecoderDecompress(entry.packed_size, entry.data, &n, reinterpret_cast<uint8_t*>(out.data()));
    if (rc != BROTLI_DECODER_RESULT_SUCCESS || n != entry.raw_size) return std::nullopt;
    return out;
}

std::string content_type_for(std::string_view key) {
    auto dot = key.rfind('.');
    auto slash = key.rfind('/');
    std::string ext;
    // A dot counts only after the last slash: "/v1.2/readme" has no extension.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        for (char c : key.substr(dot + 1)) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "html" || ext == "htm") return "text/html; charset=utf-8";
    if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
    if (ext == "css") return "text/css; charset=utf-8";
    if (ext == "json" || ext == "map") return "application/json; charset=utf-8";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "webp") return "image/webp";
    if (ext == "ico") return "image/x-icon";
    if (ext == "woff2") return "font/woff2";
    if (ext == "woff") return "font/woff";
    if (ext == "ttf") return "font/ttf";
    if (ext == "wasm") return "application/wasm";
    if (ext == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

PackedAnswer answer_packed(const PackTable& table, std::string_view path) {
    const PackEntry* e = resolve_packed(table, path);
    // Reached only when the table lacks "/index.html" as well, since resolving falls back to it.
    if (!e) return {404, "text/plain; charset=utf-8", ""};
    auto bytes = unpack(*e);
    if (!bytes) return {500, "text/plain; charset=utf-8", ""};
    // The type follows the key found, not the path asked for: "/settings" answered by
    // "/index.html" is sent as HTML.
    return {200, content_type_for(e->key), std::move(*bytes)};
}

}  // namespace praven::kit
