#include "ChipState.h"

TChipInfo ChipInfo;
int ChipTypeIndex = ctEeprom24;
int32_t BufferSize = 0;
TTransferBuffer TransferBuffer{};
TTransferBuffer ScratchBuffer{};

void ResetChipState() {
    ChipInfo = TChipInfo{};
    ChipTypeIndex = ctEeprom24;
    BufferSize = 0;
    TransferBuffer.fill(0);
    ScratchBuffer.fill(0);
}
