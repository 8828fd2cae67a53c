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

int MicrowireOrganisations() {
    return 3;
}

bool ChooseMicrowireOrg(int Requested) {
    const int organisations = MicrowireOrganisations();
    const bool has8 = (organisations & 1) != 0;
    const bool has16 = (organisations & 2) != 0;
    int org = Requested;
    if (org == 0)
        org = has16 ? 16 : 8;
    if ((org != 8 || !has8) && (org != 16 || !has16))
        return false;
    MicrowireSelection = {org, has8 && has16};
    return true;
}

bool MicrowireSelected() {
    return ChipTypeIndex == MicrowireFamilyIndex;
}
