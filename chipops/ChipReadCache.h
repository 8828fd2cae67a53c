#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whose content a read is: the chip row, the family, the programmer connection (a replug gets a new
// one) and the identification the chip answered.
struct TChipReadKey {
    int32_t ChipId = 0;
    std::string Manufacture;
    std::string ChipName;
    int32_t Size = 0;
    int Family = 0;
    uint64_t Connection = 0;
    std::string Identification;
    [[nodiscard]] bool operator==(const TChipReadKey&) const = default;
};

// The content of the last complete read of the whole chip, for a smart write to start from without
// reading the chip again. It is forgotten as soon as anything may have changed the chip: a program or
// erase (whole or part), a failed transfer, a detection, another chip or another connection.
class TChipReadCache {
public:
    void Keep(TChipReadKey Key, std::vector<uint8_t> Content);
    void Forget();
    // Hands over the content kept under Key (empty when there is none) and forgets it: it is taken
    // just before the chip changes.
    [[nodiscard]] std::vector<uint8_t> Take(const TChipReadKey& Key);

private:
    bool Valid = false;
    TChipReadKey Owner;
    std::vector<uint8_t> Content;
};
