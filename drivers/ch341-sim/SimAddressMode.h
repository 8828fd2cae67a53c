#pragma once

#include <cstddef>
#include <cstdint>

// How the emulated flash takes addresses. A chip of up to 16 MiB knows three address bytes only. A
// larger one starts in 3-byte mode, where it reaches its lowest 16 MiB only (addresses and sequential
// reads wrap there, as on a real part whose extended address bits stay 0), and has one or both of the
// usual ways above: EN4B 0xB7 / EX4B 0xE9 switch the mode, which holds until power is lost; the 4-byte
// commands (0x13 read, 0x0C fast read, 0x12 page program, 0x21 sector erase, 0xDC block erase) always
// take four address bytes.
enum class TAddr4Method : uint8_t { en4b = 1, opcodes = 2, both = 3 };

class TSimAddressMode {
public:
    TSimAddressMode(uint32_t chipSize, TAddr4Method methods) : size_(chipSize), methods_(methods) {}

    // A command as the chip executes it: the 3-byte counterpart of a 4-byte command and the number of
    // address bytes that follow the opcode.
    struct TCommand {
        uint8_t opcode;
        uint32_t addressBytes;
    };
    [[nodiscard]] TCommand Decode(uint8_t opcode) const;

    // EN4B/EX4B on a chip that has them: true, and the mode switches when the opcode came alone (Length
    // 1, chip select raised right after it); false for any other command.
    bool Switch(uint8_t opcode, std::size_t length = 1);

    // The address the bytes name, within what the current command reaches.
    [[nodiscard]] uint32_t Address(const uint8_t* bytes, uint32_t addressBytes) const;
    // The bytes a command with that many address bytes reaches: reads wrap past its end to address 0.
    [[nodiscard]] uint32_t Reach(uint32_t addressBytes) const;

    [[nodiscard]] bool FourByteMode() const { return fourByte_; }
    void PowerCycle() { fourByte_ = false; }

private:
    [[nodiscard]] bool Has(TAddr4Method method) const {
        return (static_cast<uint8_t>(methods_) & static_cast<uint8_t>(method)) != 0;
    }
    [[nodiscard]] bool Large() const { return size_ > (1u << 24); }

    uint32_t size_;
    TAddr4Method methods_;
    bool fourByte_ = false;
};
