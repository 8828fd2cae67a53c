#pragma once

#include "EepromGeometry.h"
#include "I2cStream.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Page writes to a 24-series EEPROM several to one USB exchange (the WriteEepromPages entry point). The
// CH341A runs its I2C stream in order and can wait inside it, so one bulk write carries page after page
// with the part's write cycle waited out between them by the programmer itself; each page's device byte
// is checked, which shows a page the part refused because it was still busy. After the last page the
// stream waits once more and polls the device byte, so the exchange tells whether the part is ready.
// Both driver libraries plan their exchanges with these functions, so the emulated programmer charges
// exactly the writes the USB driver makes.

// One page write of a call: `offset` into the caller's data, chip `address`, `length` bytes.
struct TEepromPagePiece {
    uint32_t offset = 0;
    uint32_t address = 0;
    uint32_t length = 0;
};

// The call cut where it crosses a page of any part of the model's size, as WriteEeprom cuts it.
[[nodiscard]] std::vector<TEepromPagePiece> EepromPagePieces(const TEepromGeometry& geometry,
                                                             uint32_t address, uint32_t length);

// The longest write cycle the data sheets of the parts of a model number give (tWR maximum): 5 ms for
// the 24C01 to 24C1024 classes (AT24C02C, 24LC256, M24256, CAT24C512, 24LC1025 ...), 10 ms for the
// 2 and 4 Mbit classes (AT24CM02, M24M02).
[[nodiscard]] uint32_t EepromMaxWriteCycleMs(uint32_t model);

struct TEepromPageRound {
    TI2cStream stream;
    std::vector<std::size_t> acks; // answer position of each page's device byte
    std::size_t readyAck = 0;      // answer position of the closing poll
    std::size_t pages = 0;
};

// The exchange for the pieces from `first` on: as many page writes as one bulk write holds and as the
// I2C work fits `budgetUs` (at least one), a wait of `waitMs` before every page but the first and after
// the last, then the poll. `byteUs` is the bus time of one byte at the I2C clock.
[[nodiscard]] TEepromPageRound BuildEepromPageRound(const TEepromGeometry& geometry,
                                                    std::span<const TEepromPagePiece> pieces,
                                                    const uint8_t* data, std::size_t first, uint32_t waitMs,
                                                    uint64_t byteUs, uint64_t budgetUs);

// I2C bytes one piece puts on the bus: its device byte, word address and data.
[[nodiscard]] uint64_t EepromPieceBusBytes(const TEepromGeometry& geometry, const TEepromPagePiece& piece);
