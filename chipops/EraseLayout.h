#pragma once

#include "TChipInfo.h"
#include "TOperationRange.h"

#include <cstdint>
#include <vector>

// One erase command: the opcode and the aligned area it clears.
struct TEraseUnit {
    uint32_t Address = 0;
    uint32_t Size = 0;
    uint8_t Opcode = 0;
    [[nodiscard]] bool operator==(const TEraseUnit&) const = default;
};

// How an SPI flash erases less than the whole chip, from its row: the sector (SectorSize, erased with SE,
// or SE4 where the 4-byte commands do the work) and the 64 KiB block (BE, BE4) where BE is the usual
// 64 KiB command. Rows disagree on what BE clears (32 KiB, 64 KiB, a 256 KiB sector), so any other BE is
// left unused and whole blocks go sector by sector.
struct TEraseLayout {
    uint32_t SectorSize = 0; // 0: the row names no usable sector erase
    uint8_t SectorOpcode = 0;
    uint32_t BlockSize = 0; // 0: no block erase is used
    uint8_t BlockOpcode = 0;

    [[nodiscard]] bool CanEraseSectors() const { return SectorSize != 0; }
};

[[nodiscard]] TEraseLayout EraseLayoutOf(const TChipInfo& Chip);

// The erase commands that clear Range (already whole sectors): one block erase for every aligned block
// wholly inside, sector erases for the rest, in address order.
[[nodiscard]] std::vector<TEraseUnit> EraseUnitsFor(const TEraseLayout& Layout, TOperationRange Range);

// The longest one sector or block erase of Size bytes may take before it counts as failed.
[[nodiscard]] uint32_t EraseUnitTimeLimitMs(uint32_t Size);
