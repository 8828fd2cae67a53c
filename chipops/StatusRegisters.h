#pragma once

#include "StatusLayout.h"
#include "TChipInfo.h"
#include "TDriverApi.h"

// The layout a chip's status register follows: a 25-series EEPROM has the one every maker's part
// shares, an SPI flash the one its row names.
[[nodiscard]] const TStatusLayout& StatusLayoutOf(const TChipInfo& Chip);

// Reads and writes the status registers of the selected SPI flash or 25-series EEPROM as its layout says: one
// read command per register, WRSR with one or two value bytes, EWSR where the family wants it, the separate
// SR3 write, and the global unlock of parts with a block-protection register. Nothing here judges what it
// reads; the callers compare.
class TStatusRegisterAccess {
public:
    TStatusRegisterAccess(const TDriverApi& Api, const TChipInfo& Chip);

    [[nodiscard]] const TStatusLayout& Layout() const { return StatusLayout; }
    [[nodiscard]] TStatusValues Read() const;
    // Writes the registers the layout lets the program write (volatile bits are sent as read), then
    // waits until the chip is ready again; false when it stayed busy.
    bool Write(const TStatusValues& Values) const;
    // Clears every block of the block-protection register (WREN, 0x98).
    bool GlobalUnlock() const;
    // Removes the whole protection scheme of the layout, from the values the chip holds now.
    bool RemoveProtection(const TStatusValues& Current) const;

private:
    void Send(std::initializer_list<uint8_t> Frame) const;
    [[nodiscard]] uint8_t ReadRegister(uint8_t Opcode) const;
    [[nodiscard]] bool WaitReady() const;
    void CountBlockProtection(TStatusValues& Values) const;

    const TDriverApi& Api;
    const TChipInfo& Chip;
    const TStatusLayout& StatusLayout;
};
