#pragma once

#include "TDriverCallCheck.h"
#include "TSelectedChip.h"

#include <cstdint>
#include <string>

// Holds a chip that switches address modes in 4-byte mode for one operation: EN4B when it begins and
// EX4B when it ends, however it ends, so that the board boots from the chip afterwards. Chips that do
// not switch get no frames.
//
// PendingExit outlives the operations: it keeps the EX4B opcode while leaving the mode could not be
// confirmed (the link broke, the programmer was pulled out with the board still powering the chip),
// and the next operation sends that EX4B first.
class TAddressModeScope {
public:
    TAddressModeScope(const TDriverCallCheck& Check, const TSelectedChip& Chip, uint8_t& PendingExit);
    ~TAddressModeScope() { Leave(); }
    TAddressModeScope(const TAddressModeScope&) = delete;
    TAddressModeScope& operator=(const TAddressModeScope&) = delete;

    // False when EN4B went out and the chip's own address-mode bit (SR3 ADS, the configuration
    // register's 4BYTE) still shows 3-byte mode; true when it shows 4-byte mode or the part has no
    // such bit.
    [[nodiscard]] bool Entered() const { return ModeEntered; }
    // The register bit that showed it, for the message ("SR3.ADS").
    [[nodiscard]] const std::string& ModeBit() const { return ModeBitName; }

    // Sends EX4B now (once); true unless the SPI flash may still be in 4-byte mode.
    bool Leave();

    // Sends the EX4B left over from an earlier operation, if any and an SPI flash is selected; true
    // unless the SPI flash may still be in 4-byte mode.
    static bool LeavePendingMode(const TDriverCallCheck& Check, const TSelectedChip& Chip,
                                 uint8_t& PendingExit);

private:
    const TDriverCallCheck& Check;
    const TSelectedChip& Chip;
    uint8_t& PendingExit;
    uint8_t ExitOpcode = 0;
    bool ModeEntered = true;
    std::string ModeBitName;
};
