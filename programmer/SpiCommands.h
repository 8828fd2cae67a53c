#pragma once

#include "TDriverApi.h"

#include <cstdint>
#include <span>

// SPI NOR flash command frames over the driver's SpiTransfer.
//
// Each procedure builds its frame at the start of Buffer, sends it as one transfer under chip select
// 0x80 and, where the command answers, moves the answer bytes to the start of Buffer (the transfer
// exchanges bytes in place, so answer byte i arrived while frame byte i was sent). Addresses go out as
// three bytes, most significant first; higher address bits are not sent. The ...4 procedures send
// four address bytes instead, for chips above 16 MiB (in 4-byte mode, or with their 4-byte opcodes).
//
// The result is the transfer's success value (its low byte for reads and programming). A frame that
// does not fit Buffer or exceeds the largest transfer is not sent and gives 0.

constexpr uint32_t SpiChipSelect = 0x80;
constexpr int SpiWaitReadyLimit = 3000;

// SpiProgram results below zero: nothing more was sent.
constexpr int32_t SpiProgramTimedOut = -1; // the chip never became ready for the next AAI command
constexpr int32_t SpiProgramRejected = -2; // AAI with group size 0, or Data shorter than Length

int32_t SpiSendCommand(const TDriverApi& Api, uint32_t Index, std::span<uint8_t> Buffer, uint8_t Opcode);
int32_t SpiReadStatus(const TDriverApi& Api, uint32_t Index, std::span<uint8_t> Buffer, uint8_t Opcode);
int32_t SpiWriteStatus(const TDriverApi& Api, uint32_t Index, uint8_t Value, std::span<uint8_t> Buffer,
                       uint8_t Opcode);
int32_t SpiAddressCommand(const TDriverApi& Api, uint32_t Index, uint32_t Address, std::span<uint8_t> Buffer,
                          uint8_t Opcode);
int32_t SpiRead(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                std::span<uint8_t> Buffer, uint8_t Opcode);
int32_t SpiFastRead(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                    std::span<uint8_t> Buffer, uint8_t Opcode);
int32_t SpiReadId(const TDriverApi& Api, uint32_t Index, std::span<uint8_t> Buffer, uint8_t Opcode);
int32_t SpiReadManufacturerDevice(const TDriverApi& Api, uint32_t Index, std::span<uint8_t> Buffer,
                                  uint8_t Opcode);

int32_t SpiAddressCommand4(const TDriverApi& Api, uint32_t Index, uint32_t Address, std::span<uint8_t> Buffer,
                           uint8_t Opcode);
int32_t SpiRead4(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                 std::span<uint8_t> Buffer, uint8_t Opcode);
int32_t SpiFastRead4(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                     std::span<uint8_t> Buffer, uint8_t Opcode);
// One page-program frame of Length bytes of Data with four address bytes, whatever the opcode
// (0x02 in 4-byte mode, 0x12 as the 4-byte command); SpiProgramRejected when it does not fit.
int32_t SpiPageProgram4(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                        std::span<const uint8_t> Data, uint8_t Opcode);

// Polls the status register back to back until bit 0 (busy) is clear: true = ready, false = still
// busy after SpiWaitReadyLimit reads.
bool SpiWaitReady(const TDriverApi& Api, uint32_t Index, uint8_t Opcode);

// Opcode 0x02: one page-program frame with Length bytes of Data (GroupSize is not used).
// Any other opcode: auto-address-increment programming, GroupSize data bytes per command; the address
// goes out with the first command only, each later command follows a 0x06 write enable, and after every
// command the status (read with 0x05) must show bits 6 and 1 before the next one is sent. A final group
// shorter than GroupSize carries only the bytes that remain.
int32_t SpiProgram(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                   std::span<const uint8_t> Data, uint8_t Opcode, uint8_t GroupSize);
