#pragma once

#include "TOperationRange.h"

#include <cstdint>
#include <string>

// --range START:END: hex with 0x or decimal, END exclusive, both within a chip of ChipSize bytes.
// Throws ECliUsage for anything else.
[[nodiscard]] TOperationRange ParseCliRange(const std::string& Text, uint32_t ChipSize);

// A range to erase on an SPI flash must be whole sectors of SectorSize bytes: the erase would clear the
// bytes around it too. Throws ECliUsage naming the sectors that cover the range.
void CheckEraseRange(TOperationRange Range, uint32_t SectorSize, uint32_t ChipSize);
