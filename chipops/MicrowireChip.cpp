#include "MicrowireChip.h"

#include "ChipState.h"

TMicrowireSelection MicrowireSelection;

TMicrowireFormat SelectedMicrowireFormat(uint32_t RowAddressBits) {
    const bool org16 = MicrowireSelection.Org == 16;
    const uint32_t bits = RowAddressBits != 0
                              ? RowAddressBits
                              : MicrowireAddressBits(static_cast<uint32_t>(ChipInfo.Size), org16);
    return {bits, org16};
}

bool MicrowireSelected() {
    return ChipTypeIndex == MicrowireFamilyIndex;
}
