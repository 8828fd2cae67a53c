#include "ChipState.h"

TSelectedChip SelectedChip;
TChipInfo& ChipInfo = SelectedChip.ChipInfo;
Family& ChipTypeIndex = SelectedChip.Family;
int32_t& BufferSize = SelectedChip.BufferSize;
TMicrowireSelection& MicrowireSelection = SelectedChip.Microwire;
TTransferBuffer TransferBuffer{};
TTransferBuffer ScratchBuffer{};

void ResetChipState() {
    // The word size stays: it is chosen again with the next 93-series part.
    const TMicrowireSelection microwire = SelectedChip.Microwire;
    SelectedChip = TSelectedChip{};
    SelectedChip.Microwire = microwire;
    TransferBuffer.fill(0);
    ScratchBuffer.fill(0);
}
