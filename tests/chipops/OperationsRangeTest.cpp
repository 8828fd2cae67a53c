// Operations on a part of the chip against the emulated programmer: only the range is read, written,
// compared or erased, and the bytes around it stay as they were.
#include "SimOperationFixture.h"

#include <algorithm>

namespace {

constexpr int32_t Size = 262144;

bool AllErased(const std::vector<uint8_t>& Data, size_t Begin, size_t End) {
    return std::all_of(Data.begin() + static_cast<std::ptrdiff_t>(Begin),
                       Data.begin() + static_cast<std::ptrdiff_t>(End), [](uint8_t b) { return b == 0xFF; });
}

class OperationsRangeTest : public SimOperationFixture {
protected:
    std::vector<uint8_t> Content = RandomBytes(Size, 21);

    void Start(bool Filled) {
        Configure("[spi]\nsize = 262144\n");
        SelectForTest(WithSectors(SpiChip(Size)), Buffer);
        if (Filled)
            ch341sim_flash_write(0, Size, Content.data());
        Window = RecordingWindow{};
    }
};

TEST_F(OperationsRangeTest, ReadFillsOnlyTheRangeOfTheBuffer) {
    Start(true);
    Operations.SetRange({0x123, 0x1F45});
    Operations.Read();
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_TRUE(
        std::equal(Buffer.Data.begin() + 0x123, Buffer.Data.begin() + 0x1F45, Content.begin() + 0x123));
    EXPECT_TRUE(AllErased(Buffer.Data, 0, 0x123));
    EXPECT_TRUE(AllErased(Buffer.Data, 0x1F45, Size));
    EXPECT_TRUE(Buffer.Modified) << "the buffer as a whole is not the chip's content";
    EXPECT_NE(Window.Statuses.back().find("7714"), std::string::npos) << Window.Statuses.back();
}

TEST_F(OperationsRangeTest, ProgramWritesOnlyTheRangeAlsoWhereItCutsPages) {
    Start(false);
    Buffer.Data = Content;
    Options.IsWriteCompleteVerify = true;
    Operations.SetRange({0x1080, 0x2010});
    Operations.Program();
    EXPECT_TRUE(Window.Errors.empty()) << Window.Errors.front();
    EXPECT_EQ(Window.Infos, (std::vector<std::string>{"芯片与缓冲区内容一致!"}));
    const auto flash = Flash();
    EXPECT_TRUE(std::equal(flash.begin() + 0x1080, flash.begin() + 0x2010, Content.begin() + 0x1080));
    EXPECT_TRUE(AllErased(flash, 0, 0x1080));
    EXPECT_TRUE(AllErased(flash, 0x2010, Size));
    EXPECT_TRUE(Buffer.Modified);
}

TEST_F(OperationsRangeTest, AnAaiWordChipProgramsARangeWithOddEndsWithoutTouchingItsNeighbours) {
    Configure("[spi]\nsize = 65536\naai = 2\njedec = BF2541\nrems = BF41\n");
    TChipInfo chip = SpiChip(65536);
    chip.AAI = 2;
    chip.PP = 0xAD;
    SelectForTest(chip, Buffer);
    Buffer.Data = RandomBytes(65536, 23);
    Options.UseAAI = true;
    Options.IsWriteCompleteVerify = true;
    Operations.SetRange({0x101, 0x2FF});
    Operations.Program();
    EXPECT_TRUE(Window.Errors.empty()) << Window.Errors.front();
    const auto flash = Flash();
    EXPECT_TRUE(std::equal(flash.begin() + 0x101, flash.begin() + 0x2FF, Buffer.Data.begin() + 0x101));
    EXPECT_TRUE(AllErased(flash, 0, 0x101));
    EXPECT_TRUE(AllErased(flash, 0x2FF, 65536));
}

TEST_F(OperationsRangeTest, VerifyAndBlankCheckLookOnlyAtTheRange) {
    Start(true);
    const std::vector<uint8_t> blank(0x4000, 0xFF);
    ch341sim_flash_write(0x8000, 0x4000, blank.data());
    Operations.SetRange({0x8000, 0xC000});
    Operations.BlankCheck();
    EXPECT_EQ(Window.Infos, (std::vector<std::string>{"芯片是空白的!"}));
    Operations.SetRange({0x7FFF, 0xC000});
    Operations.BlankCheck();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"该芯片不为空."}));

    Window = RecordingWindow{};
    std::copy(Content.begin() + 0x100, Content.begin() + 0x900, Buffer.Data.begin() + 0x100);
    Operations.SetRange({0x100, 0x900});
    Operations.Verify();
    EXPECT_EQ(Window.Infos, (std::vector<std::string>{"芯片与缓冲区内容一致!"}));
    Operations.SetRange({});
    Operations.Verify();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"芯片内容与缓冲区内容不一致."}));
}

TEST_F(OperationsRangeTest, EraseClearsTheSectorsTheRangeTouchesAndNothingElse) {
    struct TCase {
        TOperationRange Range;
        size_t Begin, End; // what is erased
    };
    const TCase cases[] = {
        {{0x1001, 0x1002}, 0x1000, 0x2000},
        {{0x1000, 0x3000}, 0x1000, 0x3000},
        {{0xF000, 0x21000}, 0xF000, 0x21000}, // a sector, a whole block, a sector
        {{0x3F000, Size}, 0x3F000, Size},
    };
    for (const auto& c : cases) {
        Start(true);
        Operations.SetRange(c.Range);
        Operations.Erase();
        EXPECT_TRUE(Window.Errors.empty()) << c.Begin;
        EXPECT_EQ(Window.Infos, (std::vector<std::string>{"芯片擦除操作完毕, 请使用查空功能检查是否为空!"}));
        const auto flash = Flash();
        EXPECT_TRUE(AllErased(flash, c.Begin, c.End)) << c.Begin;
        EXPECT_TRUE(
            std::equal(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(c.Begin), Content.begin()));
        EXPECT_TRUE(std::equal(flash.begin() + static_cast<std::ptrdiff_t>(c.End), flash.end(),
                               Content.begin() + static_cast<std::ptrdiff_t>(c.End)));
    }
}

TEST_F(OperationsRangeTest, RefusesARangeItCannotDoBeforeSendingAnything) {
    Start(true);
    Operations.SetRange({0x1000, Size + 1});
    Operations.Read();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"范围超出芯片容量!"}));

    Window = RecordingWindow{};
    Chip.ChipInfo.SE = 0;
    Operations.SetRange({0x1000, 0x2000});
    Operations.Erase();
    EXPECT_EQ(Window.Errors,
              (std::vector<std::string>{"该芯片数据中没有可用的扇区擦除命令, 不能只擦除一部分!"}));
    Operations.SmartWrite();
    EXPECT_EQ(Window.Errors.size(), 2u);
    EXPECT_EQ(Stats().transfers, 0u);
    EXPECT_TRUE(Flash() == Content);
    EXPECT_TRUE(Operations.LastFailed());
}

TEST_F(OperationsRangeTest, AnEepromRangeIsErasedByWritingFF) {
    Configure("[eeprom]\nmodel = 6\n");
    SelectForTest(EepromChip(8192, 6), Buffer);
    const auto content = RandomBytes(8192, 22);
    ch341sim_eeprom_write(0, 8192, content.data());
    Operations.SetRange({100, 700});
    Operations.Erase();
    EXPECT_TRUE(Window.Errors.empty());
    std::vector<uint8_t> eeprom(8192);
    ch341sim_eeprom_read(0, 8192, eeprom.data());
    EXPECT_TRUE(AllErased(eeprom, 100, 700));
    EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.begin() + 100, content.begin()));
    EXPECT_TRUE(std::equal(eeprom.begin() + 700, eeprom.end(), content.begin() + 700));
}

TEST_F(OperationsRangeTest, ErasesARangeAbove16MiBWithFourAddressBytes) {
    constexpr int32_t Big = 32 << 20;
    for (const char* method : {"en4b", "opcodes"}) {
        Configure(std::string("[spi]\nsize = 33554432\njedec = EF4019\nrems = EF18\naddr4 = ") + method +
                  "\n");
        SelectForTest(WithSectors(std::string(method) == "en4b" ? SwitchedChip(Big) : CommandChip(Big)),
                      Buffer);
        const std::vector<uint8_t> zeros(0x20000, 0x00);
        ch341sim_flash_write(0x1800000, 0x20000, zeros.data());
        ch341sim_flash_write(0x800000, 0x20000, zeros.data());
        Operations.SetRange({0x1801000, 0x1812000});
        Operations.Erase();
        EXPECT_EQ(ch341sim_flash_four_byte_mode(), 0) << method;
        std::vector<uint8_t> high(0x20000), low(0x20000);
        ch341sim_flash_read(0x1800000, 0x20000, high.data());
        ch341sim_flash_read(0x800000, 0x20000, low.data());
        EXPECT_TRUE(AllErased(high, 0x1000, 0x12000)) << method;
        EXPECT_EQ(high[0xFFF], 0x00) << method;
        EXPECT_EQ(high[0x12000], 0x00) << method;
        EXPECT_TRUE(std::all_of(low.begin(), low.end(), [](uint8_t b) { return b == 0; })) << method;
    }
}

} // namespace
