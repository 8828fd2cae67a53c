#pragma once

#include "DriverAbi.h"
#include "TDriverEntry.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The commands of a page program through the batch entry point.
struct TSpiPageCommands {
    uint8_t WriteEnable = 0x06;
    uint8_t PageProgram = 0x02;
    uint8_t ReadStatus = 0x05;
    uint8_t WriteDisable = 0x04;
    uint32_t AddressBytes = 3; // 3, or 4 for chips above 16 MiB; 1 or 2 for small 25-series EEPROMs
    // A 512-byte EEPROM with one address byte takes address bit 8 in bit 3 of the opcode.
    bool AddressBit8InOpcode = false;
    uint32_t PageSize = 256;
    // How long the chip is expected to stay busy after a page; the driver looks at the status then.
    uint32_t WaitUs = 700;
    // Status reads before a page counts as timed out.
    uint32_t PollLimit = 3000;
};

// Step bytes one page takes in a batch (write enable, its frame of FrameLength bytes, its poll).
[[nodiscard]] std::size_t SpiPageBatchBytes(std::size_t FrameLength);
// Whole pages that fit one batch with its closing write disable.
[[nodiscard]] uint32_t SpiPagesPerBatch(const TSpiPageCommands& Commands);

// Programs Data from Address page by page, never across a page boundary: write enable, page program
// and a wait until the status shows bit 0 clear, as many pages to one batch as fit, each batch ending
// with a write disable. 1 when every page ended ready; SpiProgramTimedOut (from SpiCommands.h) when the
// chip stayed busy, after which nothing more is sent; 0 when an exchange failed.
int32_t SpiProgramPagesBatched(const TSpiBatchEntry& Batch, uint32_t Index, uint32_t Address,
                               std::span<const uint8_t> Data, const TSpiPageCommands& Commands);
