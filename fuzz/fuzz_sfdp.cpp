// fuzz-libs: chipops
// A chip's parameter table as the bytes of its whole parameter space: any bytes give facts or a note,
// never a crash, and the reading stays bounded whatever the headers claim.
#include "SfdpTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t asked = 0;
    const TSfdpFacts facts = ReadSfdpTable([&](uint32_t Address, std::span<uint8_t> Into) {
        asked += Into.size();
        for (size_t i = 0; i < Into.size(); ++i)
            Into[i] = Address + i < size ? data[Address + i] : 0xFF;
        return true;
    });
    if (asked > 8 + 8 * 8 + SfdpBasicTableMaxDwords * 4)
        std::abort();
    if (facts.Present && (facts.DensityBytes == 0 || facts.EraseTypes.size() > 4))
        std::abort();
    for (const auto& type : facts.EraseTypes)
        if (type.Size == 0 || type.Size > facts.DensityBytes)
            std::abort();
    return 0;
}
