#include "StatusLayout.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t MiB = 1048576;

struct TRangeCase {
    const char* Part; // the data sheet the row comes from
    int32_t Layout;
    uint32_t Size;
    uint8_t Sr1, Sr2;
    uint32_t Begin, End; // Begin == End: nothing protected
};

// Rows from the block-protection tables of the data sheets.
const TRangeCase RangeCases[] = {
    {"W25Q64JV BP=1", slWinbond, 8 * MiB, 0x04, 0x00, 0x7E0000, 0x800000},
    {"W25Q64JV BP=5 upper 1/4", slWinbond, 8 * MiB, 0x14, 0x00, 0x600000, 0x800000},
    {"W25Q64JV BP=6 upper 1/2", slWinbond, 8 * MiB, 0x18, 0x00, 0x400000, 0x800000},
    {"W25Q64JV BP=7 all", slWinbond, 8 * MiB, 0x1C, 0x00, 0, 8 * MiB},
    {"W25Q64JV TB BP=1 lower 1/64", slWinbond, 8 * MiB, 0x24, 0x00, 0, 0x20000},
    {"W25Q64JV SEC BP=1 top 4 KiB", slWinbond, 8 * MiB, 0x44, 0x00, 0x7FF000, 0x800000},
    {"W25Q64JV SEC BP=5 top 32 KiB", slWinbond, 8 * MiB, 0x54, 0x00, 0x7F8000, 0x800000},
    {"W25Q64JV SEC TB BP=2 bottom 8 KiB", slWinbond, 8 * MiB, 0x68, 0x00, 0, 0x2000},
    {"W25Q64JV CMP BP=1 lower 63/64", slWinbond, 8 * MiB, 0x04, 0x40, 0, 0x7E0000},
    {"W25Q64JV CMP TB BP=1 upper 63/64", slWinbond, 8 * MiB, 0x24, 0x40, 0x20000, 0x800000},
    {"W25Q64JV CMP BP=0 all", slWinbond, 8 * MiB, 0x00, 0x40, 0, 8 * MiB},
    {"W25Q64JV CMP BP=7 none", slWinbond, 8 * MiB, 0x1C, 0x40, 0, 0},
    {"W25Q64JV SRP0 and QE alone guard nothing", slWinbond, 8 * MiB, 0x80, 0x02, 0, 0},
    {"W25Q16JV BP=1 upper 1/32", slWinbond, 2 * MiB, 0x04, 0x00, 0x1F0000, 0x200000},
    {"W25Q16JV BP=5 upper 1/2", slWinbond, 2 * MiB, 0x14, 0x00, 0x100000, 0x200000},
    {"W25Q16JV BP=6 all", slWinbond, 2 * MiB, 0x18, 0x00, 0, 2 * MiB},
    {"W25Q128JV BP=1 upper 1/64", slWinbond, 16 * MiB, 0x04, 0x00, 0xFC0000, 0x1000000},
    {"GD25Q64C BP=4 upper 1/8", slWinbond, 8 * MiB, 0x10, 0x00, 0x700000, 0x800000},
    {"GD25Q16C BP=1 upper 1/32", slWinbond, 2 * MiB, 0x04, 0x00, 0x1F0000, 0x200000},
    {"W25Q256JV BP=1 top block", slWinbondBp3, 32 * MiB, 0x04, 0x00, 0x1FF0000, 0x2000000},
    {"W25Q256JV BP=9 upper 1/2", slWinbondBp3, 32 * MiB, 0x24, 0x00, 0x1000000, 0x2000000},
    {"W25Q256JV TB BP=1 bottom block", slWinbondBp3, 32 * MiB, 0x44, 0x00, 0, 0x10000},
    {"W25Q256JV BP=15 all", slWinbondBp3, 32 * MiB, 0x3C, 0x00, 0, 32 * MiB},
    {"W25Q256JV CMP BP=1 all but the top block", slWinbondBp3, 32 * MiB, 0x04, 0x40, 0, 0x1FF0000},
    {"MX25L6406E BP=1 block 127", slMacronix, 8 * MiB, 0x04, 0x00, 0x7F0000, 0x800000},
    {"MX25L6406E BP=7 blocks 64-127", slMacronix, 8 * MiB, 0x1C, 0x00, 0x400000, 0x800000},
    {"MX25L6406E BP=8 all", slMacronix, 8 * MiB, 0x20, 0x00, 0, 8 * MiB},
    {"MX25L6406E QE alone guards nothing", slMacronix, 8 * MiB, 0x40, 0x00, 0, 0},
    {"MX25L12835F BP=8 blocks 128-255", slMacronix, 16 * MiB, 0x20, 0x00, 0x800000, 0x1000000},
    {"MX25L12835F TB (CR bit 3) BP=1 block 0", slMacronix, 16 * MiB, 0x04, 0x08, 0, 0x10000},
    {"SST25VF016B BP=1 upper 1/32", slSst25, 2 * MiB, 0x04, 0x00, 0x1F0000, 0x200000},
    {"SST25VF016B BP=5 upper 1/2", slSst25, 2 * MiB, 0x14, 0x00, 0x100000, 0x200000},
    {"SST25VF016B BP=6 all", slSst25, 2 * MiB, 0x18, 0x00, 0, 2 * MiB},
    {"SST25VF016B BPL alone guards nothing", slSst25, 2 * MiB, 0x80, 0x00, 0, 0},
    {"M25P80 BP=1 sector 15", slCommon, 1 * MiB, 0x04, 0x00, 0xF0000, 0x100000},
    {"M25P64 BP=1 upper 1/64", slCommon, 8 * MiB, 0x04, 0x00, 0x7E0000, 0x800000},
    {"M25P64 BP=7 all", slCommon, 8 * MiB, 0x1C, 0x00, 0, 8 * MiB},
    {"unknown layout: BP bits still guard", 77, 8 * MiB, 0x1C, 0x00, 0, 8 * MiB},
    {"25LC640 BP=1 upper 1/4", slSpiEeprom, 8192, 0x04, 0x00, 0x1800, 0x2000},
    {"25LC640 BP=2 upper 1/2", slSpiEeprom, 8192, 0x08, 0x00, 0x1000, 0x2000},
    {"25LC640 BP=3 all", slSpiEeprom, 8192, 0x0C, 0x00, 0, 8192},
    {"25LC640 WPEN alone guards nothing", slSpiEeprom, 8192, 0x80, 0x00, 0, 0},
    {"25LC640 WIP and WEL guard nothing", slSpiEeprom, 8192, 0x03, 0x00, 0, 0},
    {"25AA010A BP=1 upper 32 bytes", slSpiEeprom, 128, 0x04, 0x00, 0x60, 0x80},
    {"M95M02 BP=2 upper 1/2", slSpiEeprom, 256 * 1024, 0x08, 0x00, 0x20000, 0x40000},
};

TEST(StatusLayoutTest, ProtectedRangesMatchTheDataSheets) {
    for (const auto& c : RangeCases) {
        const TStatusLayout& layout = TStatusLayout::Of(c.Layout);
        TStatusValues values;
        values.Registers = {c.Sr1, c.Sr2, 0x00};
        const TProtectedRange range = layout.ProtectedRange(values, c.Size);
        EXPECT_EQ(range.Begin, c.Begin) << c.Part;
        EXPECT_EQ(range.End, c.End) << c.Part;
    }
}

TEST(StatusLayoutTest, BlockProtectionRegisterCountsLockedBlocks) {
    const TStatusLayout& sst26 = TStatusLayout::Of(slSst26);
    TStatusValues values;
    values.Blocks = 144;
    EXPECT_TRUE(sst26.ProtectedRange(values, 8 * MiB).Empty()) << "after the global unlock";
    values.LockedBlocks = 144;
    EXPECT_EQ(sst26.ProtectedRange(values, 8 * MiB), (TProtectedRange{0, 8 * MiB, false, 144})) << "power-up";
    values.LockedBlocks = 3;
    const TProtectedRange some = sst26.ProtectedRange(values, 8 * MiB);
    EXPECT_TRUE(some.Scattered);
    EXPECT_EQ(RangeText(some, 8 * MiB, {}), "0x000000-0x7FFFFF (3 locked blocks)");
    EXPECT_TRUE(sst26.Unprotected(values).LockedBlocks == 0);
    EXPECT_EQ(sst26.ProtectionBits(values), "BPR=3/144");
}

TEST(StatusLayoutTest, RangeTextSaysWhereInWords) {
    const TRangeWords words;
    EXPECT_EQ(RangeText({0x600000, 0x800000}, 8 * MiB, words), "0x600000-0x7FFFFF (top 1/4)");
    EXPECT_EQ(RangeText({0, 0x7E0000}, 8 * MiB, words), "0x000000-0x7DFFFF (bottom 63/64)");
    EXPECT_EQ(RangeText({0x7FF000, 0x800000}, 8 * MiB, words), "0x7FF000-0x7FFFFF (top 4 KiB)");
    EXPECT_EQ(RangeText({0, 8 * MiB}, 8 * MiB, words), "0x000000-0x7FFFFF (the whole chip)");
    EXPECT_EQ(RangeText({}, 8 * MiB, words), "nothing");
    TRangeWords translated;
    translated.Top = "顶部 %s";
    EXPECT_EQ(RangeText({0x400000, 0x800000}, 8 * MiB, translated), "0x400000-0x7FFFFF (顶部 1/2)");
}

// Removing protection clears the scheme and nothing else: QE keeps a quad-wired board booting, lock
// bits cannot be cleared anyway.
TEST(StatusLayoutTest, UnprotectedValuesKeepEverythingButTheScheme) {
    struct TCase {
        int32_t Layout;
        uint8_t Sr1, Sr2, WantSr1, WantSr2;
    } const cases[] = {
        {slWinbond, 0xFC, 0x7B, 0x00, 0x3B},   {slWinbondBp3, 0xFC, 0x42, 0x00, 0x02},
        {slMacronix, 0xFC, 0x08, 0x40, 0x08},  {slSst25, 0xBC, 0x00, 0x00, 0x00},
        {slCommon, 0xFC, 0x00, 0x60, 0x00},    {slUnknown, 0xFC, 0x00, 0xE0, 0x00},
        {slSpiEeprom, 0x8F, 0x00, 0x03, 0x00},
    };
    for (const auto& c : cases) {
        const TStatusLayout& layout = TStatusLayout::Of(c.Layout);
        TStatusValues values;
        values.Registers = {c.Sr1, c.Sr2, 0x60};
        const TStatusValues cleared = layout.Unprotected(values);
        EXPECT_EQ(cleared.Registers[0], c.WantSr1) << StatusLayoutName(c.Layout);
        EXPECT_EQ(cleared.Registers[1], c.WantSr2) << StatusLayoutName(c.Layout);
        EXPECT_EQ(cleared.Registers[2], 0x60) << StatusLayoutName(c.Layout);
        EXPECT_TRUE(layout.ProtectedRange(cleared, 8 * MiB).Empty()) << StatusLayoutName(c.Layout);
    }
}

TEST(StatusLayoutTest, PermanentBitsAreNamed) {
    const TStatusLayout& winbond = TStatusLayout::Of(slWinbond);
    TStatusValues from;
    TStatusValues to;
    to.Registers = {0x00, 0x08, 0x00};
    EXPECT_EQ(winbond.PermanentBits(from, to), std::vector<std::string>{"SR2.LB1"});
    from.Registers = {0x00, 0x08, 0x00};
    EXPECT_TRUE(winbond.PermanentBits(from, to).empty()) << "already set";
    to.Registers = {0x80, 0x09, 0x00};
    EXPECT_EQ(winbond.PermanentBits(from, to), std::vector<std::string>{"SR2.SRP1+SR1.SRP0"});
    TStatusValues mxFrom;
    TStatusValues mxTo;
    mxTo.Registers = {0x00, 0x08, 0x00};
    EXPECT_EQ(TStatusLayout::Of(slMacronix).PermanentBits(mxFrom, mxTo), std::vector<std::string>{"CR.TB"});
}

TEST(StatusLayoutTest, NamesBitsAndLayouts) {
    const TStatusLayout& winbond = TStatusLayout::Of(slWinbond);
    TStatusValues values;
    values.Registers = {0x24, 0x42, 0x04};
    EXPECT_EQ(winbond.ProtectionBits(values), "BP=1, TB=1, CMP=1");
    const auto lines = winbond.Describe(values);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "SR1=0x24 SRP0=0 SEC=0 TB=1 BP2=0 BP1=0 BP0=1 WEL=0 BUSY=0");
    EXPECT_EQ(lines[1].substr(0, 16), "SR2=0x42 SUS=0 C");
    EXPECT_EQ(winbond.FindBit("cmp"), (std::pair<int, int>{1, 6}));
    EXPECT_EQ(winbond.FindBit("SR3.WPS"), (std::pair<int, int>{2, 2}));
    EXPECT_FALSE(winbond.FindBit("BP3").has_value());
    EXPECT_FALSE(TStatusLayout::Of(1234).Known());
    EXPECT_EQ(TStatusLayout::Of(1234).Describe(values)[0].substr(0, 18), "SR1=0x24 bit7=0 bi");
    for (int32_t id : {slCommon, slWinbond, slWinbondBp3, slMacronix, slSst25, slSst26, slSpiEeprom})
        EXPECT_EQ(StatusLayoutNamed(StatusLayoutName(id)), id);
    EXPECT_FALSE(StatusLayoutNamed("winbond2").has_value());
}

} // namespace
