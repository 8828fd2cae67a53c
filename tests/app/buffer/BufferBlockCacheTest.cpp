#include "TBufferBlockCache.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

using TState = TBufferBlockCache::TBlockState;
constexpr uint32_t Block = TBufferBlockCache::BlockSize;

uint32_t DirectCrc(const std::vector<uint8_t>& Data, size_t Begin, size_t End) {
    return static_cast<uint32_t>(crc32(0, Data.data() + Begin, static_cast<uInt>(End - Begin)));
}

void Settle(TBufferBlockCache& Cache, const std::vector<uint8_t>& Data, size_t MaxBytes = SIZE_MAX) {
    while (Cache.HasDirty()) {
        const auto job = Cache.TakeDirty(Data.data(), MaxBytes);
        Cache.Apply(job, TBufferBlockCache::Compute(job));
    }
}

// Every block's state and the CRC-32 of ranges that start and end inside, on and across blocks agree
// with a direct computation over the bytes.
void ExpectAgrees(const TBufferBlockCache& Cache, const std::vector<uint8_t>& Data) {
    ASSERT_TRUE(Cache.Complete());
    ASSERT_EQ(Cache.BlockCount(), (Data.size() + Block - 1) / Block);
    for (size_t b = 0; b < Cache.BlockCount(); ++b) {
        const size_t end = std::min<size_t>(Data.size(), (b + 1) * Block);
        const bool blank =
            std::all_of(Data.begin() + b * Block, Data.begin() + end, [](uint8_t v) { return v == 0xFF; });
        EXPECT_EQ(Cache.State(b), blank ? TState::Blank : TState::Used) << "block " << b;
    }
    const size_t n = Data.size();
    for (auto [begin, end] : std::vector<std::pair<size_t, size_t>>{{0, n},
                                                                    {0, 0},
                                                                    {1, n},
                                                                    {0, n - 1},
                                                                    {Block - 1, Block + 1},
                                                                    {Block, 3 * Block},
                                                                    {10, 20},
                                                                    {5, 2 * Block + 7}})
        if (begin <= end && end <= n) {
            EXPECT_EQ(Cache.Crc32(Data.data(), begin, end), DirectCrc(Data, begin, end))
                << begin << ".." << end;
        }
}

} // namespace

TEST(BufferBlockCache, FollowsEditsResizesAndStaleResults) {
    std::vector<uint8_t> data(5 * Block + 123, 0xFF);
    TBufferBlockCache cache;
    cache.Resize(data.size());
    EXPECT_FALSE(cache.Complete());
    Settle(cache, data);
    ExpectAgrees(cache, data);

    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        switch (random() % 4) {
        case 0: { // a byte changes
            const size_t at = random() % data.size();
            data[at] = static_cast<uint8_t>(random());
            cache.MarkDirty(at, 1);
            break;
        }
        case 1: { // a range is erased
            const size_t at = random() % data.size();
            const size_t count = std::min<size_t>(random() % (3 * Block), data.size() - at);
            std::fill_n(data.begin() + static_cast<ptrdiff_t>(at), count, 0xFF);
            cache.MarkDirty(at, count);
            break;
        }
        case 2: { // bytes are inserted: everything behind them moves
            const size_t at = random() % data.size();
            data.insert(data.begin() + static_cast<ptrdiff_t>(at), random() % 100 + 1, 0x00);
            cache.Resize(data.size());
            cache.MarkDirty(at, data.size() - at);
            break;
        }
        default: { // bytes are removed
            if (data.size() < 2 * Block)
                break;
            const size_t at = random() % (data.size() / 2);
            data.erase(data.begin() + static_cast<ptrdiff_t>(at),
                       data.begin() + static_cast<ptrdiff_t>(at) + random() % 100 + 1);
            cache.Resize(data.size());
            cache.MarkDirty(at, data.size() - at);
            break;
        }
        }
        if (round % 7 == 0) {
            Settle(cache, data, 2 * Block);
            ExpectAgrees(cache, data);
        }
    }
    Settle(cache, data);
    ExpectAgrees(cache, data);
}

TEST(BufferBlockCache, ResultOfABlockChangedMeanwhileIsNotUsed) {
    std::vector<uint8_t> data(2 * Block, 0xFF);
    TBufferBlockCache cache;
    cache.Resize(data.size());
    const auto job = cache.TakeDirty(data.data());
    // The user types while the job is computed elsewhere.
    data[Block + 5] = 0x12;
    cache.MarkDirty(Block + 5, 1);
    cache.Apply(job, TBufferBlockCache::Compute(job));
    EXPECT_EQ(cache.State(0), TState::Blank);
    EXPECT_EQ(cache.State(1), TState::Unknown);
    EXPECT_FALSE(cache.Complete());
    Settle(cache, data);
    EXPECT_EQ(cache.State(1), TState::Used);
    ExpectAgrees(cache, data);
    // Shrunk to nothing and grown again.
    data.clear();
    cache.Resize(0);
    EXPECT_TRUE(cache.Complete());
    EXPECT_EQ(cache.Crc32(data.data(), 0, 0), 0u);
    data.assign(100, 0x00);
    cache.Resize(100);
    Settle(cache, data);
    ExpectAgrees(cache, data);
}
