#include "MicrowireChip.h"

#include "ChipState.h"

#include <algorithm>

TMicrowireSelection& MicrowireSelection = SelectedChip.Microwire;

TMicrowireFormat SelectedMicrowireFormat() {
    const bool org16 = MicrowireSelection.Org == 16;
    const int32_t rowBits = org16 ? ChipInfo.AddressBits16 : ChipInfo.AddressBits8;
    const auto size = static_cast<uint64_t>(std::max(ChipInfo.Size, 0));
    // A row's address bits are taken only when they are ones a part can have and reach the whole chip.
    if (rowBits >= 2 && rowBits <= 16 && (uint64_t{1} << rowBits) * (org16 ? 2 : 1) >= size)
        return {static_cast<uint32_t>(rowBits), org16};
    return {MicrowireAddressBits(static_cast<uint32_t>(size), org16), org16};
}

int MicrowireOrganisations() {
    const int organisations = ChipInfo.Organization & 3;
    return organisations == 0 ? 3 : organisations;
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
    return ChipTypeIndex == fmMicrowire93;
}
