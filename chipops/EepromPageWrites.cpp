#include "EepromPageWrites.h"

#include <algorithm>

namespace {

constexpr int32_t PagedChunk = 2048;

} // namespace

int32_t EepromProgramChunkSize(const TEepromPagesEntry& EepromPages, int32_t Fallback) {
    return EepromPages != nullptr ? std::max(PagedChunk, Fallback) : Fallback;
}

int32_t WriteEepromChunk(const TDriverApi& Api, const TEepromPagesEntry& EepromPages, uint32_t Index,
                         uint32_t Model, uint32_t Address, uint32_t Length, uint8_t* Data) {
    const TEepromPagesEntry& write = EepromPages != nullptr ? EepromPages : Api.WriteEeprom;
    return write(Index, Model, Address, Length, Data);
}
