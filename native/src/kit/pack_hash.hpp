#pragma once
// The hash of the packaged-file table, shared by the build-time generator and the run-time lookup
// (they must agree bit for bit). FNV-1a with the seed folded into the offset basis.
#include <cstdint>
#include <string_view>

namespace praven::kit {

constexpr std::uint32_t pack_hash(std::string_view key, std::uint32_t seed) {
    std::uint32_t h = 2166136261u ^ (seed * 0x9e3779b9u);
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

}  // namespace praven::kit
