#pragma once

#include "SimMicrowire.h"

#include <cstdint>

// Clocks Microwire instructions on an emulated part pin by pin, the way the USB driver does it with the
// CH341A's pin commands, and counts those commands so the programmer can charge their time: each pin
// command takes about 0.75 us, every 30 of them fill a 32-byte segment, and 128 segments one exchange.
class TSimMicrowireClocking {
public:
    // `chip` may be null (an empty socket: DO reads high).
    TSimMicrowireClocking(TSimMicrowire* chip, uint64_t startUs) : chip_(chip), startUs_(startUs) {}

    // One instruction: chip select up, the start bit, opcode and address bits, the data word out (when
    // `wordOut`) or in (when `wordIn`), chip select down.
    void Instruction(uint32_t opcode, uint32_t address, uint32_t addressBits, uint32_t wordBits,
                     const uint32_t* wordOut, uint32_t* wordIn);
    void Set(bool cs, bool clk, bool di);
    [[nodiscard]] bool Sample();

    [[nodiscard]] uint64_t NowUs() const { return startUs_ + commands_ * 3 / 4; }
    [[nodiscard]] uint64_t Commands() const { return commands_; }
    // The time the pin commands so far take with their USB exchanges.
    [[nodiscard]] uint64_t CostUs(uint64_t roundtripUs, uint64_t packetUs) const;

private:
    TSimMicrowire* chip_;
    uint64_t startUs_;
    uint64_t commands_ = 0;
    bool dataOut_ = true;
};
