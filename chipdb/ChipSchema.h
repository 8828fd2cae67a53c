#pragma once

#include "Family.h"

#include <cstdint>

// DataBase.Dat: its file name, password and the two tables' names and fields, in table order.
namespace ChipSchema {

inline constexpr const char* FileName = "DataBase.Dat";
inline constexpr const char* DatabasePassword = "Qx7Lm2Vr9Tk4Hs8Wd3Np";

inline constexpr const char* ManuList = "ManuList";
inline constexpr const char* ManuName = "ManuName";
inline constexpr const char* Type = "Type";
// ManuList's Type: 0 = makes 24 EEPROMs, 1 = 25 SPI flash, 2 = both, as older files have it; a maker of
// the 25 or 93 EEPROM families has ManuTypeFamilies plus a bit per family (bit n = family n).
inline constexpr int32_t ManuTypeFamilies = 16;

// The Type a maker of these families (bit n = family n) gets; older programs read it as they did.
[[nodiscard]] constexpr int32_t ManuTypeOf(unsigned FamilyBits) {
    if (FamilyBits == 1u << fmEeprom24)
        return 0;
    if (FamilyBits == 1u << fmSpiFlash25)
        return 1;
    if (FamilyBits == ((1u << fmEeprom24) | (1u << fmSpiFlash25)))
        return 2;
    return ManuTypeFamilies + static_cast<int32_t>(FamilyBits & 15u);
}

// Whether a ManuList Type says the maker makes chips of the family.
[[nodiscard]] constexpr bool ManuTypeMakes(int32_t Type, Family Family) {
    if (Type == 2)
        return Family == fmEeprom24 || Family == fmSpiFlash25;
    if (Type == 0 || Type == 1)
        return Type == Family;
    return Type >= ManuTypeFamilies && Type < 2 * ManuTypeFamilies && ((Type >> Family) & 1) != 0;
}

inline constexpr const char* ChipList = "ChipList";
// ID, ChipName, ChipSize, Manufacture, Size, ChipType, SectorSize, the four identification bytes and
// the seventeen command fields.
inline constexpr const char* ChipFields[] = {
    "ID",     "ChipName",   "ChipSize", "Manufacture", "Size", "ChipType", "SectorSize", "ManufactureID",
    "TypeID", "CapacityID", "DeviceID", "WREN",        "WRDI", "RDSR",     "EWSR",       "WRSR",
    "WP",     "READ",       "FASTREAD", "AAI",         "PP",   "SE",       "BE",         "CE",
    "DP",     "RES",        "RDID",     "RMDI"};
inline constexpr int ChipFieldCount = 28;
// Fields for chips above 16 MiB, after the command fields. A file written before they existed lacks
// them; such a row reads as a 3-byte chip without 4-byte commands.
// AddressMode: see TAddressMode. READ4..BE4: the 4-byte address commands (0 = the chip has none);
// EN4B, EX4B: enter and leave 4-byte address mode.
inline constexpr const char* AddressFields[] = {"AddressMode", "READ4", "FASTREAD4", "PP4",
                                                "SE4",         "BE4",   "EN4B",      "EX4B"};
inline constexpr int AddressFieldCount = 8;
// Fields of the 25 and 93 EEPROM families, after the address fields; a file without them has no rows of
// those families. See TChipInfo.
inline constexpr const char* FamilyFields[] = {"AddressBytes", "Organization", "AddressBits8",
                                               "AddressBits16"};
inline constexpr int FamilyFieldCount = 4;
// The supply voltage of the row's data ("3.3V", "1.8V", "wide"; empty when not known), after the
// family fields. A file written before it existed lacks it; such a row's voltage is not known.
inline constexpr const char* VoltageField = "Voltage";
inline constexpr int VoltageSize = 8;
// How the status registers guard the memory (TStatusLayoutId), after the address fields; a file
// written before it existed reads as the common BP0..BP2 + SRWD layout.
inline constexpr const char* StatusLayout = "StatusLayout";
// The search grid addresses ChipType by its position.
inline constexpr int ChipTypeFieldIndex = 5;

// Sizes of the text fields, in bytes of the database's code page.
inline constexpr int NameSize = 40;
inline constexpr int SizeTextSize = 32;

} // namespace ChipSchema
