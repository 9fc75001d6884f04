#pragma once
// FNV-1a, 64 bits: host parameter ids, letter read markers and cache keys.

#include <cstdint>
#include <string_view>

constexpr uint64_t fnv1a64(std::string_view data)
{
    uint64_t hash = 14695981039346656037ull;
    for (char c : data) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}
