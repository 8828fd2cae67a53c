#include "TChipSelection.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Two families: EEPROM makers Atmel (2 chips) and ST (1 chip); SPI makers Atmel (2 chips), EON (none
// listed) and Winbond (3 chips).
struct FakeQueries : TChipQueries {
    struct Chip {
        int ID;
        int Family;
        std::string Maker, Name;
    };
    std::vector<Chip> Chips{{1, 0, "Atmel", "AT24C01"},   {2, 0, "Atmel", "AT24C02"},
                            {3, 0, "ST", "M24C64"},       {4, 1, "Atmel", "AT25F512"},
                            {5, 1, "Atmel", "AT26DF041"}, {6, 1, "Winbond", "W25Q16"},
                            {7, 1, "Winbond", "W25Q32"},  {8, 1, "Winbond", "W25Q64"}};
    std::map<int, std::vector<std::string>> Makers{{0, {"Atmel", "ST"}}, {1, {"Atmel", "EON", "Winbond"}}};
    std::vector<std::pair<int, int>> Loaded; // (ID, family)

    void GetManuNameList(std::vector<std::string>& Items, Family ChipType) override {
        Items = Makers[ChipType];
    }
    void GetChipNameList(std::vector<std::string>& Items, std::vector<std::string>& IDs, Family ChipType,
                         const std::string& Manufacture, std::vector<std::string>& Voltages) override {
        Items.clear();
        IDs.clear();
        Voltages.clear();
        for (const auto& chip : Chips)
            if (chip.Family == ChipType && chip.Maker == Manufacture) {
                Items.push_back(chip.Name);
                IDs.push_back(std::to_string(chip.ID));
                Voltages.push_back(chip.Name == "W25Q16" ? "1.8V" : "");
            }
    }
    void GetChipInfoList(int ID, Family Detail, TChipInfo& Chip) override {
        Loaded.emplace_back(ID, Detail);
        Chip.ID = ID;
    }
};

class ChipSelectionTest : public ::testing::Test {
protected:
    std::string Shown() const {
        if (Selection.ManufactureIndex() < 0 || Selection.ChipIndex() < 0)
            return "none";
        return Selection.Manufacturers()[Selection.ManufactureIndex()] + "/" +
               Selection.ChipNames()[Selection.ChipIndex()];
    }

    FakeQueries Queries;
    int Loads = 0;
    TSelectedChip Chip;
    TChipSelection Selection{Queries, Chip, [this] { ++Loads; }};
};

TEST_F(ChipSelectionTest, EachFamilyRemembersItsManufacturerAndChip) {
    Selection.cbChipTypeChange(1);
    EXPECT_EQ(Shown(), "Atmel/AT25F512");
    EXPECT_EQ(Chip.Family, ctSpiFlash25);
    Selection.cbManufactureChange(2);
    Selection.cbChipNameChange(2);
    EXPECT_EQ(Shown(), "Winbond/W25Q64");
    Selection.cbChipTypeChange(0);
    EXPECT_EQ(Shown(), "Atmel/AT24C01");
    EXPECT_EQ(Queries.Loaded.back(), (std::pair<int, int>{1, 0})) << "an EEPROM loads without detail";
    Selection.cbChipTypeChange(1);
    EXPECT_EQ(Shown(), "Winbond/W25Q64");
    EXPECT_EQ(Queries.Loaded.back(), (std::pair<int, int>{8, 1}));
    EXPECT_EQ(Selection.RememberedManuIndex, (std::array<int, FamilyCount>{0, 2, 0, 0}));
    EXPECT_EQ(Selection.RememberedChipIndex, (std::array<int, FamilyCount>{0, 2, 0, 0}));
}

TEST_F(ChipSelectionTest, RememberedPositionsThatDoNotFitSelectTheFirstEntry) {
    const std::pair<int, int> cases[] = {{-1, -1}, {7, 9}, {2, 5}};
    for (const auto& [manu, chip] : cases) {
        Selection.RememberedManuIndex = {manu, manu, manu, manu};
        Selection.RememberedChipIndex = {chip, chip, chip, chip};
        Selection.cbChipTypeChange(1);
        const std::string expected = manu == 2 ? "Winbond/W25Q16" : "Atmel/AT25F512";
        EXPECT_EQ(Shown(), expected) << manu << "," << chip;
    }
}

TEST_F(ChipSelectionTest, EveryChoiceLoadsTheChipAgain) {
    Selection.cbChipTypeChange(1);
    const int before = Loads;
    Selection.cbChipNameChange(0);
    Selection.cbChipNameChange(0);
    EXPECT_EQ(Loads, before + 2) << "choosing a chip re-creates the buffer even for the same chip";
}

TEST_F(ChipSelectionTest, AManufacturerWithoutChipsLeavesNothingToLoad) {
    Selection.cbChipTypeChange(1);
    const int before = Loads;
    Selection.cbManufactureChange(1); // EON
    EXPECT_TRUE(Selection.ChipNames().empty());
    EXPECT_EQ(Selection.ChipIndex(), -1);
    EXPECT_EQ(Loads, before);
}

// The lists mark 1.8 V parts: each listed chip's voltage stays beside its name, whichever way the list
// was filled, and goes with it.
TEST_F(ChipSelectionTest, EachListedChipKeepsItsVoltage) {
    Selection.cbChipTypeChange(1);
    Selection.cbManufactureChange(2); // Winbond
    EXPECT_EQ(Selection.ChipVoltages(), (std::vector<std::string>{"1.8V", "", ""}));
    Selection.SelectChip(0, "Atmel", "AT25F512");
    EXPECT_EQ(Selection.ChipVoltages(), (std::vector<std::string>{"", ""}));
    Selection.cbManufactureChange(1); // EON: no chips
    EXPECT_TRUE(Selection.ChipVoltages().empty());
}

TEST_F(ChipSelectionTest, SelectChipSwitchesFamilyAndPicture) {
    Selection.cbChipTypeChange(1);
    Selection.SelectChip(3, "st", "m24c64"); // case is ignored
    EXPECT_EQ(Selection.FamilyIndex(), 0);
    EXPECT_EQ(Chip.Family, ctEeprom24);
    EXPECT_EQ(Selection.PictureFamily(), 0) << "the socket picture shows where the chip chosen sits";
    EXPECT_EQ(Shown(), "ST/M24C64");
    EXPECT_EQ(Queries.Loaded.back(), (std::pair<int, int>{3, 0}));
    EXPECT_EQ(Selection.RememberedManuIndex[0], 1);
}

TEST_F(ChipSelectionTest, SelectingTheSelectedChipChangesNothing) {
    Selection.cbChipTypeChange(1);
    Selection.SelectChip(0, "Winbond", "W25Q32");
    const int before = Loads;
    Selection.SelectChip(0, "Winbond", "W25Q32");
    EXPECT_EQ(Loads, before);
    EXPECT_EQ(Shown(), "Winbond/W25Q32");
}

TEST_F(ChipSelectionTest, AnUnknownChipOfAnotherFamilyIsNotTakenFromTheOldList) {
    Selection.cbChipTypeChange(1);
    const int before = Loads;
    Selection.SelectChip(5, "Nobody", "AT25F512");
    EXPECT_EQ(Selection.FamilyIndex(), 0);
    EXPECT_EQ(Loads, before);
    EXPECT_EQ(Shown(), "none");
}

} // namespace
