#pragma once

#include <cstdint>

// The command bytes the emulated SPI flash understands.
namespace simflash {

constexpr uint8_t WriteStatus = 0x01;
constexpr uint8_t PageProgram = 0x02;
constexpr uint8_t Read = 0x03;
constexpr uint8_t WriteDisable = 0x04;
constexpr uint8_t ReadStatus = 0x05;
constexpr uint8_t WriteEnable = 0x06;
constexpr uint8_t FastRead = 0x0B;
constexpr uint8_t ReadOldId = 0x15;
constexpr uint8_t WriteStatus3 = 0x11;
constexpr uint8_t ReadStatus3 = 0x15;
constexpr uint8_t SectorErase = 0x20;
constexpr uint8_t WriteStatus2 = 0x31;
constexpr uint8_t ReadStatus2 = 0x35;
constexpr uint8_t EnableWriteStatus = 0x50;
constexpr uint8_t BlockErase32K = 0x52;
constexpr uint8_t ReadSfdp = 0x5A;
constexpr uint8_t ChipErase60 = 0x60;
constexpr uint8_t ReadManufacturerDevice = 0x90;
constexpr uint8_t ReadJedecId = 0x9F;
constexpr uint8_t ReleasePowerDown = 0xAB;
constexpr uint8_t AaiWordProgram = 0xAD;
constexpr uint8_t AaiByteProgram = 0xAF;
constexpr uint8_t DeepPowerDown = 0xB9;
constexpr uint8_t ChipEraseC7 = 0xC7;
constexpr uint8_t BlockErase64K = 0xD8;

constexpr uint8_t StatusBusy = 0x01;
constexpr uint8_t StatusWriteEnabled = 0x02;
constexpr uint8_t StatusAai = 0x40;

[[nodiscard]] inline uint32_t Address24(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[2];
}

} // namespace simflash
