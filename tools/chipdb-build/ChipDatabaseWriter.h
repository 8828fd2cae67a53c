#pragma once

#include "ChipData.h"

#include <string>

// Writes the chip data as a new database file protected with the database password: ManuList and
// ChipList, one record per row, through the engine's table writer. The file appears whole or not at
// all (it is built beside Path and renamed into place).
void WriteChipDatabase(const TChipData& Data, const std::string& Path);
