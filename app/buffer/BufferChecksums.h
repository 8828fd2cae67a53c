#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The checksums people compare a dump with: zlib's CRC-32, SHA-256 (from libgcrypt) and the 16-bit sum
// of the bytes.
struct TBufferChecksums {
    uint32_t Crc32 = 0;
    std::array<uint8_t, 32> Sha256{};
    uint16_t Sum16 = 0;
};

[[nodiscard]] TBufferChecksums ComputeChecksums(const uint8_t* Data, size_t Size);

// The same sums over data that comes in pieces, in order: what a worker thread uses to sum a large
// buffer a piece at a time. Not for use from two threads at once.
class TChecksumAccumulator {
public:
    TChecksumAccumulator();
    ~TChecksumAccumulator();
    TChecksumAccumulator(const TChecksumAccumulator&) = delete;
    TChecksumAccumulator& operator=(const TChecksumAccumulator&) = delete;

    void Add(const uint8_t* Data, size_t Size);
    // The sums of everything added so far.
    [[nodiscard]] TBufferChecksums Sums() const;

private:
    struct TState;
    std::unique_ptr<TState> State;
};

// "crc32 XXXXXXXX", "sha256 <64 hex digits>" and "sum16 XXXX", each ending in a line end; CRC-32 and
// sum in upper case, SHA-256 in lower case as sha256sum prints it.
[[nodiscard]] std::string ChecksumLines(const TBufferChecksums& Checksums);
