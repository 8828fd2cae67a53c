#pragma once

#include "Family.h"
#include "TChipInfo.h"
#include "TMicrowireSelection.h"

#include <cstdint>

// The chip the operations work on. The chip selection (or detection, or the command line's --chip)
// fills it in, the host that owns it re-creates the buffer at its size, and the chip operations and the
// dialogs read it; nothing else keeps a chip.
struct TSelectedChip {
    // The database row (or the row made from the chip's parameter table).
    TChipInfo ChipInfo;
    // The family the operations branch on, not ChipInfo.ChipType. Choosing a family sets it before a
    // chip of it is loaded.
    ::Family Family = fmEeprom24;
    // The length of the ChipBuffer and of every operation, file load, save and fill.
    int32_t BufferSize = 0;
    // The word size of a 93-series part.
    TMicrowireSelection Microwire;
};
