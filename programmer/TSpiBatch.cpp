/*
 * Builds one byte buffer of SpiBatch steps. A frame step is its tag, a little-endian 16-bit length
 * and the frame bytes; a poll step is its tag, opcode, 16-bit limit, 16-bit wait and one status
 * byte. Run hands the whole buffer to the batch entry point, and PollsReady then checks each
 * status byte at the offset AddPoll recorded. Clear empties both lists together, so no recorded
 * offset outlives its step.
 */
#include "TSpiBatch.h"

#include <algorithm>

std::size_t TSpiBatch::AddFrame(std::span<const uint8_t> Frame) {
    Steps.push_back(DRIVER_BATCH_FRAME);
    Steps.push_back(static_cast<uint8_t>(Frame.size()));
    Steps.push_back(static_cast<uint8_t>(Frame.size() >> 8));
    const std::size_t offset = Steps.size();
    Steps.insert(Steps.end(), Frame.begin(), Frame.end());
    return offset;
}

std::size_t TSpiBatch::AddPoll(uint8_t Opcode, uint32_t Limit, uint32_t WaitUs) {
    // A limit of 0 becomes 1, and 70000 becomes 0xFFFF.
    const auto limit = static_cast<uint16_t>(std::clamp<uint32_t>(Limit, 1, 0xFFFF));
    const auto wait = static_cast<uint16_t>(std::min<uint32_t>(WaitUs, 0xFFFF));
    Steps.insert(Steps.end(), {static_cast<uint8_t>(DRIVER_BATCH_POLL), Opcode, static_cast<uint8_t>(limit),
                               static_cast<uint8_t>(limit >> 8), static_cast<uint8_t>(wait),
                               static_cast<uint8_t>(wait >> 8), uint8_t{0xFF}});
    PollStatus.push_back(Steps.size() - 1);
    return Steps.size() - 1;
}

void TSpiBatch::Clear() {
    Steps.clear();
    PollStatus.clear();
}

int32_t TSpiBatch::Run(const TSpiBatchEntry& Batch, uint32_t Index, uint32_t ChipSelect) {
    if (Batch == nullptr || Steps.empty())
        return 0;
    return Batch(Index, ChipSelect, static_cast<uint32_t>(Steps.size()), Steps.data());
}

bool TSpiBatch::PollsReady() const {
    return std::all_of(PollStatus.begin(), PollStatus.end(),
                       [this](std::size_t at) { return (Steps[at] & 0x01) == 0; });
}
