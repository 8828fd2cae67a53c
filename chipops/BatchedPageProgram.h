#pragma once

#include "DriverAbi.h"
#include "TDriverEntry.h"
#include "TSelectedChip.h"

#include <cstdint>
#include <span>

// Page programming through the driver's batch entry point, for the selected chip: write enable, page
// program and the wait for the end of each page in one exchange for several pages. Chips programmed
// by auto-address increment or byte by byte keep sending frame by frame.

// Whether the selected chip's pages can go in batches with this entry point (null: none).
[[nodiscard]] bool ProgramsInBatches(const TSelectedChip& Chip, const TSpiBatchEntry& Batch, bool UseAAI);
// Bytes the program operation moves per chunk when it programs in batches: the pages of one batch.
[[nodiscard]] int32_t BatchedProgramChunkSize(const TSelectedChip& Chip);
// Programs Data at Address: 1 when every page ended ready, SpiProgramTimedOut when the chip stayed busy,
// 0 when an exchange failed.
[[nodiscard]] int32_t ProgramPagesBatched(const TSelectedChip& Chip, const TSpiBatchEntry& Batch,
                                          uint32_t Address, std::span<const uint8_t> Data);
