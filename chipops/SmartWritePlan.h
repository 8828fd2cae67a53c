#pragma once

#include "EraseLayout.h"
#include "TOperationRange.h"

#include <cstdint>
#include <vector>

// What a smart write does to one area that differs: an erase first (Opcode 0: none, the changed bits
// only go from 1 to 0) and then the pages to program, by address.
struct TSmartWriteStep {
    uint32_t Address = 0;
    uint32_t Size = 0;
    uint8_t EraseOpcode = 0;
    std::vector<uint32_t> Pages;
};

struct TSmartWritePlan {
    std::vector<TSmartWriteStep> Steps;
    uint32_t Sectors = 0; // in the region compared
    uint32_t Changed = 0; // sectors that differ
    uint32_t Erased = 0;  // sectors erased, alone or in a block
    uint32_t Pages = 0;   // pages programmed
};

// What a smart write found and did, for its summary line.
struct TSmartWriteSummary {
    uint32_t Sectors = 0;
    uint32_t Changed = 0;
    uint32_t Erased = 0;
    uint32_t Pages = 0;
    bool ReusedRead = false; // the chip's content came from an earlier read, not a new one
};

// Compares Chip with Target over Region (whole sectors of SectorSize; both arrays hold the region's bytes
// from its start) and plans the writes: a sector where a bit goes from 0 to 1 is erased (with one block
// erase where every sector of an aligned block differs) and gets its pages that are not all 0xFF; any
// other differing sector gets only its pages that differ. Without an erase command (CanErase false: an
// EEPROM, whose writes replace bytes) every differing sector gets its differing pages.
[[nodiscard]] TSmartWritePlan PlanSmartWrite(const uint8_t* Chip, const uint8_t* Target,
                                             TOperationRange Region, const TEraseLayout& Layout,
                                             uint32_t SectorSize, uint32_t PageSize, bool CanErase);
