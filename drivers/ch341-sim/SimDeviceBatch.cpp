#include "SimDevice.h"

#include "SimUsbCost.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t SpiSegmentBytes = 31;

uint64_t CeilDiv(uint64_t value, uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace

bool TSimDevice::SpiBatch(uint32_t chipSelect, uint32_t length, uint8_t* steps) {
    std::unique_lock lock(mutex_);
    if (!Usable() || steps == nullptr || length == 0)
        return false;
    const std::span<uint8_t> list(steps, length);
    const auto parsed = ParseSpiBatch(list);
    if (!parsed)
        return false;
    uint64_t bytes = 0;
    for (const TSpiBatchStep& step : *parsed)
        bytes += step.Kind == TSpiBatchStep::TKind::Frame ? step.Length : 2;
    if (CutOffNow()) {
        // The programmer goes half-way through the exchange: what went before reached the chip.
        BatchRound(chipSelect, list, *parsed, 0, parsed->size() / 2);
        RemoveLocked();
        return false;
    }
    const TProgrammerConfig& programmer = config_.programmer;
    const bool ran = RunSpiBatchRounds(
        list, *parsed,
        [&](std::size_t first) {
            BatchRound(chipSelect, list, *parsed, first, parsed->size());
            return true;
        },
        [&](const TSpiBatchStep& poll) -> std::optional<uint8_t> {
            // A status read of its own: one exchange, as SpiTransfer charges it.
            std::array<uint8_t, 2> frame{poll.Opcode, 0xFF};
            const uint64_t startUs = clock_.Now();
            clock_.Advance(UsbExchangeUs(programmer, 2) + CeilDiv(2 * 8 * 1000000, programmer.spiHz));
            ClockFrame(chipSelect, frame.data(), 2,
                       startUs + programmer.usbRoundtripUs / 2 + programmer.usbPacketUs,
                       CeilDiv(8 * 1000000000ull, programmer.spiHz));
            return frame[1];
        });
    CountTransfer(bytes);
    KeepPace(lock);
    return ran;
}

void TSimDevice::BatchRound(uint32_t chipSelect, std::span<uint8_t> list,
                            const std::vector<TSpiBatchStep>& steps, std::size_t first, std::size_t limit) {
    const TProgrammerConfig& programmer = config_.programmer;
    const uint64_t packetUs = programmer.usbPacketUs;
    const uint64_t bitNs = CeilDiv(1000000000, programmer.spiHz);
    // Half the round trip brings the OUT data, the other half takes the last answers back.
    clock_.Advance(programmer.usbRoundtripUs / 2);
    for (std::size_t i = first; i < std::min(limit, steps.size()); ++i) {
        const TSpiBatchStep& step = steps[i];
        if (step.Kind == TSpiBatchStep::TKind::Frame) {
            // The frame's pin segment pulls chip select low, then its data segments clock at the SPI rate.
            const uint64_t segments = CeilDiv(step.Length, SpiSegmentBytes);
            const uint64_t clockNs = uint64_t{step.Length} * 8 * bitNs;
            const uint64_t selectUs = clock_.Now() + packetUs;
            clock_.Advance(packetUs + segments * packetUs + CeilDiv(clockNs, 1000));
            ClockFrame(chipSelect, list.data() + step.Offset, step.Length, selectUs,
                       (clockNs + segments * packetUs * 1000) / step.Length);
        } else {
            // The wait runs in the pin segment while the next packet is on its way, then one status read.
            std::array<uint8_t, 2> frame{step.Opcode, 0xFF};
            clock_.Advance(std::max<uint64_t>(packetUs, step.WaitUs));
            const uint64_t selectUs = clock_.Now();
            const uint64_t clockNs = 2 * 8 * bitNs;
            clock_.Advance(packetUs + CeilDiv(clockNs, 1000));
            ClockFrame(chipSelect, frame.data(), 2, selectUs, (clockNs + packetUs * 1000) / 2);
            list[step.Offset] = frame[1];
        }
    }
    clock_.Advance(programmer.usbRoundtripUs / 2);
}
