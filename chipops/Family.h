#pragma once

#include <cstdint>

// The chip families of the family list, in its order. The index is what Config.ini stores and what the
// operations branch on; a chip list row tells its family through ChipType (see FamilyOfChipType).
enum Family : int { fmEeprom24 = 0, fmSpiFlash25 = 1, fmSpiEeprom25 = 2, fmMicrowire93 = 3 };
inline constexpr int FamilyCount = 4;

// The first two families under their older names, which the operations still use.
inline constexpr Family ctEeprom24 = fmEeprom24;
inline constexpr Family ctSpiFlash25 = fmSpiFlash25;

// ChipType as DataBase.Dat codes it: 0 = SPI flash, 1..99 = 24 EEPROM of driver model ChipType - 1,
// 100..199 = 25 EEPROM, 200..299 = 93 EEPROM. The new families sit above every value older files use,
// so an older file reads as before and has no rows of them.
namespace ChipTypeCode {
inline constexpr int32_t SpiFlash = 0;
inline constexpr int32_t SpiEeprom = 100;
inline constexpr int32_t Microwire = 200;
inline constexpr int32_t End = 300;
} // namespace ChipTypeCode

// The family of a row's ChipType; a value no family uses counts as 24 EEPROM, as it always has.
[[nodiscard]] constexpr Family FamilyOfChipType(int32_t ChipType) {
    if (ChipType == ChipTypeCode::SpiFlash)
        return fmSpiFlash25;
    if (ChipType >= ChipTypeCode::SpiEeprom && ChipType < ChipTypeCode::Microwire)
        return fmSpiEeprom25;
    if (ChipType >= ChipTypeCode::Microwire && ChipType < ChipTypeCode::End)
        return fmMicrowire93;
    return fmEeprom24;
}

// A family index from outside (Config.ini, a caller): anything unknown is the first family.
[[nodiscard]] constexpr Family FamilyFromIndex(int Index) {
    return Index > 0 && Index < FamilyCount ? static_cast<Family>(Index) : fmEeprom24;
}

// The family list's captions, untranslated.
inline constexpr const char* FamilyCaptions[FamilyCount] = {"24 EEPROM", "25 SPI FLASH", "25 EEPROM",
                                                            "93 EEPROM"};
