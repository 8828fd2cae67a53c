#pragma once

#include "EepromAddressing.h"

#include <array>
#include <cstdint>
#include <optional>

// How a 24-series EEPROM of a given model number (0 = 24C01 ... 12 = 24C4096) is addressed: the
// number of word-address bytes, the high address bits that travel in the device byte, and the size of
// the write chunks: the smallest page among the parts of that size in the chip table, so a write never
// crosses a page of any of them.
class TEepromGeometry {
public:
    // Model 13 is model 10 in the 24xx1025 layout. Empty for a model number outside 0-13, or an
    // addressing that is not one of the model's.
    [[nodiscard]] static std::optional<TEepromGeometry>
    OfModel(uint32_t model, TEepromAddressing addressing = TEepromAddressing::Standard);

    [[nodiscard]] uint32_t Size() const { return size_; }
    [[nodiscard]] uint32_t AddressBytes() const { return addressBytes_; }
    [[nodiscard]] uint32_t WriteChunk() const { return writeChunk_; }

    // The device byte (write form) for an address: the block bits above the word address go into the
    // bits the part's datasheet gives them, the address pins being low.
    [[nodiscard]] uint8_t DeviceByte(uint32_t address) const;
    // The word address, most significant byte first, in the first AddressBytes() bytes of `out`.
    void WordAddress(uint32_t address, uint8_t out[2]) const;

private:
    // Device-byte bit of each address bit above the word address, lowest first; 0 ends the list.
    using TBlockBits = std::array<uint8_t, 3>;

    TEepromGeometry(uint32_t size, uint32_t addressBytes, uint32_t writeChunk, TBlockBits blockBits)
        : size_(size), addressBytes_(addressBytes), writeChunk_(writeChunk), blockBits_(blockBits) {}

    uint32_t size_;
    uint32_t addressBytes_;
    uint32_t writeChunk_;
    TBlockBits blockBits_;
};
