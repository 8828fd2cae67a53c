// The planning behind range erase and smart write, without a programmer.
#include "SmartWritePlan.h"
#include "EraseLayout.h"
#include "OperationHarness.h"

#include <gtest/gtest.h>

namespace {

TChipInfo FlashRow(int32_t Size, int32_t Sector, uint16_t Se, uint16_t Be) {
    TChipInfo chip = SpiChip(Size);
    chip.SectorSize = Sector;
    chip.SE = Se;
    chip.BE = Be;
    return chip;
}

TEST(EraseLayoutTest, TakesSectorsFromTheRowAndBlocksOnlyFromThe64KCommand) {
    struct TCase {
        const char* Name;
        TChipInfo Chip;
        TEraseLayout Expected;
    };
    TChipInfo fourByte = CommandChip(32 << 20);
    fourByte.SectorSize = 4096;
    fourByte.SE = 0x20;
    fourByte.BE = 0xD8;
    fourByte.SE4 = 0x21;
    fourByte.BE4 = 0xDC;
    TChipInfo noSe4 = fourByte;
    noSe4.SE4 = 0;
    const TCase cases[] = {
        {"4 KiB + 64 KiB", FlashRow(1 << 20, 4096, 0x20, 0xD8), {4096, 0x20, 65536, 0xD8}},
        {"BE is 32 KiB", FlashRow(1 << 20, 4096, 0x20, 0x52), {4096, 0x20, 0, 0}},
        {"64 KiB sectors", FlashRow(1 << 20, 65536, 0xD8, 0xD8), {65536, 0xD8, 0, 0}},
        {"256 KiB sectors", FlashRow(64 << 20, 262144, 0xD8, 0xD8), {262144, 0xD8, 0, 0}},
        {"no sector size", FlashRow(1 << 20, 0, 0x20, 0xD8), {}},
        {"sector not a power of two", FlashRow(1 << 20, 3000, 0x20, 0xD8), {}},
        {"sector larger than the chip", FlashRow(32768, 65536, 0xD8, 0xD8), {}},
        {"no SE", FlashRow(1 << 20, 4096, 0, 0xD8), {}},
        {"4-byte commands", fourByte, {4096, 0x21, 65536, 0xDC}},
        {"4-byte commands without SE4", noSe4, {}},
    };
    for (const auto& c : cases) {
        const TEraseLayout layout = EraseLayoutOf(c.Chip);
        EXPECT_EQ(layout.SectorSize, c.Expected.SectorSize) << c.Name;
        EXPECT_EQ(layout.SectorOpcode, c.Expected.SectorOpcode) << c.Name;
        EXPECT_EQ(layout.BlockSize, c.Expected.BlockSize) << c.Name;
        EXPECT_EQ(layout.BlockOpcode, c.Expected.BlockOpcode) << c.Name;
    }
}

TEST(EraseLayoutTest, RoundsOutAndUsesBlocksOnlyWhereAWholeAlignedBlockIsInside) {
    EXPECT_EQ(RoundOut({0x1001, 0x1002}, 4096, 1 << 20), (TOperationRange{0x1000, 0x2000}));
    EXPECT_EQ(RoundOut({0x1000, 0x3000}, 4096, 1 << 20), (TOperationRange{0x1000, 0x3000}));
    EXPECT_EQ(RoundOut({0xFFFF0, 0x100000}, 65536, 1 << 20), (TOperationRange{0xF0000, 0x100000}));
    EXPECT_TRUE(RoundOut({}, 4096, 1 << 20).WholeChip());

    const TEraseLayout layout{4096, 0x20, 65536, 0xD8};
    const std::vector<TEraseUnit> units = EraseUnitsFor(layout, {0xF000, 0x21000});
    const std::vector<TEraseUnit> expected = {
        {0xF000, 4096, 0x20}, {0x10000, 65536, 0xD8}, {0x20000, 4096, 0x20}};
    EXPECT_EQ(units, expected);
    EXPECT_EQ(EraseUnitsFor({4096, 0x20, 0, 0}, {0, 0x3000}).size(), 3u) << "no block command: sectors only";
    EXPECT_TRUE(EraseUnitsFor({}, {0, 0x3000}).empty());
}

class SmartWritePlanTest : public ::testing::Test {
protected:
    static constexpr uint32_t Size = 0x40000; // four blocks of sixteen sectors
    std::vector<uint8_t> Chip = std::vector<uint8_t>(Size, 0xA5);
    std::vector<uint8_t> Target = Chip;
    TEraseLayout Layout{4096, 0x20, 65536, 0xD8};

    TSmartWritePlan Plan(TOperationRange Region = {0, Size}) {
        return PlanSmartWrite(Chip.data() + Region.Begin, Target.data() + Region.Begin, Region, Layout, 4096,
                              256, true);
    }
};

TEST_F(SmartWritePlanTest, NothingChangedPlansNothing) {
    const TSmartWritePlan plan = Plan();
    EXPECT_TRUE(plan.Steps.empty());
    EXPECT_EQ(plan.Sectors, 64u);
    EXPECT_EQ(plan.Changed + plan.Erased + plan.Pages, 0u);
}

TEST_F(SmartWritePlanTest, BitsGoingOnlyDownAreProgrammedWithoutErase) {
    Target[0x5123] = 0x21; // 0xA5 -> 0x21 clears bits only
    Target[0x5F00] = 0x00;
    const TSmartWritePlan plan = Plan();
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(plan.Steps[0].Address, 0x5000u);
    EXPECT_EQ(plan.Steps[0].EraseOpcode, 0);
    EXPECT_EQ(plan.Steps[0].Pages, (std::vector<uint32_t>{0x5100, 0x5F00}));
    EXPECT_EQ(plan.Changed, 1u);
    EXPECT_EQ(plan.Erased, 0u);
    EXPECT_EQ(plan.Pages, 2u);
}

TEST_F(SmartWritePlanTest, ABitGoingUpErasesTheSectorAndProgramsItsPagesThatAreNotBlank) {
    Target[0x7010] = 0xFF;                                             // 0xA5 -> 0xFF sets bits
    std::fill(Target.begin() + 0x7800, Target.begin() + 0x7900, 0xFF); // a page left blank after the erase
    const TSmartWritePlan plan = Plan();
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(plan.Steps[0].EraseOpcode, 0x20);
    EXPECT_EQ(plan.Steps[0].Size, 4096u);
    EXPECT_EQ(plan.Steps[0].Pages.size(), 15u);
    EXPECT_EQ(plan.Erased, 1u);
}

TEST_F(SmartWritePlanTest, AWholeDifferingBlockIsErasedAtOnceAndAPartlyDifferingOneBySector) {
    // Block 1: every sector differs, one of them needs an erase.
    for (uint32_t sector = 0x10000; sector < 0x20000; sector += 4096)
        Target[sector] = 0x01;
    Target[0x1A000] = 0xFF;
    // Block 2: fifteen of sixteen sectors differ and need an erase.
    for (uint32_t sector = 0x20000; sector < 0x2F000; sector += 4096)
        Target[sector + 7] = 0xFF;
    const TSmartWritePlan plan = Plan();
    ASSERT_EQ(plan.Steps.size(), 16u);
    EXPECT_EQ(plan.Steps[0].Address, 0x10000u);
    EXPECT_EQ(plan.Steps[0].EraseOpcode, 0xD8);
    EXPECT_EQ(plan.Steps[0].Size, 65536u);
    EXPECT_EQ(plan.Steps[0].Pages.size(), 256u) << "every page of the block holds 0xA5 again";
    for (size_t i = 1; i < plan.Steps.size(); ++i)
        EXPECT_EQ(plan.Steps[i].EraseOpcode, 0x20) << i;
    EXPECT_EQ(plan.Changed, 31u);
    EXPECT_EQ(plan.Erased, 31u);
}

TEST_F(SmartWritePlanTest, AWholeBlockOfProgramOnlySectorsIsNotErased) {
    for (uint32_t sector = 0; sector < 0x10000; sector += 4096)
        Target[sector] = 0x01;
    const TSmartWritePlan plan = Plan();
    EXPECT_EQ(plan.Steps.size(), 16u);
    EXPECT_EQ(plan.Erased, 0u);
    EXPECT_EQ(plan.Pages, 16u);
}

TEST_F(SmartWritePlanTest, ARegionAddressesItsStepsFromItsBeginAndWithoutEraseEveryChangeIsAWrite) {
    Target[0x31005] = 0xFF;
    const TSmartWritePlan plan = Plan({0x30000, 0x32000});
    EXPECT_EQ(plan.Sectors, 2u);
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(plan.Steps[0].Address, 0x31000u);
    EXPECT_EQ(plan.Steps[0].EraseOpcode, 0x20);

    // An EEPROM: 128-byte units, no erase, the differing unit written whole.
    const TSmartWritePlan eeprom =
        PlanSmartWrite(Chip.data(), Target.data(), {0, 0x40000}, TEraseLayout{}, 128, 128, false);
    ASSERT_EQ(eeprom.Steps.size(), 1u);
    EXPECT_EQ(eeprom.Steps[0].Address, 0x31000u);
    EXPECT_EQ(eeprom.Steps[0].EraseOpcode, 0);
    EXPECT_EQ(eeprom.Steps[0].Pages, (std::vector<uint32_t>{0x31000}));
    EXPECT_EQ(eeprom.Sectors, 0x40000u / 128);
}

} // namespace
