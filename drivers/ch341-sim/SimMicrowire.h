#pragma once

#include "SimMemory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The 93-series part in the socket, from the [microwire] section.
struct TMicrowireConfig {
    bool present = false;
    std::string model; // a part name such as 93C66 or AT93C46
    uint32_t size = 0; // bytes, from the model
    uint32_t org = 16; // word size the ORG pin selects: 8 or 16
    std::string image;
    uint32_t writeCycleMs = 5;
    bool stuckBusy = false; // DO never reports ready after a programming instruction ([faults] stuck_busy)
    std::optional<uint32_t> fixedOrg; // from the part's suffix
    bool orgGiven = false;

    [[nodiscard]] bool SameChip(const TMicrowireConfig& other) const {
        return present == other.present && model == other.model && org == other.org && image == other.image;
    }
};

// The size of a 93-series part from its name (the density digits after "93", "93C", "93LC" ...), and
// the organisation its suffix fixes ('A' parts are 8-bit only, 'B' parts 16-bit only); empty when the
// name is no 93-series part.
struct TMicrowirePart {
    uint32_t size = 0;
    std::optional<uint32_t> fixedOrg;
};
[[nodiscard]] std::optional<TMicrowirePart> MicrowirePartNamed(const std::string& name);

// An instruction as the part decoded it from DI, for wire-level tests: every bit clocked in while chip
// select was high, and what the part made of them.
struct TMicrowireFrame {
    std::string bits; // '0'/'1' per rising clock edge, start bit included
    int opcode = -1;  // -1: no complete instruction
    uint32_t address = 0;
};

// A 93-series Microwire EEPROM at the pin level, as the data sheets describe it (Microchip 93xx46/56/66,
// Atmel AT93C46/56/66/86). Chip select is active high. On each rising clock edge the part takes DI: after
// leading zeros, a start bit 1, two opcode bits, the address bits (7/6, 9/8 or 11/10 for 8-/16-bit
// words) and for WRITE/WRAL one data word. READ answers a dummy 0 after the last address bit, then the
// word most significant bit first, each bit on the rising edge, and goes on with the next word while
// the clock runs. The falling edge of chip select starts the self-timed write cycle of a complete
// WRITE, ERASE, ERAL or WRAL; while it runs, DO shows busy (low) whenever chip select is high, then
// ready (high) until the next start bit. Instructions in the cycle are ignored. Programming needs EWEN
// first; the part powers up write-disabled and EWDS disables it again. An undriven DO reads high.
class TSimMicrowire {
public:
    // Throws std::runtime_error when the image file cannot be used.
    explicit TSimMicrowire(const TMicrowireConfig& config);

    void UpdateSettings(const TMicrowireConfig& config);

    // Sets the pin levels at time nowUs; returns DO afterwards.
    bool Pins(bool cs, bool clk, bool di, uint64_t nowUs);
    [[nodiscard]] bool DataOut(uint64_t nowUs) const;

    [[nodiscard]] uint32_t Size() const { return config_.size; }
    [[nodiscard]] uint32_t AddressBits() const;
    [[nodiscard]] uint32_t WordBits() const { return config_.org; }
    [[nodiscard]] bool WriteEnabled() const { return writeEnabled_; }
    [[nodiscard]] bool Busy(uint64_t nowUs) const;

    void ReadContent(uint32_t address, uint32_t length, uint8_t* out) const;
    void WriteContent(uint32_t address, uint32_t length, const uint8_t* data);

    [[nodiscard]] const std::vector<TMicrowireFrame>& Frames() const { return frames_; }
    void ClearFrames() { frames_.clear(); }

private:
    enum class TPhase { Idle, Instruction, Data, Reading, Done };

    void RisingEdge(bool di, uint64_t nowUs);
    void InstructionComplete();
    void ChipSelectFalls(uint64_t nowUs);
    [[nodiscard]] uint32_t Word(uint32_t index) const;
    void StoreWord(uint32_t index, uint32_t value);

    TMicrowireConfig config_;
    std::unique_ptr<TSimMemory> memory_;
    bool cs_ = false;
    bool clk_ = false;
    bool dataOut_ = true;
    bool writeEnabled_ = false;
    bool showStatus_ = false; // DO reports busy/ready until the next start bit
    uint64_t busyUntilUs_ = 0;
    TPhase phase_ = TPhase::Idle;
    uint32_t shift_ = 0;
    uint32_t bitsIn_ = 0;
    int opcode_ = 0;
    uint32_t address_ = 0;
    uint32_t readWord_ = 0;
    uint32_t readBitsLeft_ = 0;
    uint32_t data_ = 0;
    bool pending_ = false; // a complete programming instruction waits for chip select to fall
    bool frameOpen_ = false;
    std::vector<TMicrowireFrame> frames_;
};
