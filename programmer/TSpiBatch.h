#pragma once

#include "DriverAbi.h"
#include "TDriverEntry.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A SpiBatch step list under construction, and its run through the driver's batch entry point. Frames
// are exchanged in place, so after Run the answer of a frame is at the offset AddFrame gave, and the
// status a poll ended with at the offset AddPoll gave.
class TSpiBatch {
public:
    // Bytes of steps that can still be added.
    [[nodiscard]] std::size_t Room() const { return DRIVER_MAX_SPI_BATCH - Steps.size(); }
    std::size_t AddFrame(std::span<const uint8_t> Frame);
    std::size_t AddPoll(uint8_t Opcode, uint32_t Limit, uint32_t WaitUs);

    [[nodiscard]] bool Empty() const { return Steps.empty(); }
    void Clear();

    // The batch entry point's result: 0 when the exchange failed.
    int32_t Run(const TSpiBatchEntry& Batch, uint32_t Index, uint32_t ChipSelect);
    [[nodiscard]] uint8_t At(std::size_t Offset) const { return Steps.at(Offset); }
    // Whether every poll ended with bit 0 clear (a poll that never ran still shows busy).
    [[nodiscard]] bool PollsReady() const;

private:
    std::vector<uint8_t> Steps;
    std::vector<std::size_t> PollStatus;
};
