#include "ChipData.h"
#include "ChipSchema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

const std::string SpiEepromHeader = "Manufacture,ChipName,Size,PageSize,AddressBytes,Notes,Source\n";
const std::string MicrowireHeader = "Manufacture,ChipName,Size,Organization,AddressBits,Notes,Source\n";

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const TChipRow& Named(const TChipData& Data, const std::string& Name) {
    for (const auto& row : Data.Chips)
        if (row.ChipName == Name)
            return row;
    throw std::runtime_error(Name + " not found");
}

TEST(ChipFamilyData, RowsCarryTheirFamilyAndGeometry) {
    TChipData data;
    AddSpiEepromCsv(data,
                    SpiEepromHeader + "Microchip,25LC640,8192,32,2,,\nMicrochip,25LC040,512,16,1,,\n"
                                      "ST,M95M02,262144,256,3,,\n",
                    "spi.csv");
    AddMicrowireCsv(data,
                    MicrowireHeader +
                        "Microchip,93LC66C,512,8/16,x8:9;x16:8,,\nMicrochip,93LC66A,512,8,x8:9,,\n"
                        "Microchip,93LC66B,512,16,x16:8,,\n",
                    "mw.csv");
    FinishChipData(data);
    const TChipRow& c640 = Named(data, "25LC640");
    EXPECT_EQ(FamilyOfChipType(c640.ChipType), fmSpiEeprom25);
    EXPECT_EQ(c640.SectorSize, 32) << "the page size";
    EXPECT_EQ(c640.AddressBytes, 2);
    EXPECT_EQ(c640.ChipSize, "64 Kbit (8 KB)");
    EXPECT_EQ(Named(data, "25LC040").AddressBytes, 1);
    EXPECT_EQ(Named(data, "M95M02").AddressBytes, 3);

    struct Expected {
        const char* Name;
        int32_t Organization, Bits8, Bits16, Page;
    };
    for (const Expected& e : {Expected{"93LC66C", 3, 9, 8, 2}, Expected{"93LC66A", 1, 9, 0, 1},
                              Expected{"93LC66B", 2, 0, 8, 2}}) {
        const TChipRow& row = Named(data, e.Name);
        EXPECT_EQ(FamilyOfChipType(row.ChipType), fmMicrowire93) << e.Name;
        EXPECT_EQ(row.Organization, e.Organization) << e.Name;
        EXPECT_EQ(row.AddressBits8, e.Bits8) << e.Name;
        EXPECT_EQ(row.AddressBits16, e.Bits16) << e.Name;
        EXPECT_EQ(row.SectorSize, e.Page) << e.Name;
    }
}

TEST(ChipFamilyData, ManufacturerTypesKeepTheOlderCodesAndMarkTheNewFamilies) {
    EXPECT_EQ(ChipSchema::ManuTypeOf(1u << fmEeprom24), 0);
    EXPECT_EQ(ChipSchema::ManuTypeOf(1u << fmSpiFlash25), 1);
    EXPECT_EQ(ChipSchema::ManuTypeOf((1u << fmEeprom24) | (1u << fmSpiFlash25)), 2);
    const int32_t both = ChipSchema::ManuTypeOf((1u << fmEeprom24) | (1u << fmMicrowire93));
    EXPECT_TRUE(ChipSchema::ManuTypeMakes(both, fmEeprom24));
    EXPECT_TRUE(ChipSchema::ManuTypeMakes(both, fmMicrowire93));
    EXPECT_FALSE(ChipSchema::ManuTypeMakes(both, fmSpiFlash25));
    EXPECT_FALSE(ChipSchema::ManuTypeMakes(both, fmSpiEeprom25));
    EXPECT_TRUE(ChipSchema::ManuTypeMakes(2, fmSpiFlash25));
    EXPECT_FALSE(ChipSchema::ManuTypeMakes(2, fmSpiEeprom25)) << "2 is 'both older families', not family 2";
    EXPECT_FALSE(ChipSchema::ManuTypeMakes(99, fmEeprom24));

    TChipData data;
    AddSpiEepromCsv(data, SpiEepromHeader + "Onlyspi,OS25C02,256,16,1,,\n", "spi.csv");
    AddMicrowireCsv(data, MicrowireHeader + "Onlyspi,OS93C46,128,8,x8:7,,\n", "mw.csv");
    FinishChipData(data);
    ASSERT_EQ(data.Manufacturers.size(), 1u);
    EXPECT_EQ(data.Manufacturers[0].Type,
              ChipSchema::ManuTypeFamilies + (1 << fmSpiEeprom25) + (1 << fmMicrowire93));
}

TEST(ChipFamilyData, FaultsOfTheDataNameTheirLine) {
    struct Case {
        std::string SpiEeprom, Microwire, Message;
    };
    const Case cases[] = {
        {SpiEepromHeader + "Microchip,25LC080,1024,16,1,,\n", "",
         "spi.csv:2: AddressBytes '1' does not fit Size 1024"},
        {SpiEepromHeader + "Microchip,25LC640,8192,32,4,,\n", "",
         "spi.csv:2: AddressBytes '4' does not fit Size 8192"},
        {SpiEepromHeader + "Microchip,25LC640,8192,24,2,,\n", "", "spi.csv:2: impossible PageSize '24'"},
        {SpiEepromHeader + "Microchip,25LC640,8192,16384,2,,\n", "",
         "spi.csv:2: impossible PageSize '16384'"},
        {SpiEepromHeader + "Microchip,25LC640,6144,32,2,,\n", "",
         "spi.csv:2: AddressBytes '2' does not fit Size 6144"},
        {SpiEepromHeader + "Microchip,25LC640,8192,32,2,,\nMicrochip,25LC640,8192,32,2,,\n", "",
         "spi.csv:3: Microchip 25LC640 is already listed at spi.csv:2"},
        {"", MicrowireHeader + "ST,M93C66,512,4,x8:9,,\n", "mw.csv:2: malformed Organization '4'"},
        {"", MicrowireHeader + "ST,M93C66,512,8/16,x8:8;x16:8,,\n",
         "mw.csv:2: impossible AddressBits 'x8:8;x16:8'"},
        {"", MicrowireHeader + "ST,M93C66,512,8/16,x8:9;x16:z,,\n",
         "mw.csv:2: impossible AddressBits 'x8:9;x16:z'"},
        {"", MicrowireHeader + "ST,M93C66,512,8,x16:8,,\n",
         "mw.csv:2: AddressBits do not fit Organization '8'"},
        {"", MicrowireHeader + "ST,M93C66,512,8/16,x8:9,,\n",
         "mw.csv:2: AddressBits do not fit Organization '8/16'"},
        {"", MicrowireHeader + "ST,M93C66,512,8,x8:40,,\n", "mw.csv:2: impossible AddressBits 'x8:40'"},
    };
    for (const auto& c : cases) {
        TChipData data;
        try {
            if (!c.SpiEeprom.empty())
                AddSpiEepromCsv(data, c.SpiEeprom, "spi.csv");
            if (!c.Microwire.empty())
                AddMicrowireCsv(data, c.Microwire, "mw.csv");
            FinishChipData(data);
            ADD_FAILURE() << "accepted: " << c.Message;
        } catch (const EChipDataError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
    }
}

TEST(ChipFamilyData, TheShippedTablesAreClean) {
    TChipData data;
    AddSpiEepromCsv(data, ReadFile(CHIP_DATA_DIR "/spi_eeprom.csv"), "spi_eeprom.csv");
    AddMicrowireCsv(data, ReadFile(CHIP_DATA_DIR "/microwire_eeprom.csv"), "microwire_eeprom.csv");
    ASSERT_NO_THROW(FinishChipData(data));
    EXPECT_EQ(data.Chips.size(), 264u + 86u);
    int inOpcode = 0;
    for (const auto& chip : data.Chips)
        if (chip.AddressBytes == 1 && chip.Size == 512)
            ++inOpcode;
    EXPECT_EQ(inOpcode, 4 + 8 + 20) << "the 512-byte parts that take address bit 8 in the opcode";
}

} // namespace
