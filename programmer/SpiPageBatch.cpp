#include "SpiPageBatch.h"

#include "SpiCommands.h"
#include "TSpiBatch.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Ends a batch with the write-enable latch cleared whatever the chip made of its pages, and runs it.
int32_t RunBatch(TSpiBatch& Batch, const TSpiBatchEntry& Entry, uint32_t Index,
                 const TSpiPageCommands& Commands) {
    const std::array<uint8_t, 1> disable{Commands.WriteDisable};
    Batch.AddFrame(disable);
    if (Batch.Run(Entry, Index, SpiChipSelect) == 0)
        return 0;
    const int32_t result = Batch.PollsReady() ? 1 : SpiProgramTimedOut;
    Batch.Clear();
    return result;
}

} // namespace

std::size_t SpiPageBatchBytes(std::size_t FrameLength) {
    return DRIVER_BATCH_FRAME_HEADER + 1 + DRIVER_BATCH_FRAME_HEADER + FrameLength + DRIVER_BATCH_POLL_LENGTH;
}

uint32_t SpiPagesPerBatch(const TSpiPageCommands& Commands) {
    const std::size_t page = SpiPageBatchBytes(1 + Commands.AddressBytes + Commands.PageSize);
    const std::size_t pages = (DRIVER_MAX_SPI_BATCH - DRIVER_BATCH_FRAME_HEADER - 1) / page;
    return static_cast<uint32_t>(std::max<std::size_t>(pages, 1));
}

int32_t SpiProgramPagesBatched(const TSpiBatchEntry& Batch, uint32_t Index, uint32_t Address,
                               std::span<const uint8_t> Data, const TSpiPageCommands& Commands) {
    if (Batch == nullptr || Commands.PageSize == 0 || Commands.AddressBytes < 1 || Commands.AddressBytes > 4)
        return 0;
    const std::array<uint8_t, 1> enable{Commands.WriteEnable};
    const std::array<uint8_t, 1> disable{Commands.WriteDisable};
    TSpiBatch batch;
    std::vector<uint8_t> frame;
    for (std::size_t done = 0; done < Data.size();) {
        const uint32_t at = Address + static_cast<uint32_t>(done);
        const std::size_t length =
            std::min<std::size_t>(Commands.PageSize - at % Commands.PageSize, Data.size() - done);
        frame.assign(1 + Commands.AddressBytes, Commands.PageProgram);
        if (Commands.AddressBit8InOpcode)
            frame[0] = static_cast<uint8_t>(frame[0] | ((at >> 8) & 1u) << 3);
        for (uint32_t i = 0; i < Commands.AddressBytes; ++i)
            frame[1 + i] = static_cast<uint8_t>(at >> (8 * (Commands.AddressBytes - 1 - i)));
        frame.insert(frame.end(), Data.begin() + static_cast<std::ptrdiff_t>(done),
                     Data.begin() + static_cast<std::ptrdiff_t>(done + length));
        const std::size_t needed =
            SpiPageBatchBytes(frame.size()) + DRIVER_BATCH_FRAME_HEADER + disable.size();
        if (!batch.Empty() && batch.Room() < needed) {
            const int32_t result = RunBatch(batch, Batch, Index, Commands);
            if (result != 1)
                return result;
        }
        if (batch.Room() < needed || frame.size() > DRIVER_MAX_SPI_TRANSFER)
            return 0;
        batch.AddFrame(enable);
        batch.AddFrame(frame);
        batch.AddPoll(Commands.ReadStatus, Commands.PollLimit, Commands.WaitUs);
        done += length;
    }
    return batch.Empty() ? 1 : RunBatch(batch, Batch, Index, Commands);
}
