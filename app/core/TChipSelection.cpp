#include "TChipSelection.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

bool SameText(const std::string& A, const std::string& B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

int PositionOf(const std::vector<std::string>& Items, const std::string& Text) {
    const auto it = std::find_if(Items.begin(), Items.end(),
                                 [&](const std::string& item) { return SameText(item, Text); });
    return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
}

// A remembered position, or the first entry when it does not fit the list.
int Restored(int Remembered, size_t Count) {
    if (Count == 0)
        return -1;
    return Remembered < 0 || static_cast<size_t>(Remembered) >= Count ? 0 : Remembered;
}

} // namespace

const std::array<const char*, FamilyCount> TChipSelection::FamilyNames{
    FamilyCaptions[fmEeprom24], FamilyCaptions[fmSpiFlash25], FamilyCaptions[fmSpiEeprom25],
    FamilyCaptions[fmMicrowire93]};

TChipSelection::TChipSelection(TChipQueries& Queries, TSelectedChip& Chip, TChipLoaded OnChipLoaded)
    : Queries(Queries), Chip(Chip), OnChipLoaded(std::move(OnChipLoaded)) {}

void TChipSelection::cbChipTypeChange(int FamilyIndex) {
    // An index no family has (a hand-edited Config.ini) shows the first.
    const Family family = FamilyFromIndex(FamilyIndex);
    Queries.GetManuNameList(ManuItems, family);
    Chosen = family;
    Chip.Family = family;
    ManuIndex = Restored(RememberedManuIndex[family], ManuItems.size());
    Picture = family;
    cbManufactureChange(ManuIndex);
}

void TChipSelection::ClearChips() {
    ChipItems.clear();
    ChipValues.clear();
    ChipVoltageItems.clear();
}

void TChipSelection::FillChips(const std::string& Manufacture) {
    Queries.GetChipNameList(ChipItems, ChipValues, FamilyFromIndex(Chosen), Manufacture, ChipVoltageItems);
    if (ChipValues.size() != ChipItems.size())
        ChipValues.resize(ChipItems.size());
    ChipVoltageItems.resize(ChipItems.size());
}

void TChipSelection::cbManufactureChange(int Position) {
    if (Position < 0 || static_cast<size_t>(Position) >= ManuItems.size()) {
        // No manufacturer of this family: no chip to choose.
        ManuIndex = -1;
        ClearChips();
        ChipPosition = -1;
        return;
    }
    ManuIndex = Position;
    FillChips(ManuItems[static_cast<size_t>(Position)]);
    RememberedManuIndex[FamilyFromIndex(Chosen)] = Position;
    ChipPosition = Restored(RememberedChipIndex[FamilyFromIndex(Chosen)], ChipItems.size());
    cbChipNameChange(ChipPosition);
}

void TChipSelection::cbChipNameChange(int Position) {
    if (Position < 0 || static_cast<size_t>(Position) >= ChipItems.size()) {
        ChipPosition = -1;
        return;
    }
    ChipPosition = Position;
    const std::string& text = ChipValues[static_cast<size_t>(Position)];
    int id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error == std::errc() && end == text.data() + text.size())
        Queries.GetChipInfoList(id, FamilyFromIndex(Chosen), Chip.ChipInfo);
    RememberedChipIndex[FamilyFromIndex(Chosen)] = Position;
    if (OnChipLoaded)
        OnChipLoaded();
}

void TChipSelection::SelectChip(int ChipType, const std::string& Manufacture, const std::string& ChipName) {
    const Family family = FamilyOfChipType(ChipType);
    // The picture shows where to seat the chip, so it follows every way of choosing one.
    Picture = family;
    if (family != Chosen) {
        Chosen = family;
        Chip.Family = family;
        Queries.GetManuNameList(ManuItems, family);
        ManuIndex = -1;
        ClearChips();
        ChipPosition = -1;
    }
    const int m = PositionOf(ManuItems, Manufacture);
    if (m != ManuIndex) {
        ManuIndex = m;
        RememberedManuIndex[family] = m;
        if (m >= 0) {
            FillChips(ManuItems[static_cast<size_t>(m)]); // the list's spelling, which the database holds
        } else {
            ClearChips();
        }
        ChipPosition = -1;
    }
    const int c = PositionOf(ChipItems, ChipName);
    if (c != ChipPosition)
        cbChipNameChange(c < 0 ? 0 : c);
}
