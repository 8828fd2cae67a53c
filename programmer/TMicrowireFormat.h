#pragma once

#include "DriverAbi.h"

#include <cstdint>
#include <optional>

// How a 93-series part is addressed: the address bits of its instructions and its word size, which the
// ORG pin (or the part number) fixes. Both driver libraries decode the `format` argument of the
// Microwire entry points with it, and the program encodes it.
struct TMicrowireFormat {
    uint32_t AddressBits = 0;
    bool Org16 = false;

    [[nodiscard]] uint32_t WordBytes() const { return Org16 ? 2 : 1; }
    [[nodiscard]] uint32_t WordBits() const { return Org16 ? 16 : 8; }
    // The value of the drivers' format argument.
    [[nodiscard]] uint32_t Code() const {
        return (AddressBits & DRIVER_MICROWIRE_ADDRESS_BITS_MASK) | (Org16 ? DRIVER_MICROWIRE_ORG16 : 0);
    }
    // Empty for a format no part has (fewer than 2 or more than 16 address bits, unknown flags).
    [[nodiscard]] static std::optional<TMicrowireFormat> Decode(uint32_t Code) {
        const uint32_t bits = Code & DRIVER_MICROWIRE_ADDRESS_BITS_MASK;
        if (bits < 2 || bits > 16 ||
            (Code & ~(DRIVER_MICROWIRE_ADDRESS_BITS_MASK | DRIVER_MICROWIRE_ORG16)) != 0)
            return std::nullopt;
        return TMicrowireFormat{bits, (Code & DRIVER_MICROWIRE_ORG16) != 0};
    }

    // Whether an instruction fits the format: an opcode of two bits, an address within the address bits.
    [[nodiscard]] bool Fits(uint32_t Opcode, uint32_t Address) const {
        return Opcode <= DRIVER_MICROWIRE_ERASE && Address >> AddressBits == 0;
    }
    // READ brings a word in; WRITE and WRAL send one.
    [[nodiscard]] static bool ReceivesWord(uint32_t Opcode) { return Opcode == DRIVER_MICROWIRE_READ; }
    [[nodiscard]] bool SendsWord(uint32_t Opcode, uint32_t Address) const {
        return Opcode == DRIVER_MICROWIRE_WRITE ||
               (Opcode == DRIVER_MICROWIRE_EXTENDED && Address >> (AddressBits - 2) == DRIVER_MICROWIRE_WRAL);
    }
    // Whether `Length` bytes from byte `Address` are whole words the address bits reach.
    [[nodiscard]] bool CoversWords(uint32_t Address, uint32_t Length) const {
        if (Address % WordBytes() != 0 || Length % WordBytes() != 0)
            return false;
        const uint64_t end = (uint64_t{Address} + Length) / WordBytes();
        return end <= (uint64_t{1} << AddressBits);
    }
    // A word as it sits in a buffer (low byte first) and back.
    [[nodiscard]] uint32_t LoadWord(const uint8_t* Bytes) const {
        return Bytes[0] | (Org16 ? uint32_t{Bytes[1]} << 8 : 0);
    }
    void StoreWord(uint32_t Value, uint8_t* Bytes) const {
        Bytes[0] = static_cast<uint8_t>(Value);
        if (Org16)
            Bytes[1] = static_cast<uint8_t>(Value >> 8);
    }
};
