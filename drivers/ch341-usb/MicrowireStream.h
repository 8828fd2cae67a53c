#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Microwire instructions as pin (UIO) commands. The CH341A has no Microwire engine, so a 93-series part
// is clocked on the pins its SPI wiring uses (the peers' mapping): D0 drives CS (active high for
// Microwire), D3 CLK, D5 the part's DI (the SPI MOSI line), and D7 reads the part's DO (MISO).
// Each bit goes out as two pin commands (clock low with the data bit, clock high); the part takes DI on
// the rising edge. A bit coming in takes a third command that samples the pins after the rising edge,
// when the part has put its next bit on DO. Segments are `AB`, up to 30 commands and the end mark `20`;
// a segment that samples is answered with one IN packet holding one pin byte per sample.
class TMicrowireStream {
public:
    struct TSegment {
        std::vector<uint8_t> bytes;
        std::size_t samples = 0;
    };

    // One instruction: chip select up, start bit, the two opcode bits, `addressBits` address bits, then
    // `wordBits` data bits out (`wordOut`) or in (`wordIn`), chip select down.
    void Instruction(uint32_t opcode, uint32_t address, uint32_t addressBits, uint32_t wordBits,
                     const uint32_t* wordOut, bool wordIn);
    void Pins(bool cs, bool clk, bool di);
    void Sample();

    [[nodiscard]] const std::vector<TSegment>& Segments() const { return segments_; }
    [[nodiscard]] std::size_t Samples() const { return samples_; }

    // The DO level of every sample, from the answer bytes of all segments laid end to end.
    [[nodiscard]] static std::vector<bool> DecodeSamples(std::span<const uint8_t> answers);

    // The pins between instructions: chip select low, the SPI chip selects CS1/CS2 high (inactive).
    static constexpr uint8_t IdlePins = 0x16;

private:
    void Command(uint8_t command, bool sample);

    std::vector<TSegment> segments_;
    std::size_t samples_ = 0;
};
