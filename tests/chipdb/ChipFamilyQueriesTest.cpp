#include "ChipDatabaseWriter.h"
#include "ChipSchema.h"
#include "TDM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

// Duoco makes 24 and 93 EEPROMs, Spico 25 EEPROMs only, Flashco SPI flash only.
TChipData FamilyData() {
    TChipData data;
    auto row = [&](const char* Maker, const char* Name, int32_t Size, int32_t ChipType) -> TChipRow& {
        TChipRow chip;
        chip.Manufacture = Maker;
        chip.ChipName = Name;
        chip.Size = Size;
        chip.ChipSize = CapacityText(Size);
        chip.ChipType = ChipType;
        data.Chips.push_back(chip);
        data.Origins.push_back(Name);
        return data.Chips.back();
    };
    row("Duoco", "DU24C02", 256, 2).SectorSize = 8;
    TChipRow& spiEeprom = row("Spico", "SP25C040", 512, ChipTypeCode::SpiEeprom);
    spiEeprom.SectorSize = 16;
    spiEeprom.AddressBytes = 1;
    row("Flashco", "FL25Q16", 2097152, ChipTypeCode::SpiFlash).SectorSize = 4096;
    TChipRow& microwire = row("Duoco", "DU93C66", 512, ChipTypeCode::Microwire);
    microwire.Organization = 3;
    microwire.AddressBits8 = 9;
    microwire.AddressBits16 = 8;
    FinishChipData(data);
    return data;
}

class ChipFamilyQueriesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Folder = std::filesystem::temp_directory_path() / ("vellcrest-families-" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        WriteChipDatabase(FamilyData(), (Folder / ChipSchema::FileName).string());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Folder); }

    static std::filesystem::path Folder;
    TDM DM{Folder.string() + "/", ""};
};
std::filesystem::path ChipFamilyQueriesTest::Folder;

TEST_F(ChipFamilyQueriesTest, EachFamilyListsItsMakersAndChips) {
    struct Expected {
        Family Of;
        std::vector<std::string> Makers;
        const char* Maker;
        std::vector<std::string> Chips;
    };
    const Expected cases[] = {
        {fmEeprom24, {"Duoco"}, "Duoco", {"DU24C02"}},
        {fmSpiFlash25, {"Flashco"}, "Flashco", {"FL25Q16"}},
        {fmSpiEeprom25, {"Spico"}, "Spico", {"SP25C040"}},
        {fmMicrowire93, {"Duoco"}, "Duoco", {"DU93C66"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> makers{"stale"}, chips{"stale"}, ids;
        DM.GetManuNameList(makers, c.Of);
        EXPECT_EQ(makers, c.Makers) << FamilyCaptions[c.Of];
        DM.GetChipNameList(chips, ids, c.Of, c.Maker);
        EXPECT_EQ(chips, c.Chips) << FamilyCaptions[c.Of];
        EXPECT_EQ(ids.size(), chips.size());
    }
}

TEST_F(ChipFamilyQueriesTest, ChipInfoCarriesTheFamilyFields) {
    TChipInfo info;
    DM.GetChipInfoList(2, fmSpiEeprom25, info);
    EXPECT_EQ(info.ChipName, "SP25C040");
    EXPECT_EQ(FamilyOfChipType(info.ChipType), fmSpiEeprom25);
    EXPECT_EQ(info.SectorSize, 16);
    EXPECT_EQ(info.AddressBytes, 1);
    DM.GetChipInfoList(4, fmMicrowire93, info);
    EXPECT_EQ(info.ChipName, "DU93C66");
    EXPECT_EQ(info.Organization, 3);
    EXPECT_EQ(info.AddressBits8, 9);
    EXPECT_EQ(info.AddressBits16, 8);
    EXPECT_EQ(info.AddressBytes, 0) << "a 93 row has no SPI address bytes";
}

TEST_F(ChipFamilyQueriesTest, TheSearchShowsEveryFamily) {
    DM.OpenChipSearch(TDM::ChipSearchFilter("c0"));
    std::vector<Family> families;
    for (const auto& row : DM.ReadChipRows())
        families.push_back(FamilyOfChipType(row.ChipType));
    EXPECT_EQ(families, (std::vector<Family>{fmEeprom24, fmSpiEeprom25}));
    DM.OpenChipSearch(TDM::ChipSearchFilter("93c"));
    const auto rows = DM.ReadChipRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(FamilyOfChipType(rows[0].ChipType), fmMicrowire93);
}

TEST(ShippedChipDatabase, ListsTheSpiAndMicrowireEeproms) {
    TDM dm("", "", SHIPPED_DATABASE);
    std::vector<std::string> makers, names, ids;
    dm.GetManuNameList(makers, fmSpiEeprom25);
    EXPECT_NE(std::find(makers.begin(), makers.end(), "Microchip"), makers.end());
    dm.GetChipNameList(names, ids, fmSpiEeprom25, "Microchip");
    auto it = std::find(names.begin(), names.end(), "25LC640");
    ASSERT_NE(it, names.end());
    TChipInfo info;
    dm.GetChipInfoList(std::stoi(ids[static_cast<size_t>(it - names.begin())]), fmSpiEeprom25, info);
    EXPECT_EQ(info.Size, 8192);
    EXPECT_EQ(info.SectorSize, 32);
    EXPECT_EQ(info.AddressBytes, 2);

    dm.GetManuNameList(makers, fmMicrowire93);
    EXPECT_NE(std::find(makers.begin(), makers.end(), "ST"), makers.end());
    dm.GetChipNameList(names, ids, fmMicrowire93, "ST");
    it = std::find(names.begin(), names.end(), "M93C66");
    ASSERT_NE(it, names.end());
    dm.GetChipInfoList(std::stoi(ids[static_cast<size_t>(it - names.begin())]), fmMicrowire93, info);
    EXPECT_EQ(info.Size, 512);
    EXPECT_EQ(info.Organization, 3);
    EXPECT_EQ(info.AddressBits8, 9);
    EXPECT_EQ(info.AddressBits16, 8);

    // The older families keep their lists: no 25 or 93 EEPROM among the 24 EEPROMs.
    dm.GetChipNameList(names, ids, fmEeprom24, "Microchip");
    EXPECT_FALSE(names.empty());
    EXPECT_EQ(std::find(names.begin(), names.end(), "25LC640"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "93LC66C"), names.end());
}

} // namespace
