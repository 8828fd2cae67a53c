// The chip operations on 93-series Microwire EEPROMs, over the driver's Microwire entry points.
#include "TChipOperations.h"

#include "MicrowireChip.h"
#include "TDriverCallCheck.h"

namespace {

constexpr uint32_t DeviceIndex = 0;
// Data sheets give at most 10 ms for a WRITE and 15 ms for ERAL or WRAL on the slowest parts; a chip that
// has not reported ready well after that never will.
constexpr uint32_t WriteReadyLimitMs = 50;
constexpr uint32_t EraseReadyLimitMs = 200;

TMicrowireApi CheckedMicrowire(const TDriverCallCheck& Check, const TProgrammerLink& Link) {
    return Check.Microwire(Link.Library().Microwire());
}

} // namespace

bool TChipOperations::MicrowireUsable() {
    if (!Link.Library().Microwire().Available()) {
        Refuse(Texts.sNoMicrowireDriver);
        return false;
    }
    if (SelectedMicrowireFormat(Chip).AddressBits == 0) {
        Refuse(Texts.sNoMicrowireFormat);
        return false;
    }
    return true;
}

int32_t TChipOperations::MicrowireReadChunk(int32_t Position, int32_t Length) {
    const TMicrowireApi api = CheckedMicrowire(*Check, Link);
    return MicrowireRead(api, DeviceIndex, SelectedMicrowireFormat(Chip), static_cast<uint32_t>(Position),
                         static_cast<uint32_t>(Length), TransferBuffer.data())
               ? 1
               : 0;
}

// Writes the chunk word by word, each write cycle waited out; false when the chip stayed busy.
bool TChipOperations::MicrowireProgramChunk(int32_t Position, int32_t Length) {
    const TMicrowireApi api = CheckedMicrowire(*Check, Link);
    const TMicrowireFormat format = SelectedMicrowireFormat(Chip);
    const auto wordBytes = static_cast<int32_t>(format.WordBytes());
    for (int32_t at = 0; at + wordBytes <= Length; at += wordBytes) {
        if (!MicrowireWriteWord(api, DeviceIndex, format, static_cast<uint32_t>(Position + at),
                                TransferBuffer.data() + at))
            return false;
        if (api.WaitReady(DeviceIndex, WriteReadyLimitMs) == 0)
            return false;
    }
    return true;
}

// EWEN before programming or erasing, EWDS after it, so the part is left write-protected whatever
// happened between.
void TChipOperations::MicrowireWriteEnable(bool Enable) {
    if (Check == nullptr || !LinkFailure.empty())
        return;
    const TMicrowireApi api = CheckedMicrowire(*Check, Link);
    const TMicrowireFormat format = SelectedMicrowireFormat(Chip);
    (void)(Enable ? MicrowireEnableWrite(api, DeviceIndex, format)
                  : MicrowireDisableWrite(api, DeviceIndex, format));
}

bool TChipOperations::MicrowireEraseChip() {
    const TMicrowireApi api = CheckedMicrowire(*Check, Link);
    const TMicrowireFormat format = SelectedMicrowireFormat(Chip);
    MicrowireWriteEnable(true);
    const bool erased = MicrowireEraseAll(api, DeviceIndex, format) && !ChunkFailed() &&
                        api.WaitReady(DeviceIndex, EraseReadyLimitMs) != 0;
    MicrowireWriteEnable(false);
    Window.SetProgress(erased ? 100 : 0);
    return erased && !ChunkFailed();
}

std::string TChipOperations::ContentDifferentText() const {
    // A part wired for the other word size answers every address with other bytes.
    if (MicrowireSelected(Chip))
        return Texts.sChipContentDifferent + "\n" + Texts.sCheckOrgSetting;
    return Texts.sChipContentDifferent;
}
