#include "BufferCompare.h"

#include <algorithm>
#include <cstring>

namespace {

// Collects runs of differing positions, handed over in increasing order.
class TRangeCollector {
public:
    TRangeCollector(TBufferComparison& Result, size_t MaxRanges) : Result(Result), MaxRanges(MaxRanges) {}

    void Differs(uint64_t Position) {
        ++Result.DifferingBytes;
        if (Open && Position == Current.End + 1) {
            Current.End = Position;
            return;
        }
        Close();
        Current = {Position, Position};
        Open = true;
    }
    void Close() {
        if (!Open)
            return;
        ++Result.RangeCount;
        if (Result.Ranges.size() < MaxRanges)
            Result.Ranges.push_back(Current);
        Open = false;
    }

private:
    TBufferComparison& Result;
    size_t MaxRanges;
    TDiffRange Current;
    bool Open = false;
};

} // namespace

TBufferComparison CompareBuffers(const uint8_t* A, size_t SizeA, const uint8_t* B, size_t SizeB, uint8_t Pad,
                                 size_t MaxRanges) {
    TBufferComparison result;
    result.SizeA = SizeA;
    result.SizeB = SizeB;
    TRangeCollector ranges(result, MaxRanges);
    // Equal stretches are passed over a block at a time with memcmp; only blocks that differ are looked
    // at byte by byte, so two 256 MiB images that agree compare at memory speed.
    constexpr size_t Block = 4096;
    const size_t common = std::min(SizeA, SizeB);
    for (size_t at = 0; at < common; at += Block) {
        const size_t length = std::min(Block, common - at);
        if (std::memcmp(A + at, B + at, length) == 0)
            continue;
        for (size_t i = at; i < at + length; ++i)
            if (A[i] != B[i])
                ranges.Differs(i);
    }
    const uint8_t* longer = SizeA > SizeB ? A : B;
    for (size_t i = common; i < std::max(SizeA, SizeB); ++i)
        if (longer[i] != Pad)
            ranges.Differs(i);
    ranges.Close();
    return result;
}

std::vector<bool> DifferingBlocks(const uint8_t* A, size_t SizeA, const uint8_t* B, size_t SizeB,
                                  size_t BlockSize, uint8_t Pad) {
    std::vector<bool> blocks((SizeA + BlockSize - 1) / BlockSize);
    for (size_t block = 0; block < blocks.size(); ++block) {
        const size_t begin = block * BlockSize;
        const size_t end = std::min(SizeA, begin + BlockSize);
        const size_t common = std::clamp(SizeB, begin, end);
        bool differs = common > begin && std::memcmp(A + begin, B + begin, common - begin) != 0;
        for (size_t i = common; i < end && !differs; ++i)
            differs = A[i] != Pad;
        blocks[block] = differs;
    }
    return blocks;
}
