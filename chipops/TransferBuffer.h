#pragma once

#include <array>
#include <cstdint>

// The area one driver transfer moves: the largest SPI frame (a 4-byte fast read of 3931 bytes with its
// header fits) and the EEPROM transfers.
constexpr int TransferBufferSize = 4097;
using TTransferBuffer = std::array<uint8_t, TransferBufferSize>;
