#include "TBufferBlockCache.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

uint32_t TBufferBlockCache::SizeOf(size_t Block) const {
    const uint64_t start = static_cast<uint64_t>(Block) * BlockSize;
    return static_cast<uint32_t>(std::min<uint64_t>(BlockSize, BufferLength - start));
}

void TBufferBlockCache::Dirty(size_t Block) {
    ++Versions[Block];
    if (!IsDirty[Block]) {
        IsDirty[Block] = true;
        ++DirtyCount;
    }
    if (States[Block] != TBlockState::Unknown) {
        States[Block] = TBlockState::Unknown;
        ++UnknownCount;
    }
    FirstDirty = std::min(FirstDirty, Block);
}

void TBufferBlockCache::Resize(uint64_t Length) {
    if (Length == BufferLength)
        return;
    const size_t oldCount = States.size();
    const size_t count = static_cast<size_t>((Length + BlockSize - 1) / BlockSize);
    for (size_t block = count; block < oldCount; ++block) {
        DirtyCount -= IsDirty[block] ? 1 : 0;
        UnknownCount -= States[block] == TBlockState::Unknown ? 1 : 0;
    }
    BufferLength = Length;
    Crcs.resize(count);
    States.resize(count, TBlockState::Unknown);
    Versions.resize(count);
    IsDirty.resize(count);
    for (size_t block = oldCount; block < count; ++block) {
        IsDirty[block] = true;
        ++DirtyCount;
        ++UnknownCount;
    }
    FirstDirty = std::min(FirstDirty, oldCount);
    // The last block, old or new, may be a partial one whose length changed.
    if (oldCount > 0 && oldCount - 1 < count)
        Dirty(oldCount - 1);
    if (count > 0)
        Dirty(count - 1);
}

void TBufferBlockCache::MarkDirty(uint64_t Position, uint64_t Count) {
    if (Count == 0 || Position >= BufferLength)
        return;
    const uint64_t last = std::min(Position + Count, BufferLength) - 1;
    for (size_t block = static_cast<size_t>(Position / BlockSize); block <= last / BlockSize; ++block)
        Dirty(block);
}

TBufferBlockCache::TJob TBufferBlockCache::TakeDirty(const uint8_t* Data, size_t MaxBytes) {
    TJob job;
    size_t block = FirstDirty;
    for (; block < IsDirty.size() && DirtyCount > 0; ++block) {
        if (!IsDirty[block])
            continue;
        const uint32_t size = SizeOf(block);
        if (!job.Blocks.empty() && job.Bytes.size() + size > MaxBytes)
            break;
        const uint8_t* from = Data + static_cast<uint64_t>(block) * BlockSize;
        job.Blocks.push_back(block);
        job.Versions.push_back(Versions[block]);
        job.Sizes.push_back(size);
        job.Bytes.insert(job.Bytes.end(), from, from + size);
        IsDirty[block] = false;
        --DirtyCount;
    }
    FirstDirty = DirtyCount == 0 ? IsDirty.size() : block;
    return job;
}

TBufferBlockCache::TResult TBufferBlockCache::Compute(const TJob& Job) {
    TResult result;
    result.Crcs.reserve(Job.Blocks.size());
    result.Blank.reserve(Job.Blocks.size());
    static const std::vector<uint8_t> erased(BlockSize, 0xFF);
    size_t at = 0;
    for (const uint32_t size : Job.Sizes) {
        const uint8_t* bytes = Job.Bytes.data() + at;
        result.Crcs.push_back(static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes, size)));
        result.Blank.push_back(std::memcmp(bytes, erased.data(), size) == 0);
        at += size;
    }
    return result;
}

void TBufferBlockCache::Apply(const TJob& Job, const TResult& Result) {
    for (size_t i = 0; i < Job.Blocks.size() && i < Result.Crcs.size(); ++i) {
        const size_t block = Job.Blocks[i];
        // Changed again (or cut off) since it was taken: it is dirty again and gets computed anew.
        if (block >= States.size() || Versions[block] != Job.Versions[i] || SizeOf(block) != Job.Sizes[i])
            continue;
        Crcs[block] = Result.Crcs[i];
        if (States[block] == TBlockState::Unknown)
            --UnknownCount;
        States[block] = Result.Blank[i] ? TBlockState::Blank : TBlockState::Used;
    }
}

uint32_t TBufferBlockCache::Crc32(const uint8_t* Data, uint64_t Begin, uint64_t End) const {
    End = std::min(End, BufferLength);
    uLong crc = crc32(0, nullptr, 0);
    if (Begin >= End)
        return static_cast<uint32_t>(crc);
    const uint64_t firstWhole = (Begin + BlockSize - 1) / BlockSize;
    const uint64_t endWhole = End / BlockSize;
    if (firstWhole >= endWhole) // within a block or two partial ones
        return static_cast<uint32_t>(crc32_z(crc, Data + Begin, static_cast<z_size_t>(End - Begin)));
    crc = crc32_z(crc, Data + Begin, static_cast<z_size_t>(firstWhole * BlockSize - Begin));
    // One combine operator for every whole block: joining 65536 CRCs costs less than a millisecond.
    const uLong op = crc32_combine_gen(BlockSize);
    for (uint64_t block = firstWhole; block < endWhole; ++block)
        crc = crc32_combine_op(crc, Crcs[static_cast<size_t>(block)], op);
    crc = crc32_z(crc, Data + endWhole * BlockSize, static_cast<z_size_t>(End - endWhole * BlockSize));
    return static_cast<uint32_t>(crc);
}
