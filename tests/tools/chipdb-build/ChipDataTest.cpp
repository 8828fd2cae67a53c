#include "ChipData.h"
#include "StatusLayout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

const std::string SpiHeader =
    "Manufacture,ChipName,Size,SectorSize,PageSize,ManufactureID,TypeID,CapacityID,DeviceID,DeviceIDSource,"
    "WREN,WRDI,RDSR,EWSR,WRSR,WP,READ,FASTREAD,AAI,PP,SE,BE,CE,DP,RES,RDID,RMDI,Voltage,Notes\n";
const std::string SpiTail =
    ",0x06,0x04,0x05,0x50,0x01,0x00,0x03,0x0B,0,0x02,0x20,0xD8,0xC7,0xB9,0xAB,0x9F,0x90,3.3V,\n";
// The same columns with the address mode at the end, as the current tables have them.
const std::string AddressHeader = SpiHeader.substr(0, SpiHeader.size() - 1) + ",AddressBytes\n";
const std::string SpiRowTail = SpiTail.substr(0, SpiTail.size() - 1);
const std::string EepromHeader = "Manufacture,ChipName,Size,PageSize,Model,AddressBytes,Notes\n";

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ChipData, CapacityTexts) {
    const std::pair<int64_t, const char*> cases[] = {
        {8388608, "64 Mbit (8 MB)"}, {256, "2 Kbit (256 B)"},     {128, "1 Kbit (128 B)"},
        {65536, "512 Kbit (64 KB)"}, {524288, "4 Mbit (512 KB)"}, {16777216, "128 Mbit (16 MB)"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(CapacityText(bytes), text) << bytes;
}

TEST(ChipData, BothFamiliesMakeTheTwoTables) {
    TChipData data;
    AddSpiFlashCsv(data,
                   SpiHeader + "Winbond,W25Q64FV,8388608,4096,256,0xEF,0x40,0x17,0x16,rule" + SpiTail +
                       "Atmel,AT25F512,65536,32768,128,0x1F,,,0x00,unknown" + SpiTail,
                   "spi.csv");
    AddEepromCsv(data, EepromHeader + "Atmel,AT24C02,256,8,1,1,\nST,M24C64,8192,32,6,2,\n", "eeprom.csv");
    FinishChipData(data);

    ASSERT_EQ(data.Chips.size(), 4u);
    const TChipRow& w25 = data.Chips[0];
    EXPECT_EQ(w25.ID, 1);
    EXPECT_EQ(w25.ChipSize, "64 Mbit (8 MB)");
    EXPECT_EQ(w25.ChipType, 0);
    EXPECT_EQ(w25.ManufactureID, 0xEF);
    EXPECT_EQ(w25.TypeID, 0x40);
    EXPECT_EQ(w25.CapacityID, 0x17);
    EXPECT_EQ(w25.DeviceID, 0x16);
    EXPECT_EQ(w25.Commands[0], 0x06);  // WREN
    EXPECT_EQ(w25.Commands[12], 0xC7); // CE
    EXPECT_EQ(data.Chips[1].TypeID, 0) << "an empty ID field is 0";
    EXPECT_EQ(data.Chips[2].ChipType, 2) << "EEPROM model 1 is ChipType 2";
    EXPECT_EQ(data.Chips[2].ChipSize, "2 Kbit (256 B)");
    EXPECT_EQ(data.Chips[3].ID, 4);
    EXPECT_EQ(w25.AddressMode, 0) << "a table without AddressBytes is 3-byte";
    EXPECT_EQ(w25.FourByte[5], 0);

    ASSERT_EQ(data.Manufacturers.size(), 3u);
    EXPECT_EQ(data.Manufacturers[0].ManuName, "Atmel");
    EXPECT_EQ(data.Manufacturers[0].Type, 2) << "makes both families";
    EXPECT_EQ(data.Manufacturers[1].ManuName, "ST");
    EXPECT_EQ(data.Manufacturers[1].Type, 0);
    EXPECT_EQ(data.Manufacturers[2].ManuName, "Winbond");
    EXPECT_EQ(data.Manufacturers[2].Type, 1);
}

TEST(ChipData, AddressBytesGiveTheModeAndItsCommands) {
    TChipData data;
    AddSpiFlashCsv(data,
                   AddressHeader + "Winbond,W25Q64FV,8388608,4096,256,0xEF,0x40,0x17,0x16,rule" + SpiRowTail +
                       ",3\nWinbond,W25Q256JV,33554432,4096,256,0xEF,0x40,0x19,0x18,rule" + SpiRowTail +
                       ",3/4\nSpansion,S25FL512S,67108864,262144,256,0x01,0x02,0x20,0x19,rule,0x06,0x04,"
                       "0x05,0x50,0x01,0x00,0x03,0x0B,0,0x02,0xD8,0xD8,0xC7,0xB9,0xAB,0x9F,0x90,3.3V,,4\n"
                       "Acme,AC25Q2G,268435456,4096,256,0xEF,0x40,0x22,0x21,rule" +
                       SpiRowTail + ",4\n",
                   "spi.csv");
    ASSERT_EQ(data.Chips.size(), 4u);
    struct Expected {
        int32_t Mode;
        int32_t FourByte[7]; // READ4, FASTREAD4, PP4, SE4, BE4, EN4B, EX4B
    };
    const Expected expected[] = {
        {0, {0, 0, 0, 0, 0, 0, 0}},
        {1, {0, 0, 0, 0, 0, 0xB7, 0xE9}},
        {2, {0x13, 0x0C, 0x12, 0xDC, 0xDC, 0, 0}}, // its sector erase is 0xD8: 0xDC reaches it
        {2, {0x13, 0x0C, 0x12, 0x21, 0xDC, 0, 0}}, // 4 KiB sectors: 0x21
    };
    for (size_t i = 0; i < data.Chips.size(); ++i) {
        const TChipRow& row = data.Chips[i];
        EXPECT_EQ(row.AddressMode, expected[i].Mode) << row.ChipName;
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(row.FourByte[k], expected[i].FourByte[k]) << row.ChipName << " field " << k;
    }
    EXPECT_EQ(data.Chips[3].ChipSize, "2 Gbit (256 MB)");
}

TEST(ChipData, FaultsOfTheDataNameTheirLine) {
    struct Case {
        std::string Spi, Eeprom, Message;
    };
    const Case cases[] = {
        {SpiHeader + "Winbond,W25Q64FV,8388608,4096,256,0xGF,0x40,0x17,0x16,rule" + SpiTail, "",
         "spi.csv:2: malformed ManufactureID '0xGF'"},
        {SpiHeader + "Winbond,W25Q64FV,8388608,4096,256,0xEF,0x140,0x17,0x16,rule" + SpiTail, "",
         "spi.csv:2: malformed TypeID '0x140'"},
        {SpiHeader + "Winbond,W25Q64FV,8388608,4096,256,0xEF,0x40,0x17,16,rule" + SpiTail, "",
         "spi.csv:2: malformed DeviceID '16'"},
        {SpiHeader + "Winbond,W25Q64FV,8MB,4096,256,0xEF,0x40,0x17,0x16,rule" + SpiTail, "",
         "spi.csv:2: malformed Size '8MB'"},
        {SpiHeader + "Winbond,W25Q64FV,8388608,4096\n", "", "spi.csv:2: 4 fields, the header has 29"},
        {SpiHeader + "\nWinbond,W25Q64FV,8388608,4096,256,0xEF,0x40,0x17,0x16,rule" + SpiTail +
             "Winbond,W25Q64FV,8388608,4096,256,0xEF,0x40,0x17,0x16,rule" + SpiTail,
         "", "spi.csv:4: Winbond W25Q64FV is already listed at spi.csv:3"},
        {"", EepromHeader + "Atmel,AT24C02,256,8,14,1,\n", "eeprom.csv:2: malformed Model '14'"},
        {SpiHeader + "Winbond,W25Q256FV,33554432,4096,256,0xEF,0x40,0x19,0x18,rule" + SpiTail, "",
         "spi.csv:2: AddressBytes '3' does not fit Size 33554432"},
        {AddressHeader + "Winbond,W25Q256FV,33554432,4096,256,0xEF,0x40,0x19,0x18,rule" + SpiRowTail + ",5\n",
         "", "spi.csv:2: AddressBytes '5' does not fit Size 33554432"},
        {AddressHeader + "Winbond,W25Q64FV,8388608,4096,256,0xEF,0x40,0x17,0x16,rule" + SpiRowTail + ",3/4\n",
         "", "spi.csv:2: AddressBytes '3/4' does not fit Size 8388608"},
        {AddressHeader + "Winbond,W25Q01,536870912,4096,256,0xEF,0x40,0x21,0x20,rule" + SpiRowTail + ",3/4\n",
         "", "spi.csv:2: impossible Size '536870912'"},
        {AddressHeader + "Winbond,W25Q48,6291456,4096,256,0xEF,0x40,0x17,0x16,rule" + SpiRowTail + ",3\n", "",
         "spi.csv:2: impossible Size '6291456'"},
        {"", EepromHeader + ",AT24C02,256,8,1,1,\n", "eeprom.csv:2: Manufacture is empty"},
    };
    for (const auto& c : cases) {
        TChipData data;
        try {
            if (!c.Spi.empty())
                AddSpiFlashCsv(data, c.Spi, "spi.csv");
            if (!c.Eeprom.empty())
                AddEepromCsv(data, c.Eeprom, "eeprom.csv");
            FinishChipData(data);
            ADD_FAILURE() << "accepted: " << c.Message;
        } catch (const EChipDataError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
    }
}

TEST(ChipData, TheShippedTablesAreClean) {
    TChipData data;
    AddSpiFlashCsv(data, ReadFile(CHIP_DATA_DIR "/spi_nor_legacy_id.csv"), "spi_nor_legacy_id.csv");
    AddSpiFlashCsv(data, ReadFile(CHIP_DATA_DIR "/spi_nor.csv"), "spi_nor.csv");
    AddEepromCsv(data, ReadFile(CHIP_DATA_DIR "/i2c_eeprom.csv"), "i2c_eeprom.csv");
    ASSERT_NO_THROW(FinishChipData(data));
    // Every row ships: 50 older parts, 1341 with an RDID answer (259 of them above 16 MiB), the EEPROMs.
    EXPECT_EQ(data.Chips.size(), 50u + 1341u + 150u);
    int large = 0;
    for (const auto& chip : data.Chips) {
        if (chip.Size <= 16777216) {
            EXPECT_EQ(chip.AddressMode, 0) << chip.ChipName;
            continue;
        }
        ++large;
        EXPECT_LE(chip.Size, 268435456) << chip.ChipName;
        const bool switched = chip.FourByte[5] == 0xB7 && chip.FourByte[6] == 0xE9;
        const bool commands = chip.FourByte[0] == 0x13 && chip.FourByte[2] == 0x12;
        EXPECT_TRUE(chip.AddressMode == 1 ? switched : chip.AddressMode == 2 && commands) << chip.ChipName;
    }
    EXPECT_EQ(large, 259);
}

TEST(ChipData, StatusLayoutsFollowTheLongestFittingRule) {
    TChipData data;
    AddSpiFlashCsv(data,
                   AddressHeader + "Winbond,W25Q64JV,8388608,4096,256,0xEF,0x40,0x17,0x16,rule" + SpiRowTail +
                       ",3\nWinbond,W25Q256JV,33554432,4096,256,0xEF,0x40,0x19,0x18,rule" + SpiRowTail +
                       ",3/4\nWinbond,W25X40,524288,4096,256,0xEF,0x30,0x13,0x12,rule" + SpiRowTail +
                       ",3\nMacronix,W25Q64X,8388608,4096,256,0xC2,0x20,0x17,0x16,rule" + SpiRowTail +
                       ",3\nSST,SST26VF064B,8388608,4096,256,0xBF,0x26,0x43,0x42,rule" + SpiRowTail + ",3\n",
                   "spi.csv");
    AddEepromCsv(data, EepromHeader + "Atmel,AT24C02,256,8,1,1,\n", "eeprom.csv");
    AssignStatusLayouts(data,
                        "Manufacture,NamePrefix,MinSize,MaxSize,Layout,Source\n"
                        "Winbond,W25Q,0,16777216,winbond,x\n"
                        "Winbond,W25Q,33554432,,winbond-bp3,x\n"
                        "Winbond,W25Q64,0,,common,longer prefix\n"
                        "SST,SST26,0,,sst26,x\n",
                        "rules.csv");
    const int32_t expected[] = {slCommon, slWinbondBp3, slCommon, slCommon, slSst26, slCommon};
    ASSERT_EQ(data.Chips.size(), std::size(expected));
    for (size_t i = 0; i < data.Chips.size(); ++i)
        EXPECT_EQ(data.Chips[i].StatusLayout, expected[i]) << data.Chips[i].ChipName;

    try {
        AssignStatusLayouts(data, "Manufacture,NamePrefix,MinSize,MaxSize,Layout,Source\nA,B,0,,winbond4,x\n",
                            "rules.csv");
        ADD_FAILURE() << "an unknown layout name was taken";
    } catch (const EChipDataError& error) {
        EXPECT_EQ(std::string(error.what()), "rules.csv:2: unknown Layout 'winbond4'");
    }
}

TEST(ChipData, TheShippedStatusLayoutsReachTheirFamilies) {
    TChipData data;
    AddSpiFlashCsv(data, ReadFile(CHIP_DATA_DIR "/spi_nor.csv"), "spi_nor.csv");
    AssignStatusLayouts(data, ReadFile(CHIP_DATA_DIR "/spi_status_layout.csv"), "spi_status_layout.csv");
    std::map<std::string, int32_t> byName;
    for (const auto& chip : data.Chips)
        byName[chip.ChipName] = chip.StatusLayout;
    const std::pair<const char*, int32_t> cases[] = {{"W25Q64JV", slWinbond},  {"W25Q256JV", slWinbondBp3},
                                                     {"GD25Q64C", slWinbond},  {"MX25L6406E", slMacronix},
                                                     {"SST25VF016B", slSst25}, {"SST26VF064B", slSst26},
                                                     {"EN25Q64", slCommon}};
    for (const auto& [name, layout] : cases) {
        ASSERT_TRUE(byName.count(name)) << name;
        EXPECT_EQ(byName[name], layout) << name;
    }
}

} // namespace
