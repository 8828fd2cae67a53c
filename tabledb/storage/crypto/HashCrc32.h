#pragma once

// CRC-32 of ISO 3309 / IEEE 802.3, as zlib computes it; writers verify stored blobs with it.

#include <cstdint>
#include <span>

#include <zlib.h>

class THash_CRC32 {
public:
    [[nodiscard]] static std::uint32_t Digest(std::span<const std::uint8_t> data) {
        uLong crc = crc32(0L, Z_NULL, 0);
        const std::uint8_t* p = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            const uInt chunk = left > 0x40000000u ? 0x40000000u : static_cast<uInt>(left);
            crc = crc32(crc, p, chunk);
            p += chunk;
            left -= chunk;
        }
        return static_cast<std::uint32_t>(crc);
    }
};
