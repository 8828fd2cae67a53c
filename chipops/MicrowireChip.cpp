#include "MicrowireChip.h"

#include <algorithm>

TMicrowireFormat SelectedMicrowireFormat(const TSelectedChip& Chip) {
    const bool org16 = Chip.Microwire.Org == 16;
    const int32_t rowBits = org16 ? Chip.ChipInfo.AddressBits16 : Chip.ChipInfo.AddressBits8;
    const auto size = static_cast<uint64_t>(std::max(Chip.ChipInfo.Size, 0));
    // A row's address bits are taken only when they are ones a part can have and reach the whole chip.
    if (rowBits >= 2 && rowBits <= 16 && (uint64_t{1} << rowBits) * (org16 ? 2 : 1) >= size)
        return {static_cast<uint32_t>(rowBits), org16};
    return {MicrowireAddressBits(static_cast<uint32_t>(size), org16), org16};
}

int MicrowireOrganisations(const TSelectedChip& Chip) {
    const int organisations = Chip.ChipInfo.Organization & 3;
    return organisations == 0 ? 3 : organisations;
}

bool ChooseMicrowireOrg(TSelectedChip& Chip, int Requested) {
    const int organisations = MicrowireOrganisations(Chip);
    const bool has8 = (organisations & 1) != 0;
    const bool has16 = (organisations & 2) != 0;
    int org = Requested;
    if (org == 0)
        org = has16 ? 16 : 8;
    if ((org != 8 || !has8) && (org != 16 || !has16))
        return false;
    Chip.Microwire = {org, has8 && has16};
    return true;
}

bool MicrowireSelected(const TSelectedChip& Chip) {
    return Chip.Family == fmMicrowire93;
}
