#pragma once

#include <cstdint>

// How a chip reaches addresses above 16 MiB (the database's AddressMode field).
enum TAddressMode : int32_t {
    amThreeByte = 0, // three address bytes only; chips up to 16 MiB
    amSwitched = 1,  // starts in 3-byte mode, EN4B/EX4B switch; may also have the 4-byte commands
    amFourByte = 2,  // reached through the 4-byte commands only (no EN4B)
};

// The largest address three address bytes reach, plus one.
constexpr int64_t ThreeByteAddressLimit = int64_t{1} << 24;
// The largest SPI flash the program handles.
constexpr int64_t LargestSpiFlash = int64_t{1} << 28;

// The usual opcodes of the 4-byte address commands and of the mode switch.
namespace FourByteOpcode {
constexpr uint8_t Read = 0x13;
constexpr uint8_t FastRead = 0x0C;
constexpr uint8_t PageProgram = 0x12;
constexpr uint8_t SectorErase = 0x21;
constexpr uint8_t BlockErase = 0xDC;
constexpr uint8_t Enter = 0xB7;
constexpr uint8_t Exit = 0xE9;
} // namespace FourByteOpcode
