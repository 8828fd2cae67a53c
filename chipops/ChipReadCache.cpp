#include "ChipReadCache.h"

#include <algorithm>

void TChipReadCache::Keep(TChipReadKey Key, std::vector<uint8_t> Data) {
    Owner = std::move(Key);
    Content = std::move(Data);
    Valid = true;
}

void TChipReadCache::Forget() {
    Valid = false;
    Content.clear();
    Content.shrink_to_fit();
}

std::vector<uint8_t> TChipReadCache::Take(const TChipReadKey& Key) {
    std::vector<uint8_t> taken;
    if (Valid && Key == Owner && Content.size() == static_cast<size_t>(std::max(Key.Size, 0)))
        taken = std::move(Content);
    Forget();
    return taken;
}
