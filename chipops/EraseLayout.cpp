#include "EraseLayout.h"

#include <algorithm>

namespace {

constexpr uint32_t Block64K = 65536;
constexpr uint8_t BlockErase64K = 0xD8;
constexpr uint8_t BlockErase64K4 = 0xDC;

bool PowerOfTwo(uint32_t Value) {
    return Value != 0 && (Value & (Value - 1)) == 0;
}

} // namespace

TOperationRange RoundOut(TOperationRange Range, uint32_t Unit, uint32_t Limit) {
    if (Range.WholeChip() || Unit == 0)
        return Range;
    const uint64_t end = (uint64_t{Range.End} + Unit - 1) / Unit * Unit;
    return {Range.Begin / Unit * Unit, static_cast<uint32_t>(std::min<uint64_t>(end, Limit))};
}

TEraseLayout EraseLayoutOf(const TChipInfo& Chip) {
    TEraseLayout layout;
    const auto size = static_cast<uint32_t>(std::max(Chip.Size, 0));
    const auto sector = static_cast<uint32_t>(std::max(Chip.SectorSize, 0));
    const bool fourByte = Chip.UsesFourByteCommands();
    const auto sectorOpcode = static_cast<uint8_t>((fourByte ? Chip.SE4 : Chip.SE) & 0xFF);
    if (!PowerOfTwo(sector) || sector < 256 || sector > size || size % sector != 0 || sectorOpcode == 0)
        return layout;
    layout.SectorSize = sector;
    layout.SectorOpcode = sectorOpcode;
    const auto blockOpcode = static_cast<uint8_t>((fourByte ? Chip.BE4 : Chip.BE) & 0xFF);
    if (sector < Block64K && size % Block64K == 0 &&
        blockOpcode == (fourByte ? BlockErase64K4 : BlockErase64K)) {
        layout.BlockSize = Block64K;
        layout.BlockOpcode = blockOpcode;
    }
    return layout;
}

std::vector<TEraseUnit> EraseUnitsFor(const TEraseLayout& Layout, TOperationRange Range) {
    std::vector<TEraseUnit> units;
    if (!Layout.CanEraseSectors())
        return units;
    for (uint32_t at = Range.Begin; at < Range.End;) {
        const uint32_t block = Layout.BlockSize;
        if (block != 0 && at % block == 0 && uint64_t{at} + block <= Range.End) {
            units.push_back({at, block, Layout.BlockOpcode});
            at += block;
        } else {
            units.push_back({at, Layout.SectorSize, Layout.SectorOpcode});
            at += Layout.SectorSize;
        }
    }
    return units;
}

uint32_t EraseUnitTimeLimitMs(uint32_t Size) {
    // Data sheets give up to about 2 s for a 64 KiB block and 3 s for a 256 KiB sector; a worn part and a
    // slow link get room on top.
    return 10000 + static_cast<uint32_t>(uint64_t{Size} * 10000 / Block64K);
}
