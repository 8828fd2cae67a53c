/*
 * Fixed-width integer reads and writes on raw byte pointers, in little- and big-endian order, plus
 * 32-bit rotations. Each function builds or splits the value with shifts, so the result does not
 * depend on the host's byte order or on alignment. The caller must provide enough bytes: 2, 4 or
 * 8.
 */
#pragma once

// Little- and big-endian integer access on byte buffers; every structure of a database file is
// little-endian, the hash and Blowfish words are big-endian.

#include <cstdint>
#include <cstring>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

// Each byte is widened to uint32 before shifting. Otherwise p[3] << 24 would be computed as int.
[[nodiscard]] inline std::uint32_t GetLE32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
[[nodiscard]] inline std::int32_t GetLEInt32(const std::uint8_t* p) {
    // Reinterprets the unsigned value, so the bytes FF FF FF FF read as -1.
    return static_cast<std::int32_t>(GetLE32(p));
}
[[nodiscard]] inline std::uint16_t GetLE16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
[[nodiscard]] inline std::uint64_t GetLE64(const std::uint8_t* p) {
    // The low word is read first, then the high word from p + 4, matching the little-endian
    // layout.
    return std::uint64_t{GetLE32(p)} | std::uint64_t{GetLE32(p + 4)} << 32;
}
inline void PutLE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void PutLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLE64(std::uint8_t* p, std::uint64_t v) {
    PutLE32(p, static_cast<std::uint32_t>(v));
    PutLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
[[nodiscard]] inline std::uint32_t GetBE32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}
inline void PutBE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
[[nodiscard]] constexpr std::uint32_t RotL32(std::uint32_t v, unsigned n) {
    // The count is reduced modulo 32, and 0 returns v directly, because shifting a 32-bit value by
    // 32 is undefined. For example, RotL32(0x80000001, 1) is 0x00000003.
    n &= 31;
    return n == 0 ? v : (v << n) | (v >> (32 - n));
}
[[nodiscard]] constexpr std::uint32_t RotR32(std::uint32_t v, unsigned n) {
    n &= 31;
    return n == 0 ? v : (v >> n) | (v << (32 - n));
}
