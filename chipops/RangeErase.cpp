// Erasing a part of an SPI flash with its sector and block erase commands.
#include "AddressModeScope.h"
#include "EraseLayout.h"
#include "OperationTiming.h"
#include "SpiCommandTable.h"
#include "TChipOperations.h"
#include "TDriverCallCheck.h"

namespace {

constexpr uint32_t DeviceIndex = 0;

uint8_t Low(uint16_t Field) {
    return static_cast<uint8_t>(Field & 0xFF);
}

} // namespace

// Part is rounded out to whole sectors: a sector erase cannot clear less.
bool TChipOperations::EraseSectors(TOperationRange Part) {
    const TEraseLayout layout = EraseLayoutOf(Chip.ChipInfo);
    const TOperationRange whole =
        RoundOut(Part, layout.SectorSize, static_cast<uint32_t>(std::max(Chip.BufferSize, 0)));
    // The status register was written by the caller, with the protection check around it.
    TAddressModeScope mode(*Check, Chip, PendingModeExit);
    bool erased = !ChunkFailed();
    for (const TEraseUnit& unit : EraseUnitsFor(layout, whole)) {
        if (!erased)
            break;
        Window.SetProgress(static_cast<int>(MulThenDiv(unit.Address - whole.Begin, 100, whole.Length())));
        erased = SendEraseUnit(unit);
        const uint32_t next = unit.Address + unit.Size;
        if (erased && next < whole.End && StopReached(next))
            erased = false;
    }
    return LeaveAddressMode(mode) && erased;
}

// One sector or block erase, waited for; false on a time-out, a broken link or a stop.
bool TChipOperations::SendEraseUnit(const TEraseUnit& Unit) {
    const TDriverApi& api = Check->Api();
    SpiCommandTable.Opcode(spiWriteEnable)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WREN));
    if (Chip.ChipInfo.UsesFourByteAddresses())
        SpiAddressCommand4(api, DeviceIndex, Unit.Address, ScratchBuffer, Unit.Opcode);
    else
        SpiCommandTable.Address(spiAddressCommand8)(api, DeviceIndex, Unit.Address, ScratchBuffer,
                                                    Unit.Opcode);
    SpiCommandTable.Opcode(spiWriteDisable)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WRDI));
    return !ChunkFailed() && WaitEraseReady(EraseUnitTimeLimitMs(Unit.Size), 0, Unit.Address);
}
