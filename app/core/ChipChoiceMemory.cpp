#include "ChipChoiceMemory.h"

#include "ConfigKeys.h"
#include "TIniFile.h"

#include <cstdio>

namespace {

// "maker|name": the pair reads back as it was written, whatever the texts hold.
std::string ChoiceText(const TChipIdRow& Row) {
    return Row.Manufacture + "|" + Row.ChipName;
}

} // namespace

std::string ChipChoiceKey(const std::vector<TChipIdRow>& Candidates) {
    if (Candidates.empty())
        return {};
    const TChipIdRow& row = Candidates.front();
    char key[16];
    if (row.TypeID != 0 || row.CapacityID != 0)
        std::snprintf(key, sizeof key, "%02X%02X%02X", row.ManufactureID & 0xFF, row.TypeID & 0xFF,
                      row.CapacityID & 0xFF);
    else
        std::snprintf(key, sizeof key, "%02X%02X", row.ManufactureID & 0xFF, row.DeviceID & 0xFF);
    return key;
}

int RememberedChipChoice(const TIniFile& Config, const std::vector<TChipIdRow>& Candidates) {
    const std::string key = ChipChoiceKey(Candidates);
    if (key.empty())
        return -1;
    const std::string remembered = Config.ReadString(ConfigKeys::ChipChoice, key, "");
    for (size_t i = 0; i < Candidates.size(); ++i)
        if (!remembered.empty() && ChoiceText(Candidates[i]) == remembered)
            return static_cast<int>(i);
    return -1;
}

void RememberChipChoice(TIniFile& Config, const std::vector<TChipIdRow>& Candidates, int Chosen) {
    if (Chosen < 0 || static_cast<size_t>(Chosen) >= Candidates.size())
        return;
    Config.WriteString(ConfigKeys::ChipChoice, ChipChoiceKey(Candidates),
                       ChoiceText(Candidates[static_cast<size_t>(Chosen)]));
}
