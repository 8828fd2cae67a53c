#pragma once

#include "ChipMatching.h"

#include <string>
#include <vector>

class TIniFile;

// The chip the user last picked among several that share an ID, kept in Config.ini per ID so that the
// chooser offers it first next time. The key is the ID the candidates share: the three JEDEC bytes
// ("EF4017"), or the manufacturer/device pair of older parts ("1F60").
[[nodiscard]] std::string ChipChoiceKey(const std::vector<TChipIdRow>& Candidates);
// The index of the remembered chip among the candidates, -1 when none is remembered or it no longer fits.
[[nodiscard]] int RememberedChipChoice(const TIniFile& Config, const std::vector<TChipIdRow>& Candidates);
void RememberChipChoice(TIniFile& Config, const std::vector<TChipIdRow>& Candidates, int Chosen);
