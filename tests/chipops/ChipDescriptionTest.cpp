#include "TSelectedChip.h"
#include "TransferBuffer.h"
#include "TransferChunk.h"

#include <gtest/gtest.h>

namespace {

TEST(ChipDescription, NothingIsSelectedAtStart) {
    const TSelectedChip chip;
    EXPECT_EQ(chip.ChipInfo.Size, 0);
    EXPECT_EQ(chip.BufferSize, 0);
    EXPECT_TRUE(chip.ChipInfo.ChipName.empty());
    EXPECT_EQ(chip.Family, fmEeprom24);
    // The type of the operations' TransferBuffer and ScratchBuffer.
    EXPECT_EQ(TTransferBuffer{}.size(), 4097u);
}

TEST(ChipDescription, ChunkSizesFollowTheChipSizeAndFamily) {
    struct Case {
        int32_t Size;
        int TypeIndex;
        bool ForRead;
        int32_t Chunk;
    };
    const Case cases[] = {
        {0, ctSpiFlash25, true, 1884},       {0, ctSpiFlash25, false, 128},     {0, ctEeprom24, true, 128},
        {255, ctSpiFlash25, true, 1884},     {255, ctSpiFlash25, false, 128},   {255, ctEeprom24, true, 128},
        {256, ctSpiFlash25, true, 3932},     {256, ctSpiFlash25, false, 256},   {256, ctEeprom24, true, 256},
        {8388608, ctSpiFlash25, true, 3932}, {8388608, ctEeprom24, false, 256},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransferChunkSize(c.ForRead, c.TypeIndex, c.Size), c.Chunk)
            << "size " << c.Size << " type " << c.TypeIndex << " read " << c.ForRead;

    TSelectedChip chip;
    chip.ChipInfo.Size = 255;
    chip.Family = ctSpiFlash25;
    EXPECT_EQ(TransferChunkSize(true, chip), 1884);
    chip.Family = ctEeprom24;
    EXPECT_EQ(TransferChunkSize(true, chip), 128);
}

TEST(ChipDescription, TheLargestReadFrameFitsTheTransferBuffer) {
    EXPECT_LE(5 + TransferChunkSize(true, ctSpiFlash25, 1 << 24), TransferBufferSize);
}

TEST(ChipDescription, NoTransferReachesPastTheBuffer) {
    // A 300-byte chip moved in 256-byte chunks: one whole chunk, then the 44 bytes that are left.
    EXPECT_EQ(TransferLength(0, 256, 300), 256);
    EXPECT_EQ(TransferLength(256, 256, 300), 44);
    EXPECT_EQ(TransferLength(300, 256, 300), 0);
    EXPECT_EQ(TransferLength(0, 3932, 0), 0);
    EXPECT_EQ(TransferLength(1048576 - 2664, 3932, 1048576), 2664);
}

TEST(ChipDescription, EepromRowsNameTheirDriverModel) {
    TChipInfo chip;
    const std::pair<int32_t, uint32_t> cases[] = {{1, 0}, {2, 1}, {13, 12}, {0x0103, 2}};
    for (const auto& [chipType, model] : cases) {
        chip.ChipType = chipType;
        EXPECT_EQ(chip.EepromModel(), model) << chipType;
    }
    chip.WP = 0x00FF;
    EXPECT_FALSE(chip.HasStatusValue());
    chip.WP = 0x0000;
    EXPECT_TRUE(chip.HasStatusValue());
    chip.WP = 0x01FF; // compared whole, so this is a value
    EXPECT_TRUE(chip.HasStatusValue());
}

} // namespace
