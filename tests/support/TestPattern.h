#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes that differ from address to address and from seed to seed, so that a shifted, repeated or
// mixed-up block of data shows as a mismatch.
inline std::vector<uint8_t> Pattern(std::size_t length, uint32_t seed) {
    std::vector<uint8_t> bytes(length);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}
