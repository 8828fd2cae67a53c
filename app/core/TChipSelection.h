#pragma once

#include "TChipQueries.h"
#include "TSelectedChip.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// The chip selection cascade: family -> manufacturer -> chip, with the manufacturer and chip last chosen
// remembered per family. The main window shows the three lists this holds and forwards the user's
// choices; every change runs the rest of the cascade, ending with the chip loaded into the host's
// TSelectedChip and the buffer re-created blank at the chip's size.
class TChipSelection {
public:
    // What happens when a chip has been loaded: the window resets the buffer to ChipInfo.Size bytes of
    // 0xFF, sets BufferSize, and refreshes the chip panel.
    using TChipLoaded = std::function<void()>;

    // Chip is where the selection puts the chip's row and family; it must outlive the selection.
    TChipSelection(TChipQueries& Queries, TSelectedChip& Chip, TChipLoaded OnChipLoaded);

    // The family list's entries, untranslated.
    static const std::array<const char*, FamilyCount> FamilyNames;

    // Remembered positions per family, as stored in Config.ini; -1 means "the first entry".
    std::array<int, FamilyCount> RememberedManuIndex{0, 0, 0, 0};
    std::array<int, FamilyCount> RememberedChipIndex{0, 0, 0, 0};

    // The user chose a family, a manufacturer or a chip (by position in its list).
    void cbChipTypeChange(int FamilyIndex);
    void cbManufactureChange(int Position);
    void cbChipNameChange(int Position);

    // Makes the lists show a chip (ChipType as the database codes it, see ChipTypeCode). Loads it only
    // when it is not already the selected chip. The family picture is left as it was.
    void SelectChip(int ChipType, const std::string& Manufacture, const std::string& ChipName);

    [[nodiscard]] int FamilyIndex() const { return Chosen; }
    // The family whose socket picture is shown: the family of the chip chosen last, however chosen.
    [[nodiscard]] int PictureFamily() const { return Picture; }
    [[nodiscard]] const std::vector<std::string>& Manufacturers() const { return ManuItems; }
    [[nodiscard]] int ManufactureIndex() const { return ManuIndex; }
    [[nodiscard]] const std::vector<std::string>& ChipNames() const { return ChipItems; }
    [[nodiscard]] const std::vector<std::string>& ChipIDs() const { return ChipValues; }
    // Each listed chip's supply voltage, as the database gives it (empty when unknown).
    [[nodiscard]] const std::vector<std::string>& ChipVoltages() const { return ChipVoltageItems; }
    [[nodiscard]] int ChipIndex() const { return ChipPosition; }

private:
    void FillChips(const std::string& Manufacture);
    void ClearChips();

    TChipQueries& Queries;
    TSelectedChip& Chip;
    TChipLoaded OnChipLoaded;
    int Chosen = -1; // the family shown, -1 before the first choice
    int Picture = -1;
    std::vector<std::string> ManuItems;
    int ManuIndex = -1;
    std::vector<std::string> ChipItems;
    std::vector<std::string> ChipValues;
    std::vector<std::string> ChipVoltageItems;
    int ChipPosition = -1;
};
