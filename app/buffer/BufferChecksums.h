#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The checksums people compare a dump with: zlib's CRC-32, SHA-256 (from libgcrypt) and the 16-bit sum
// of the bytes.
struct TBufferChecksums {
    uint32_t Crc32 = 0;
    std::array<uint8_t, 32> Sha256{};
    uint16_t Sum16 = 0;
};

[[nodiscard]] TBufferChecksums ComputeChecksums(const uint8_t* Data, size_t Size);

// "crc32 XXXXXXXX", "sha256 <64 hex digits>" and "sum16 XXXX", each ending in a line end; CRC-32 and
// sum in upper case, SHA-256 in lower case as sha256sum prints it.
[[nodiscard]] std::string ChecksumLines(const TBufferChecksums& Checksums);
