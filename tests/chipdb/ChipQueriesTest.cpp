#include "ChipDatabaseWriter.h"
#include "ChipSchema.h"
#include "NqDBFileIO.h"
#include "NqDBWriter.h"
#include "NqHostHooks.h"
#include "TDM.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Acme makes chips of both families, Flashco SPI flash only, Romco EEPROMs only; Emptyco is listed as
// an SPI maker but has no chips.
TChipData SmallData() {
    TChipData data;
    auto spi = [&](const char* maker, const char* name, int32_t size, int32_t id0, int32_t type,
                   int32_t device) {
        TChipRow row;
        row.Manufacture = maker;
        row.ChipName = name;
        row.Size = size;
        row.ChipSize = CapacityText(size);
        row.SectorSize = 4096;
        row.ManufactureID = id0;
        row.TypeID = type;
        row.CapacityID = 0x17;
        row.DeviceID = device;
        const int32_t commands[17] = {0x06, 0x04, 0x05, 0x50, 0x01, 0x00, 0x03, 0x0B, 0,
                                      0x02, 0x20, 0xD8, 0xC7, 0xB9, 0xAB, 0x9F, 0x90};
        std::copy(std::begin(commands), std::end(commands), row.Commands);
        data.Chips.push_back(row);
        data.Origins.push_back(name);
    };
    auto eeprom = [&](const char* maker, const char* name, int32_t size, int32_t model) {
        TChipRow row;
        row.Manufacture = maker;
        row.ChipName = name;
        row.Size = size;
        row.ChipSize = CapacityText(size);
        row.SectorSize = 8;
        row.ChipType = model + 1;
        data.Chips.push_back(row);
        data.Origins.push_back(name);
    };
    spi("Acme", "AC25Q64", 8388608, 0xEF, 0x40, 0x16);
    eeprom("Acme", "AC24C02", 256, 1);
    spi("Flashco", "FL25A", 1048576, 0xC2, 0x20, 0x13);
    spi("Flashco", "FL25B", 1048576, 0xC2, 0x30, 0x13);
    eeprom("Romco", "RC24C64", 8192, 6);
    FinishChipData(data);
    data.Manufacturers.push_back({"Emptyco", 1});
    return data;
}

class ChipQueriesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Folder = std::filesystem::temp_directory_path() / ("vellcrest-chipdb-" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        WriteChipDatabase(SmallData(), (Folder / ChipSchema::FileName).string());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Folder); }

    static std::filesystem::path Folder;
    TDM DM{Folder.string() + "/", ""};
};
std::filesystem::path ChipQueriesTest::Folder;

TEST_F(ChipQueriesTest, ManufacturersOfBothFamiliesAreListedForEach) {
    std::vector<std::string> items{"stale"};
    DM.GetManuNameList(items, fmEeprom24);
    EXPECT_EQ(items, (std::vector<std::string>{"Acme", "Romco"}));
    DM.GetManuNameList(items, fmSpiFlash25);
    EXPECT_EQ(items, (std::vector<std::string>{"Acme", "Flashco", "Emptyco"}));
}

TEST_F(ChipQueriesTest, ChipListsSplitByFamily) {
    std::vector<std::string> items{"stale"}, ids{"stale"};
    DM.GetChipNameList(items, ids, fmEeprom24, "Acme");
    EXPECT_EQ(items, (std::vector<std::string>{"AC24C02"}));
    EXPECT_EQ(ids, (std::vector<std::string>{"2"}));
    DM.GetChipNameList(items, ids, fmSpiFlash25, "Acme");
    EXPECT_EQ(items, (std::vector<std::string>{"AC25Q64"}));
    DM.GetChipNameList(items, ids, fmSpiFlash25, "Flashco");
    EXPECT_EQ(items, (std::vector<std::string>{"FL25A", "FL25B"}));
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "4"}));
    DM.GetChipNameList(items, ids, fmEeprom24, "Flashco");
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(ids.empty());
    DM.GetChipNameList(items, ids, fmSpiFlash25, "Emptyco");
    EXPECT_TRUE(items.empty());
}

TEST_F(ChipQueriesTest, ChipInfoFollowsTheDetailRule) {
    TChipInfo info;
    DM.GetChipInfoList(1, fmSpiFlash25, info);
    EXPECT_EQ(info.ChipName, "AC25Q64");
    EXPECT_EQ(info.ChipSize, "64 Mbit (8 MB)");
    EXPECT_EQ(info.Size, 8388608);
    EXPECT_EQ(info.ManufactureID, 0xEF);
    EXPECT_EQ(info.DeviceID, 0x16);
    EXPECT_EQ(info.RDID, 0x9F);
    EXPECT_EQ(info.CE, 0xC7);

    // An EEPROM after an SPI flash: only the first six fields change.
    DM.GetChipInfoList(5, fmEeprom24, info);
    EXPECT_EQ(info.ChipName, "RC24C64");
    EXPECT_EQ(info.ChipType, 7);
    EXPECT_EQ(info.Size, 8192);
    EXPECT_EQ(info.SectorSize, 4096);
    EXPECT_EQ(info.ManufactureID, 0xEF);
    EXPECT_EQ(info.CE, 0xC7);

    // No such row: nothing changes.
    const TChipInfo before = info;
    DM.GetChipInfoList(99, fmSpiFlash25, info);
    EXPECT_EQ(info.ChipName, before.ChipName);
    EXPECT_EQ(info.ID, before.ID);
}

TEST_F(ChipQueriesTest, DetectionFindsEveryRowWithTheIds) {
    const auto rows = DM.FindChipsByIds(0xC2, 0x13);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ChipName, "FL25A");
    EXPECT_EQ(rows[1].TypeID, 0x30);
    EXPECT_TRUE(DM.FindChipsByIds(0x12, 0x78).empty());
}

TEST_F(ChipQueriesTest, ChipSearchMatchesAnywhereInTheName) {
    EXPECT_EQ(TDM::ChipSearchFilter(" EN25*80\t"), "ChipName like '%EN25%80%'");
    EXPECT_EQ(TDM::ChipSearchFilter("  "), "");
    DM.OpenChipSearch(TDM::ChipSearchFilter("25*B"));
    const auto rows = DM.ReadChipRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ChipName, "FL25B");
    DM.OpenChipSearch("");
    EXPECT_EQ(DM.ChipTable().RecordCount(), 5);
}

TEST_F(ChipQueriesTest, ChipSearchTakesEveryTypedTextLiterallyAndIgnoresCase) {
    EXPECT_EQ(TDM::QuotedFilterText("it's"), "'it''s'");
    EXPECT_EQ(TDM::ChipSearchFilter("A'B"), "ChipName like '%A''B%'");
    const struct {
        const char* Typed;
        std::vector<std::string> Found;
    } cases[] = {
        {"fl25", {"FL25A", "FL25B"}},   {"Ac25q", {"AC25Q64"}}, {"'", {}},           {"''", {}},
        {"x' OR ChipName like '%", {}}, {"%' or 'a'='a", {}},   {"25*b", {"FL25B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        DM.OpenChipSearch(TDM::ChipSearchFilter(c.Typed));
        std::vector<std::string> found;
        for (const auto& row : DM.ReadChipRows())
            found.push_back(row.ChipName);
        EXPECT_EQ(found, c.Found);
    }
    // The other queries compare as before: a manufacturer's name is matched as stored.
    std::vector<std::string> names, ids;
    DM.GetChipNameList(names, ids, fmSpiFlash25, "flashco");
    EXPECT_TRUE(names.empty());
    DM.GetChipNameList(names, ids, fmSpiFlash25, "Flashco");
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(ChipQueriesTest, AManufacturerWithAQuoteIsAskedForLiterally) {
    std::vector<std::string> names, ids;
    EXPECT_NO_THROW(DM.GetChipNameList(names, ids, fmSpiFlash25, "O'Brien"));
    EXPECT_TRUE(names.empty());
    EXPECT_NO_THROW(DM.GetChipNameList(names, ids, fmSpiFlash25, "x') OR (ChipType <> 99"));
    EXPECT_TRUE(names.empty()) << "a crafted name must not widen the query";
}

TEST_F(ChipQueriesTest, QueriesLeaveTheBusyIndicatorAlone) {
    int calls = 0;
    TNqHostHooks::SetBusyIndicator([&calls](bool) { ++calls; });
    std::vector<std::string> names, ids;
    DM.GetManuNameList(names, fmSpiFlash25);
    DM.GetChipNameList(names, ids, fmSpiFlash25, "Flashco");
    DM.OpenChipSearch(TDM::ChipSearchFilter("FL"));
    (void)DM.ReadChipRows();
    TNqHostHooks::SetBusyIndicator({});
    EXPECT_EQ(calls, 0);
}

TEST_F(ChipQueriesTest, AMissingDatabaseIsAnEngineError) {
    TDM missing("/nonexistent-folder/", "");
    std::vector<std::string> items;
    EXPECT_ANY_THROW(missing.GetManuNameList(items, fmEeprom24));
}

// A chip list as files written before chips above 16 MiB were listed have it: the first 28 fields only.
void WriteOldChipDatabase(const std::string& Path) {
    TNqNewDatabase options;
    options.Encrypted = true;
    options.EncryptAlgoName = "Blowfish";
    options.EncryptMode = 1;
    options.Password = ChipSchema::DatabasePassword;
    TNqDBWriter::CreateDatabaseFile(Path, options);
    {
        TNqDBFileIO file;
        file.OpenFile(Path, mtDisk, true);
        ASSERT_TRUE(file.CheckPassword(ChipSchema::DatabasePassword));
        TNqNewTable table;
        table.Name = ChipSchema::ChipList;
        for (int i = 0; i < ChipSchema::ChipFieldCount; ++i)
            table.Fields.push_back({ChipSchema::ChipFields[i], (i >= 1 && i <= 3) ? ftString : ftInteger,
                                    (i >= 1 && i <= 3) ? ChipSchema::NameSize : 0, 0});
        TNqDBWriter::AddTable(file, table);
        file.FlushFile();
    }
    TNqDatabase database;
    database.SetDatabaseName(Path);
    database.SetPassword(ChipSchema::DatabasePassword);
    TNqTable table;
    table.SetDatabase(&database);
    table.SetPassword(ChipSchema::DatabasePassword);
    table.SetTableName(ChipSchema::ChipList);
    table.Open();
    table.Append();
    table.FieldByName("ID").SetAsInteger(1);
    table.FieldByName("ChipName").SetAsString("OLD25Q128");
    table.FieldByName("Size").SetAsInteger(16777216);
    table.FieldByName("READ").SetAsInteger(0x03);
    table.Post();
    table.Close();
    database.Close();
}

TEST(OlderChipDatabase, RowsWithoutTheAddressFieldsAreThreeByteChips) {
    const auto path =
        std::filesystem::temp_directory_path() / ("vellcrest-oldchipdb-" + std::to_string(getpid()));
    std::filesystem::remove(path);
    WriteOldChipDatabase(path.string());
    TDM dm("", "", path.string());
    TChipInfo info;
    info.AddressMode = amSwitched; // left from a large chip selected before
    info.READ4 = info.EN4B = 0x77;
    dm.GetChipInfoList(1, fmSpiFlash25, info);
    std::filesystem::remove(path);
    EXPECT_EQ(info.ChipName, "OLD25Q128");
    EXPECT_EQ(info.READ, 0x03);
    EXPECT_EQ(info.AddressMode, amThreeByte);
    EXPECT_EQ(info.READ4, 0);
    EXPECT_EQ(info.EN4B, 0);
    EXPECT_FALSE(info.UsesFourByteAddresses());
}

TEST(OlderChipDatabase, HasNoRowsOfTheNewerFamilies) {
    const auto path =
        std::filesystem::temp_directory_path() / ("vellcrest-oldfamilies-" + std::to_string(getpid()));
    std::filesystem::remove(path);
    WriteOldChipDatabase(path.string());
    TDM dm("", "", path.string());
    std::vector<std::string> names, ids;
    dm.GetChipNameList(names, ids, fmSpiEeprom25, "");
    EXPECT_TRUE(names.empty());
    dm.GetChipNameList(names, ids, fmMicrowire93, "");
    EXPECT_TRUE(names.empty());
    dm.GetChipNameList(names, ids, fmSpiFlash25, "");
    EXPECT_EQ(names, (std::vector<std::string>{"OLD25Q128"}));
    TChipInfo info;
    info.AddressBytes = info.Organization = 7; // left from a chip selected before
    dm.GetChipInfoList(1, fmSpiEeprom25, info);
    std::filesystem::remove(path);
    EXPECT_EQ(info.AddressBytes, 0);
    EXPECT_EQ(info.Organization, 0);
}

TEST(ShippedChipDatabase, OpensListsEveryMakerAndKnowsAW25Q64) {
    TDM dm("", "", SHIPPED_DATABASE);
    std::vector<std::string> eeprom, spi;
    dm.GetManuNameList(eeprom, fmEeprom24);
    dm.GetManuNameList(spi, fmSpiFlash25);
    EXPECT_GE(eeprom.size(), 10u);
    EXPECT_GE(spi.size(), 25u);
    EXPECT_NE(std::find(spi.begin(), spi.end(), "Winbond"), spi.end());

    std::vector<std::string> names, ids;
    dm.GetChipNameList(names, ids, fmSpiFlash25, "Winbond");
    const auto it = std::find(names.begin(), names.end(), "W25Q64FV");
    ASSERT_NE(it, names.end());
    TChipInfo info;
    dm.GetChipInfoList(std::stoi(ids[static_cast<size_t>(it - names.begin())]), fmSpiFlash25, info);
    EXPECT_EQ(info.Size, 8388608);
    EXPECT_EQ(info.ManufactureID, 0xEF);
    EXPECT_EQ(info.TypeID, 0x40);
    EXPECT_EQ(info.CapacityID, 0x17);
    EXPECT_EQ(info.DeviceID, 0x16);
    EXPECT_EQ(info.PP, 0x02);
    EXPECT_EQ(info.ChipSize, "64 Mbit (8 MB)");
    EXPECT_FALSE(info.UsesFourByteAddresses());
}

// The information of the first row of Maker whose name is Name.
TChipInfo ShippedChip(TDM& Dm, const std::string& Maker, const std::string& Name) {
    std::vector<std::string> names, ids;
    Dm.GetChipNameList(names, ids, fmSpiFlash25, Maker);
    const auto it = std::find(names.begin(), names.end(), Name);
    TChipInfo info;
    if (it == names.end())
        ADD_FAILURE() << Maker << " " << Name << " is not listed";
    else
        Dm.GetChipInfoList(std::stoi(ids[static_cast<size_t>(it - names.begin())]), fmSpiFlash25, info);
    return info;
}

TEST(ShippedChipDatabase, ListsLargeAndOlderChipsWithTheirAddressing) {
    TDM dm("", "", SHIPPED_DATABASE);
    const TChipInfo w25 = ShippedChip(dm, "Winbond", "W25Q256JV");
    EXPECT_EQ(w25.Size, 33554432);
    EXPECT_EQ(w25.ChipSize, "256 Mbit (32 MB)");
    EXPECT_EQ(w25.AddressMode, amSwitched);
    EXPECT_EQ(w25.EN4B, 0xB7);
    EXPECT_EQ(w25.EX4B, 0xE9);
    EXPECT_TRUE(w25.UsesFourByteAddresses());
    EXPECT_FALSE(w25.UsesFourByteCommands());

    const TChipInfo s25 = ShippedChip(dm, "Spansion", "S25FL512S");
    EXPECT_EQ(s25.Size, 67108864);
    EXPECT_EQ(s25.AddressMode, amFourByte);
    EXPECT_EQ(s25.READ4, 0x13);
    EXPECT_EQ(s25.FASTREAD4, 0x0C);
    EXPECT_EQ(s25.PP4, 0x12);
    EXPECT_EQ(s25.SE4, 0xDC);
    EXPECT_TRUE(s25.UsesFourByteCommands());

    const TChipInfo old = ShippedChip(dm, "Atmel", "AT25F1024");
    EXPECT_EQ(old.Size, 131072);
    EXPECT_EQ(old.RDID, 0x15);
    EXPECT_EQ(old.DeviceID, 0x60);
}

} // namespace
