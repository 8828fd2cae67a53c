#include "MicrowireStream.h"

#include "Ch341Wire.h"

using namespace ch341;

namespace {

constexpr uint8_t PinCs = 0x01;  // D0
constexpr uint8_t PinClk = 0x08; // D3
constexpr uint8_t PinDi = 0x20;  // D5
constexpr uint8_t PinDo = 0x80;  // D7, an input
constexpr uint8_t UioSample = 0x00;
// A segment is the command byte, the commands and the end mark in one 32-byte packet.
constexpr std::size_t CommandsPerSegment = PacketSize - 2;

} // namespace

void TMicrowireStream::Command(uint8_t command, bool sample) {
    // Every segment keeps its end mark behind the last command.
    if (segments_.empty() || segments_.back().bytes.size() == CommandsPerSegment + 2)
        segments_.push_back({{CmdUioStream, UioEnd}, 0});
    std::vector<uint8_t>& bytes = segments_.back().bytes;
    bytes.insert(bytes.end() - 1, command);
    if (sample) {
        ++segments_.back().samples;
        ++samples_;
    }
}

void TMicrowireStream::Pins(bool cs, bool clk, bool di) {
    const uint8_t pins = IdlePins | (cs ? PinCs : 0) | (clk ? PinClk : 0) | (di ? PinDi : 0);
    Command(UioSetOutputs | pins, false);
}

void TMicrowireStream::Sample() {
    Command(UioSample, true);
}

void TMicrowireStream::Instruction(uint32_t opcode, uint32_t address, uint32_t addressBits, uint32_t wordBits,
                                   const uint32_t* wordOut, bool wordIn) {
    auto send = [this](uint32_t value, uint32_t bits) {
        for (uint32_t i = bits; i-- > 0;) {
            const bool bit = ((value >> i) & 1) != 0;
            Pins(true, false, bit);
            Pins(true, true, bit);
        }
    };
    Pins(false, false, false);
    Pins(true, false, false);
    send(1, 1); // the start bit
    send(opcode, 2);
    send(address, addressBits);
    if (wordOut != nullptr)
        send(*wordOut, wordBits);
    if (wordIn) {
        for (uint32_t i = 0; i < wordBits; ++i) {
            Pins(true, false, false);
            Pins(true, true, false);
            Sample();
        }
    }
    // Chip select falls with the clock low: that starts the write cycle of a programming instruction.
    Pins(true, false, false);
    Pins(false, false, false);
}

std::vector<bool> TMicrowireStream::DecodeSamples(std::span<const uint8_t> answers) {
    std::vector<bool> levels;
    levels.reserve(answers.size());
    for (const uint8_t pins : answers)
        levels.push_back((pins & PinDo) != 0);
    return levels;
}
