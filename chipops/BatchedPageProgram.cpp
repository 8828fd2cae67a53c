#include "BatchedPageProgram.h"

#include "ChipState.h"
#include "SpiCommands.h"
#include "SpiPageBatch.h"
#include "TransferChunk.h"

namespace {

constexpr uint32_t DeviceIndex = 0;
constexpr uint8_t PageProgramOpcode = 0x02;
// The typical page-program time of common 25-series parts: the driver looks at the status after it, so
// most pages need no second look. A slower chip only costs further status reads.
constexpr uint32_t TypicalPageProgramUs = 700;

uint8_t Low(uint16_t Field) {
    return static_cast<uint8_t>(Field & 0xFF);
}

TSpiPageCommands SelectedChipCommands() {
    TSpiPageCommands commands;
    commands.WriteEnable = Low(ChipInfo.WREN);
    commands.WriteDisable = Low(ChipInfo.WRDI);
    commands.ReadStatus = Low(ChipInfo.RDSR);
    commands.AddressBytes = ChipInfo.UsesFourByteAddresses() ? 4 : 3;
    commands.PageProgram = Low(ChipInfo.UsesFourByteCommands() ? ChipInfo.PP4 : ChipInfo.PP);
    commands.PageSize = static_cast<uint32_t>(TransferChunkSize(false));
    commands.WaitUs = TypicalPageProgramUs;
    commands.PollLimit = SpiWaitReadyLimit;
    return commands;
}

} // namespace

bool ProgramsInBatches(DriverSpiBatchFn Batch, bool UseAAI) {
    if (Batch == nullptr || ChipTypeIndex != ctSpiFlash25)
        return false;
    if (ChipInfo.UsesFourByteAddresses())
        return true;
    return (ChipInfo.AAI == 0 || UseAAI) && Low(ChipInfo.PP) == PageProgramOpcode;
}

int32_t BatchedProgramChunkSize() {
    const TSpiPageCommands commands = SelectedChipCommands();
    return static_cast<int32_t>(SpiPagesPerBatch(commands) * commands.PageSize);
}

int32_t ProgramPagesBatched(DriverSpiBatchFn Batch, uint32_t Address, std::span<const uint8_t> Data) {
    return SpiProgramPagesBatched(Batch, DeviceIndex, Address, Data, SelectedChipCommands());
}
