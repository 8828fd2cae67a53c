#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What is known about each 4 KiB block of the buffer: its CRC-32 and whether it is blank (all 0xFF),
// kept up to date as the buffer changes, so the status bar's CRC-32 and the chip map never scan the
// whole buffer again after a small edit. The owner reports changes (MarkDirty, Resize); TakeDirty copies
// the blocks that need computing, Compute runs on any thread over that copy, and Apply stores the
// results of blocks not changed again meanwhile. Not thread-safe itself: only Compute may run elsewhere.
class TBufferBlockCache {
public:
    static constexpr uint32_t BlockSize = 4096;

    enum class TBlockState : uint8_t { Unknown, Blank, Used };

    struct TJob {
        std::vector<size_t> Blocks;
        std::vector<uint32_t> Versions;
        std::vector<uint32_t> Sizes;
        std::vector<uint8_t> Bytes; // the blocks' bytes back to back
    };
    struct TResult {
        std::vector<uint32_t> Crcs;
        std::vector<bool> Blank;
    };

    // The buffer is now Length bytes; blocks that changed size or are new must be computed.
    void Resize(uint64_t Length);
    // Bytes in [Position, Position + Count) changed.
    void MarkDirty(uint64_t Position, uint64_t Count);

    [[nodiscard]] bool HasDirty() const { return DirtyCount > 0; }
    // The dirty blocks' bytes, copied from Data (the buffer of the length last given), at most
    // MaxBytes of them (at least one block); the blocks taken are no longer dirty.
    [[nodiscard]] TJob TakeDirty(const uint8_t* Data, size_t MaxBytes = SIZE_MAX);
    [[nodiscard]] static TResult Compute(const TJob& Job);
    void Apply(const TJob& Job, const TResult& Result);

    [[nodiscard]] uint64_t Length() const { return BufferLength; }
    [[nodiscard]] size_t BlockCount() const { return States.size(); }
    [[nodiscard]] TBlockState State(size_t Block) const { return States[Block]; }
    // Every block computed and none dirty.
    [[nodiscard]] bool Complete() const { return DirtyCount == 0 && UnknownCount == 0; }

    // CRC-32 of Data[Begin, End) (Data as given to TakeDirty); whole blocks from the cache, the partial
    // ones at the edges from Data. Only when Complete().
    [[nodiscard]] uint32_t Crc32(const uint8_t* Data, uint64_t Begin, uint64_t End) const;

private:
    void Dirty(size_t Block);
    [[nodiscard]] uint32_t SizeOf(size_t Block) const;

    uint64_t BufferLength = 0;
    std::vector<uint32_t> Crcs;
    std::vector<TBlockState> States;
    std::vector<uint32_t> Versions;
    std::vector<bool> IsDirty;
    size_t DirtyCount = 0;
    size_t UnknownCount = 0;
    size_t FirstDirty = 0; // no dirty block below it
};
