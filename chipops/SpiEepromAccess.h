#pragma once

#include "TChipInfo.h"
#include "TDriverApi.h"

#include <cstdint>
#include <span>
#include <string>

// A 25-series SPI EEPROM over the driver's SPI transfer. Its commands are the same on every maker's
// part: the row gives the page size (SectorSize) and the address bytes; a 512-byte part with one address
// byte takes address bit 8 in bit 3 of the READ and WRITE opcodes. Writing needs no erase: each page
// write (WREN, WRITE) starts a self-timed cycle that is polled until the status register's busy bit
// clears.
namespace SpiEeprom {

inline constexpr uint8_t WriteEnable = 0x06;
inline constexpr uint8_t WriteDisable = 0x04;
inline constexpr uint8_t ReadStatus = 0x05;
inline constexpr uint8_t WriteStatus = 0x01;
inline constexpr uint8_t Read = 0x03;
inline constexpr uint8_t Write = 0x02;

// Status register bits.
inline constexpr uint8_t Busy = 0x01;
inline constexpr uint8_t WriteEnabled = 0x02;
inline constexpr uint8_t BlockProtect0 = 0x04;
inline constexpr uint8_t BlockProtect1 = 0x08;
inline constexpr uint8_t WriteProtectEnable = 0x80;
inline constexpr uint8_t ProtectionBits = BlockProtect0 | BlockProtect1 | WriteProtectEnable;

// The opcode with the address bits it carries, and the frame's address bytes.
[[nodiscard]] uint8_t Opcode(const TChipInfo& Chip, uint8_t Command, uint32_t Address);
[[nodiscard]] uint32_t AddressBytes(const TChipInfo& Chip);
// Whether the row describes a part these frames can reach whole: 1 to 3 address bytes that reach the
// size, and a page size that divides it.
[[nodiscard]] bool Usable(const TChipInfo& Chip);

// Reads Out.size() bytes from Address in as few transfers as fit; false when a transfer failed.
bool ReadData(const TDriverApi& Api, uint32_t Index, const TChipInfo& Chip, uint32_t Address,
              std::span<uint8_t> Out);

enum class TWriteOutcome { Written, TimedOut, Failed };
// Writes Data at Address page by page, each page waited for; a page never crosses a page boundary (the
// part would wrap inside the page). With the driver's batch entry point (Batch not null) the pages go
// several to an exchange, each with its write enable and its status polls; without it one frame at a
// time.
TWriteOutcome WriteData(const TDriverApi& Api, uint32_t Index, const TChipInfo& Chip, uint32_t Address,
                        std::span<const uint8_t> Data, const TSpiBatchEntry& Batch = nullptr);

// The status register, or -1 when the transfer failed.
[[nodiscard]] int ReadStatusRegister(const TDriverApi& Api, uint32_t Index);
// Polls the status register until the write cycle has ended; false after SpiWaitReadyLimit reads.
bool WaitReady(const TDriverApi& Api, uint32_t Index);
void SendWriteDisable(const TDriverApi& Api, uint32_t Index);
// "0x8C (BP0 BP1 WPEN)", "0x00 (not protected)"; "unreadable" for -1.
[[nodiscard]] std::string StatusText(int Status);

} // namespace SpiEeprom
