#pragma once

#include <cstddef>
#include <cstdint>

// The CH341A's command stream as it goes over the bulk endpoints. The chip takes each 32-byte USB
// packet as one segment led by its command byte, so every segment but the last of a write fills a
// whole packet.
namespace ch341 {

constexpr uint16_t VendorId = 0x1a86;
constexpr uint16_t ProductId = 0x5512;     // I2C, SPI and pin mode
constexpr uint16_t UartProductId = 0x5523; // the same board with its jumper in the UART position
constexpr int Interface = 0;
constexpr int Configuration = 1;
constexpr unsigned char EndpointOut = 0x02;
constexpr unsigned char EndpointIn = 0x82;

constexpr std::size_t PacketSize = 32;
constexpr std::size_t SegmentData = PacketSize - 1; // bytes after the command byte
constexpr std::size_t MaxWrite = 4096;              // the largest write the chip is given at once
constexpr std::size_t MaxSpiTransfer = 3937;        // 127 data segments after one chip-select segment

constexpr uint8_t CmdSpiStream = 0xA8;
constexpr uint8_t CmdI2cStream = 0xAA;
constexpr uint8_t CmdUioStream = 0xAB;

// Sub-commands of the pin (UIO) stream.
constexpr uint8_t UioSetOutputs = 0x80;   // | pin levels
constexpr uint8_t UioSetDirection = 0x40; // | pins that drive (1 = output)
constexpr uint8_t UioDelay = 0xC0;        // | microseconds
constexpr uint8_t UioEnd = 0x20;

// Pin levels: D0-D2 are the chip selects (active low), D3 SCK, D5 MOSI; D7 is MISO.
constexpr uint8_t PinsIdle = 0x37; // every chip select high, SCK low
constexpr uint8_t PinsDriven = 0x3F;
constexpr uint8_t ChipSelectMask = 0x07;

// Sub-commands of the I2C stream.
constexpr uint8_t I2cSetMode = 0x60; // | I2C clock in bits 1-0, dual-lane SPI in bit 2
constexpr uint8_t I2cStart = 0x74;
constexpr uint8_t I2cStop = 0x75;
constexpr uint8_t I2cWrite = 0x80;   // | n: write n bytes; n = 0: write one byte, answer its status
constexpr uint8_t I2cRead = 0xC0;    // | n: read n bytes with ACK; n = 0: one byte with NACK
constexpr uint8_t I2cDelayUs = 0x40; // | n
constexpr uint8_t I2cDelayMs = 0x50; // | n
constexpr uint8_t I2cEnd = 0x00;
constexpr uint8_t I2cNack = 0x80; // bit of an answered status byte
constexpr std::size_t I2cMaxReadRun = 32;
constexpr std::size_t I2cMaxWriteRun = 0x3F;
constexpr uint32_t I2cMaxDelayMs = 15;

// Bits of the stream mode word.
constexpr uint32_t ModeI2cSpeedMask = 0x03;
constexpr uint32_t ModeDualSpi = 0x04;
constexpr uint32_t ModeMsbFirst = 0x80;

// Bits of the chip-select word of an SPI transfer.
constexpr uint32_t ChipSelectEnable = 0x80;
constexpr uint32_t ChipSelectLineMask = 0x03;
constexpr uint32_t ChipSelectLines = 3;

// The hardware shifts least significant bit first.
[[nodiscard]] constexpr uint8_t ReverseBits(uint8_t value) {
    value = static_cast<uint8_t>((value & 0xF0) >> 4 | (value & 0x0F) << 4);
    value = static_cast<uint8_t>((value & 0xCC) >> 2 | (value & 0x33) << 2);
    return static_cast<uint8_t>((value & 0xAA) >> 1 | (value & 0x55) << 1);
}

} // namespace ch341
