#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The chip fact tables, read and checked, in the shape of the database's two tables.

// One ChipList row, fields in table order.
struct TChipRow {
    int32_t ID = 0;
    std::string ChipName;
    std::string ChipSize; // capacity as display text
    std::string Manufacture;
    int32_t Size = 0;
    int32_t ChipType = 0; // see ChipTypeCode
    int32_t SectorSize = 0;
    int32_t ManufactureID = 0, TypeID = 0, CapacityID = 0, DeviceID = 0;
    // WREN, WRDI, RDSR, EWSR, WRSR, WP, READ, FASTREAD, AAI, PP, SE, BE, CE, DP, RES, RDID, RMDI
    int32_t Commands[17] = {};
    // AddressMode (TAddressMode), then READ4, FASTREAD4, PP4, SE4, BE4, EN4B, EX4B (0 = none).
    int32_t AddressMode = 0;
    int32_t FourByte[7] = {};
    // 25 EEPROM: address bytes; 93 EEPROM: word sizes (bit 0 = 8-bit, bit 1 = 16-bit) and address bits.
    int32_t AddressBytes = 0;
    int32_t Organization = 0;
    int32_t AddressBits8 = 0;
    int32_t AddressBits16 = 0;
    std::string Voltage; // "3.3V", "1.8V", "wide", or empty when the table does not say
    // How the status registers guard the memory (TStatusLayoutId); 0 = BP0..BP2 + SRWD.
    int32_t StatusLayout = 0;
};

// One ManuList row: Type as ChipSchema::ManuTypeOf gives it.
struct TManuRow {
    std::string ManuName;
    int32_t Type = 0;
};

struct TChipData {
    std::vector<TManuRow> Manufacturers;
    std::vector<TChipRow> Chips;
    std::vector<std::string> Origins; // "file:line" of each chip, for messages
};

// A fault in the data, with the file and line it was found on.
class EChipDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The names of the seventeen command fields, in table order.
extern const char* const CommandFieldNames[17];

// "64 Mbit (8 MB)", "2 Kbit (256 B)".
[[nodiscard]] std::string CapacityText(int64_t Bytes);

// Reads both tables; FileName only names the source in messages. Throws EChipDataError.
void AddSpiFlashCsv(TChipData& Data, const std::string& Text, const std::string& FileName);
void AddEepromCsv(TChipData& Data, const std::string& Text, const std::string& FileName);
void AddSpiEepromCsv(TChipData& Data, const std::string& Text, const std::string& FileName);
void AddMicrowireCsv(TChipData& Data, const std::string& Text, const std::string& FileName);
// Gives each SPI flash row the status layout of the first rule of Text (a table of Manufacture,
// NamePrefix, MinSize, MaxSize, Layout) whose maker it has, whose prefix starts its name and whose
// size bounds (MaxSize empty: none) hold it; the longest prefix wins. Rows no rule fits keep the common
// layout. Throws EChipDataError for an unknown layout name or a malformed bound.
void AssignStatusLayouts(TChipData& Data, const std::string& Text, const std::string& FileName);
// Numbers the chips and derives the manufacturer list (sorted by name, ignoring case). Throws
// EChipDataError for two rows of one family with the same manufacturer and name.
void FinishChipData(TChipData& Data);
