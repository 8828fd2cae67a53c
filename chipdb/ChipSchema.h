#pragma once

// DataBase.Dat: its file name, password and the two tables' names and fields, in table order.
namespace ChipSchema {

inline constexpr const char* FileName = "DataBase.Dat";
inline constexpr const char* DatabasePassword = "Qx7Lm2Vr9Tk4Hs8Wd3Np";

inline constexpr const char* ManuList = "ManuList";
inline constexpr const char* ManuName = "ManuName";
inline constexpr const char* Type = "Type";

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
// How the status registers guard the memory (TStatusLayoutId), after the address fields; a file
// written before it existed reads as the common BP0..BP2 + SRWD layout.
inline constexpr const char* StatusLayout = "StatusLayout";
// The search grid addresses ChipType by its position.
inline constexpr int ChipTypeFieldIndex = 5;

// Sizes of the text fields, in bytes of the database's code page.
inline constexpr int NameSize = 40;
inline constexpr int SizeTextSize = 32;

} // namespace ChipSchema
