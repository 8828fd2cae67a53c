#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A run of differing bytes: Start and End inclusive.
struct TDiffRange {
    uint64_t Start = 0;
    uint64_t End = 0;

    [[nodiscard]] uint64_t Count() const { return End - Start + 1; }
    friend bool operator==(const TDiffRange&, const TDiffRange&) = default;
};

// What comparing two buffers found. Buffers of different length are compared as if the shorter went on
// with the pad byte up to the longer one's length (a dump of a smaller chip against an erased larger
// one), so the ranges cover the longer length; the sizes are kept to report the difference.
struct TBufferComparison {
    std::vector<TDiffRange> Ranges; // at most the limit given, in address order
    uint64_t RangeCount = 0;        // all ranges, also those beyond the limit
    uint64_t DifferingBytes = 0;
    uint64_t SizeA = 0;
    uint64_t SizeB = 0;

    [[nodiscard]] bool Equal() const { return DifferingBytes == 0 && SizeA == SizeB; }
    [[nodiscard]] bool Truncated() const { return RangeCount > Ranges.size(); }
};

// A list with more ranges than this is cut (the counts stay whole): a list of millions helps no one.
inline constexpr size_t DefaultMaxDiffRanges = 100000;

[[nodiscard]] TBufferComparison CompareBuffers(const uint8_t* A, size_t SizeA, const uint8_t* B, size_t SizeB,
                                               uint8_t Pad = 0xFF, size_t MaxRanges = DefaultMaxDiffRanges);

// One flag for each block of BlockSize bytes of A: whether it holds a byte that differs from B (B
// padded as CompareBuffers pads it). What lies beyond A's end has no block.
[[nodiscard]] std::vector<bool> DifferingBlocks(const uint8_t* A, size_t SizeA, const uint8_t* B,
                                                size_t SizeB, size_t BlockSize, uint8_t Pad = 0xFF);
