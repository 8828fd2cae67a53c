#pragma once

#include "ChipIdentification.h"
#include "TChipInfo.h"

#include <optional>

// The name an SFDP-only chip goes by: it is no database chip, and every place that shows it says so.
inline constexpr const char* SfdpChipName = "SFDP flash";
inline constexpr const char* SfdpChipMaker = "(from SFDP)";

// A chip description made from what a chip without a database row says about itself in its parameter
// table: size, erase sizes and opcodes, address mode; every other command is the one all 25-series
// flashes share. Nothing when the table was not read, or describes a chip the program cannot handle
// (larger than it handles, or without an erase type).
[[nodiscard]] std::optional<TChipInfo> SfdpChipInfo(const TChipIdAnswers& Answers);
