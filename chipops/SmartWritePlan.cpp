#include "SmartWritePlan.h"

#include <algorithm>
#include <cstring>

namespace {

bool AllErased(const uint8_t* Bytes, uint32_t Length) {
    return std::all_of(Bytes, Bytes + Length, [](uint8_t b) { return b == 0xFF; });
}

// Whether some bit is 0 on the chip and 1 in the target: programming cannot set it.
bool NeedsErase(const uint8_t* Chip, const uint8_t* Target, uint32_t Length) {
    for (uint32_t i = 0; i < Length; ++i)
        if ((Target[i] & ~Chip[i]) != 0)
            return true;
    return false;
}

struct TSectorState {
    bool Differs = false;
    bool Erase = false;
};

} // namespace

TSmartWritePlan PlanSmartWrite(const uint8_t* Chip, const uint8_t* Target, TOperationRange Region,
                               const TEraseLayout& Layout, uint32_t SectorSize, uint32_t PageSize,
                               bool CanErase) {
    TSmartWritePlan plan;
    if (Region.WholeChip() || SectorSize == 0 || PageSize == 0)
        return plan;
    const uint32_t length = Region.Length();
    std::vector<TSectorState> sectors;
    for (uint32_t at = 0; at < length; at += SectorSize) {
        const uint32_t size = std::min(SectorSize, length - at);
        TSectorState state;
        state.Differs = std::memcmp(Chip + at, Target + at, size) != 0;
        state.Erase = CanErase && state.Differs && NeedsErase(Chip + at, Target + at, size);
        sectors.push_back(state);
    }
    plan.Sectors = static_cast<uint32_t>(sectors.size());
    const uint32_t perBlock = Layout.BlockSize != 0 ? Layout.BlockSize / SectorSize : 0;

    auto addPages = [&](TSmartWriteStep& Step) {
        for (uint32_t page = 0; page < Step.Size; page += PageSize) {
            const uint32_t at = Step.Address - Region.Begin + page;
            const uint32_t size = std::min(PageSize, Step.Size - page);
            const bool wanted = Step.EraseOpcode != 0 ? !AllErased(Target + at, size)
                                                      : std::memcmp(Chip + at, Target + at, size) != 0;
            if (wanted)
                Step.Pages.push_back(Step.Address + page);
        }
        plan.Pages += static_cast<uint32_t>(Step.Pages.size());
    };

    for (size_t i = 0; i < sectors.size();) {
        const uint32_t address = Region.Begin + static_cast<uint32_t>(i) * SectorSize;
        if (!sectors[i].Differs) {
            ++i;
            continue;
        }
        // A block erase takes the place of its sectors' erases when every one of them differs.
        if (perBlock > 1 && address % Layout.BlockSize == 0 && i + perBlock <= sectors.size()) {
            const auto first = sectors.begin() + static_cast<std::ptrdiff_t>(i);
            const auto last = first + static_cast<std::ptrdiff_t>(perBlock);
            const bool allDiffer = std::all_of(first, last, [](const TSectorState& s) { return s.Differs; });
            const bool anyErase = std::any_of(first, last, [](const TSectorState& s) { return s.Erase; });
            if (allDiffer && anyErase) {
                TSmartWriteStep step{address, Layout.BlockSize, Layout.BlockOpcode, {}};
                addPages(step);
                plan.Steps.push_back(std::move(step));
                plan.Changed += perBlock;
                plan.Erased += perBlock;
                i += perBlock;
                continue;
            }
        }
        const uint32_t size = std::min(SectorSize, Region.End - address);
        TSmartWriteStep step{address, size, sectors[i].Erase ? Layout.SectorOpcode : uint8_t{0}, {}};
        addPages(step);
        plan.Steps.push_back(std::move(step));
        ++plan.Changed;
        if (sectors[i].Erase)
            ++plan.Erased;
        ++i;
    }
    return plan;
}
