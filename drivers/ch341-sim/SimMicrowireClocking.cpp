#include "SimMicrowireClocking.h"

namespace {

constexpr uint64_t CommandsPerSegment = 30;
constexpr uint64_t SegmentsPerExchange = 128;

uint64_t CeilDiv(uint64_t value, uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace

void TSimMicrowireClocking::Set(bool cs, bool clk, bool di) {
    ++commands_;
    dataOut_ = chip_ == nullptr || chip_->Pins(cs, clk, di, NowUs());
}

bool TSimMicrowireClocking::Sample() {
    ++commands_;
    return chip_ == nullptr || chip_->DataOut(NowUs());
}

void TSimMicrowireClocking::Instruction(uint32_t opcode, uint32_t address, uint32_t addressBits,
                                        uint32_t wordBits, const uint32_t* wordOut, uint32_t* wordIn) {
    auto send = [this](uint32_t value, uint32_t bits) {
        for (uint32_t i = bits; i-- > 0;) {
            const bool bit = ((value >> i) & 1) != 0;
            Set(true, false, bit);
            Set(true, true, bit);
        }
    };
    Set(false, false, false);
    Set(true, false, false);
    send(1, 1);
    send(opcode, 2);
    send(address, addressBits);
    if (wordOut != nullptr)
        send(*wordOut, wordBits);
    if (wordIn != nullptr) {
        *wordIn = 0;
        for (uint32_t i = 0; i < wordBits; ++i) {
            Set(true, false, false);
            Set(true, true, false);
            *wordIn = *wordIn << 1 | (Sample() ? 1 : 0);
        }
    }
    Set(true, false, false);
    Set(false, false, false);
}

uint64_t TSimMicrowireClocking::CostUs(uint64_t roundtripUs, uint64_t packetUs) const {
    const uint64_t segments = CeilDiv(commands_, CommandsPerSegment);
    const uint64_t exchanges = CeilDiv(segments, SegmentsPerExchange);
    return exchanges * roundtripUs + segments * packetUs + commands_ * 3 / 4;
}
