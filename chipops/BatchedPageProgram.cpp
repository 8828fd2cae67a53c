#include "BatchedPageProgram.h"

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

TSpiPageCommands SelectedChipCommands(const TSelectedChip& Chip) {
    const TChipInfo& info = Chip.ChipInfo;
    TSpiPageCommands commands;
    commands.WriteEnable = Low(info.WREN);
    commands.WriteDisable = Low(info.WRDI);
    commands.ReadStatus = Low(info.RDSR);
    commands.AddressBytes = info.UsesFourByteAddresses() ? 4 : 3;
    commands.PageProgram = Low(info.UsesFourByteCommands() ? info.PP4 : info.PP);
    commands.PageSize = static_cast<uint32_t>(TransferChunkSize(false, Chip));
    commands.WaitUs = TypicalPageProgramUs;
    commands.PollLimit = SpiWaitReadyLimit;
    return commands;
}

} // namespace

bool ProgramsInBatches(const TSelectedChip& Chip, const TSpiBatchEntry& Batch, bool UseAAI) {
    const TChipInfo& info = Chip.ChipInfo;
    if (Batch == nullptr || Chip.Family != ctSpiFlash25)
        return false;
    if (info.UsesFourByteAddresses())
        return true;
    return (info.AAI == 0 || UseAAI) && Low(info.PP) == PageProgramOpcode;
}

int32_t BatchedProgramChunkSize(const TSelectedChip& Chip) {
    const TSpiPageCommands commands = SelectedChipCommands(Chip);
    return static_cast<int32_t>(SpiPagesPerBatch(commands) * commands.PageSize);
}

int32_t ProgramPagesBatched(const TSelectedChip& Chip, const TSpiBatchEntry& Batch, uint32_t Address,
                            std::span<const uint8_t> Data) {
    return SpiProgramPagesBatched(Batch, DeviceIndex, Address, Data, SelectedChipCommands(Chip));
}
