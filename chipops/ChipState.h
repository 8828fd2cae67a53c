#pragma once

#include "Family.h"
#include "TChipInfo.h"
#include "TSelectedChip.h"

#include "TransferBuffer.h"

#include <cstdint>

// The selected chip and the state every operation shares; one of each for the whole run. The names
// below are its fields, for the code that does not take the chip as a value yet.
extern TSelectedChip SelectedChip;
extern TChipInfo& ChipInfo;
// The selected family; the operations branch on it, not on ChipInfo.ChipType.
extern Family& ChipTypeIndex;
// The length of the ChipBuffer and of every operation, file load, save and fill.
extern int32_t& BufferSize;
// The word size of a 93-series part.
extern TMicrowireSelection& MicrowireSelection;
// SPI read frames, one chunk of data to program, the EEPROM transfer area, identification answers.
extern TTransferBuffer TransferBuffer;
// One- and two-byte SPI command frames and comparison data.
extern TTransferBuffer ScratchBuffer;

// Back to the state before any chip was selected.
void ResetChipState();
