#pragma once

#include "Family.h"
#include "TChipInfo.h"
#include "TSelectedChip.h"

#include <array>
#include <cstdint>

// The first two families under their older names, which the operations still use.
inline constexpr Family ctEeprom24 = fmEeprom24;
inline constexpr Family ctSpiFlash25 = fmSpiFlash25;

constexpr int TransferBufferSize = 4097;
using TTransferBuffer = std::array<uint8_t, TransferBufferSize>;

// The selected chip and the state every operation shares; one of each for the whole run. The names
// below are its fields, for the code that does not take the chip as a value yet.
extern TSelectedChip SelectedChip;
extern TChipInfo& ChipInfo;
// The selected family; the operations branch on it, not on ChipInfo.ChipType.
extern Family& ChipTypeIndex;
// The length of the ChipBuffer and of every operation, file load, save and fill.
extern int32_t& BufferSize;
// SPI read frames, one chunk of data to program, the EEPROM transfer area, identification answers.
extern TTransferBuffer TransferBuffer;
// One- and two-byte SPI command frames and comparison data.
extern TTransferBuffer ScratchBuffer;

// Back to the state before any chip was selected.
void ResetChipState();
