#pragma once

#include "TSelectedChip.h"

#include <cstdint>

// Bytes one transfer moves: 256 (128 for chips below 256 bytes); SPI reads take 16 chunks less 164
// bytes of header room, 3932 (1884), so that a fast-read frame stays within one transfer.
[[nodiscard]] int32_t TransferChunkSize(bool ForRead, int ChipTypeIndex, int32_t ChipSize);
// The same for the selected chip; one byte less for SPI reads with four address bytes (3931).
[[nodiscard]] int32_t TransferChunkSize(bool ForRead, const TSelectedChip& Chip);

// The length of the transfer that starts at Position: a whole chunk, or what is left before End when
// less remains, so no transfer reaches past the buffer; 0 at or past End.
[[nodiscard]] int32_t TransferLength(int32_t Position, int32_t Chunk, int32_t End);
