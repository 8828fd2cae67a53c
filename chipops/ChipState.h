#pragma once

#include "TChipInfo.h"

#include <array>
#include <cstdint>

// The chip-type selector's two items: the operations branch on this index, not on ChipInfo.ChipType.
enum TChipTypeIndex : int { ctEeprom24 = 0, ctSpiFlash25 = 1 };

constexpr int TransferBufferSize = 4097;
using TTransferBuffer = std::array<uint8_t, TransferBufferSize>;

// The selected chip and the state every operation shares; one of each for the whole run.
extern TChipInfo ChipInfo;
extern int ChipTypeIndex;
// The length of the ChipBuffer and of every operation, file load, save and fill.
extern int32_t BufferSize;
// SPI read frames, one chunk of data to program, the EEPROM transfer area, identification answers.
extern TTransferBuffer TransferBuffer;
// One- and two-byte SPI command frames and comparison data.
extern TTransferBuffer ScratchBuffer;

// Back to the state before any chip was selected.
void ResetChipState();
