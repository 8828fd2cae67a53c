// The Microwire entry points of the emulated programmer: instructions clocked on the 93-series part's
// pins, charged as the USB driver's pin commands would be.
#include "SimDevice.h"

#include "SimMicrowireClocking.h"
#include "SimUsbCost.h"
#include "TMicrowireFormat.h"

#include <algorithm>

void TSimDevice::RefreshMicrowire(const TMicrowireConfig& config) {
    if (!config.SameChip(config_.microwire))
        microwire_ = config.present ? std::make_unique<TSimMicrowire>(config) : nullptr;
    else if (microwire_)
        microwire_->UpdateSettings(config);
}

bool TSimDevice::MicrowireTransfer(uint32_t format, uint32_t opcode, uint32_t address, uint8_t* word) {
    std::unique_lock lock(mutex_);
    const auto shape = TMicrowireFormat::Decode(format);
    if (!Usable() || !shape || !shape->Fits(opcode, address))
        return false;
    const bool wordIn = TMicrowireFormat::ReceivesWord(opcode);
    const bool wordOut = shape->SendsWord(opcode, address);
    if ((wordIn || wordOut) && word == nullptr)
        return false;
    const uint32_t out = wordOut ? shape->LoadWord(word) : 0;
    uint32_t in = 0;
    TSimMicrowireClocking clocking(microwire_.get(), clock_.Now());
    clocking.Instruction(opcode, address, shape->AddressBits, shape->WordBits(), wordOut ? &out : nullptr,
                         wordIn ? &in : nullptr);
    if (wordIn)
        shape->StoreWord(in, word);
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
    const auto shape = TMicrowireFormat::Decode(format);
    if (!Usable() || !shape || (buffer == nullptr && length > 0) || !shape->CoversWords(address, length))
        return false;
    const uint32_t firstWord = address / shape->WordBytes();
    const uint32_t words = length / shape->WordBytes();
    TSimMicrowireClocking clocking(microwire_.get(), clock_.Now());
    for (uint32_t i = 0; i < words; ++i) {
        uint32_t in = 0;
        clocking.Instruction(DRIVER_MICROWIRE_READ, firstWord + i, shape->AddressBits, shape->WordBits(),
                             nullptr, &in);
        shape->StoreWord(in, buffer + i * shape->WordBytes());
    }
    clock_.Advance(clocking.CostUs(config_.programmer.usbRoundtripUs, config_.programmer.usbPacketUs));
    CountTransfer(length);
    KeepPace(lock);
    return true;
}
