#pragma once

#include <cstdint>

// The instruction set every 25-series SPI EEPROM shares.
namespace SpiEepromOpcode {
inline constexpr uint8_t WriteStatus = 0x01;
inline constexpr uint8_t Write = 0x02;
inline constexpr uint8_t Read = 0x03;
inline constexpr uint8_t WriteDisable = 0x04;
inline constexpr uint8_t ReadStatus = 0x05;
inline constexpr uint8_t WriteEnable = 0x06;
} // namespace SpiEepromOpcode
