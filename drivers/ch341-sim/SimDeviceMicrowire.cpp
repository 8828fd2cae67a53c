// The Microwire entry points of the emulated programmer: instructions clocked on the 93-series part's
// pins, charged as the USB driver's pin commands would be.
#include "SimDevice.h"

#include "SimMicrowireClocking.h"
#include "SimUsbCost.h"

#include <algorithm>

namespace {

constexpr uint32_t AddressBitsMask = 0x1F;
constexpr uint32_t Org16 = 0x100;
constexpr uint32_t OpcodeRead = 2;
constexpr uint32_t OpcodeWrite = 1;
constexpr uint32_t OpcodeExtended = 0;
constexpr uint32_t ExtendedWral = 1;

struct TFormat {
    uint32_t addressBits;
    uint32_t wordBits;

    [[nodiscard]] uint32_t WordBytes() const { return wordBits / 8; }
};

std::optional<TFormat> FormatOf(uint32_t format) {
    const uint32_t bits = format & AddressBitsMask;
    if (bits < 2 || (format & ~(AddressBitsMask | Org16)) != 0)
        return std::nullopt;
    return TFormat{bits, (format & Org16) != 0 ? 16u : 8u};
}

} // namespace

void TSimDevice::RefreshMicrowire(const TMicrowireConfig& config) {
    if (!config.SameChip(config_.microwire))
        microwire_ = config.present ? std::make_unique<TSimMicrowire>(config) : nullptr;
    else if (microwire_)
        microwire_->UpdateSettings(config);
}

bool TSimDevice::MicrowireTransfer(uint32_t format, uint32_t opcode, uint32_t address, uint8_t* word) {
    std::unique_lock lock(mutex_);
    const auto shape = FormatOf(format);
    if (!Usable() || !shape || opcode > 3 || address >> shape->addressBits != 0)
        return false;
    const bool wordIn = opcode == OpcodeRead;
    const bool wordOut = opcode == OpcodeWrite ||
                         (opcode == OpcodeExtended && address >> (shape->addressBits - 2) == ExtendedWral);
    if ((wordIn || wordOut) && word == nullptr)
        return false;
    uint32_t out = 0;
    if (wordOut)
        out = word[0] | (shape->wordBits == 16 ? uint32_t{word[1]} << 8 : 0);
    uint32_t in = 0;
    TSimMicrowireClocking clocking(microwire_.get(), clock_.Now());
    clocking.Instruction(opcode, address, shape->addressBits, shape->wordBits, wordOut ? &out : nullptr,
                         wordIn ? &in : nullptr);
    if (wordIn) {
        word[0] = static_cast<uint8_t>(in);
        if (shape->wordBits == 16)
            word[1] = static_cast<uint8_t>(in >> 8);
    }
    clock_.Advance(clocking.CostUs(config_.programmer.usbRoundtripUs, config_.programmer.usbPacketUs));
    CountTransfer(wordIn || wordOut ? shape->WordBytes() : 0);
    KeepPace(lock);
    return true;
}

bool TSimDevice::MicrowireWaitReady(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!Usable())
        return false;
    // One sample of DO per exchange, as the USB driver polls.
    const uint64_t pollUs = UsbExchangeUs(config_.programmer, 1) + 1;
    const uint64_t deadline = clock_.Now() + uint64_t{timeoutMs} * 1000;
    TSimMicrowireClocking raise(microwire_.get(), clock_.Now());
    raise.Set(false, false, false);
    raise.Set(true, false, false);
    bool ready = false;
    for (;;) {
        clock_.Advance(pollUs);
        TSimMicrowireClocking poll(microwire_.get(), clock_.Now());
        ready = poll.Sample();
        if (ready || clock_.Now() >= deadline)
            break;
    }
    TSimMicrowireClocking lower(microwire_.get(), clock_.Now());
    lower.Set(false, false, false);
    CountTransfer(0);
    KeepPace(lock);
    return ready;
}

bool TSimDevice::MicrowireRead(uint32_t format, uint32_t address, uint32_t length, uint8_t* buffer) {
    std::unique_lock lock(mutex_);
    const auto shape = FormatOf(format);
    if (!Usable() || !shape || (buffer == nullptr && length > 0) || address % shape->WordBytes() != 0 ||
        length % shape->WordBytes() != 0)
        return false;
    const uint32_t firstWord = address / shape->WordBytes();
    const uint32_t words = length / shape->WordBytes();
    if (words > 0 && (firstWord + words - 1) >> shape->addressBits != 0)
        return false;
    TSimMicrowireClocking clocking(microwire_.get(), clock_.Now());
    for (uint32_t i = 0; i < words; ++i) {
        uint32_t in = 0;
        clocking.Instruction(OpcodeRead, firstWord + i, shape->addressBits, shape->wordBits, nullptr, &in);
        buffer[i * shape->WordBytes()] = static_cast<uint8_t>(in);
        if (shape->wordBits == 16)
            buffer[i * 2 + 1] = static_cast<uint8_t>(in >> 8);
    }
    clock_.Advance(clocking.CostUs(config_.programmer.usbRoundtripUs, config_.programmer.usbPacketUs));
    CountTransfer(length);
    KeepPace(lock);
    return true;
}
