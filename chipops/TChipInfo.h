#pragma once

#include "AddressMode.h"

#include <cstdint>
#include <string>

// The selected chip: one row of the chip list, copied in each time a chip is selected. Every chip
// operation takes its parameters from here. Command fields hold the command byte in their low 8 bits;
// WP (0x00FF = no status value) and AAI (0 = no auto-address-increment mode) are compared whole.
struct TChipInfo {
    int32_t ID = 0;
    std::string ChipName;
    std::string ChipSize; // capacity as display text
    std::string Manufacture;
    int32_t Size = 0; // capacity in bytes
    int32_t SectorSize = 0;
    int32_t ChipType = 0; // 0 = SPI flash; n >= 1 = EEPROM of driver model n - 1
    uint16_t ManufactureID = 0;
    uint16_t TypeID = 0;
    uint16_t CapacityID = 0;
    uint16_t DeviceID = 0;
    uint16_t WREN = 0;
    uint16_t WRDI = 0;
    uint16_t RDSR = 0;
    uint16_t EWSR = 0;
    uint16_t WRSR = 0;
    uint16_t WP = 0;
    uint16_t READ = 0;
    uint16_t FASTREAD = 0;
    uint16_t AAI = 0;
    uint16_t PP = 0;
    uint16_t SE = 0;
    uint16_t BE = 0;
    uint16_t CE = 0;
    uint16_t DP = 0;
    uint16_t RES = 0;
    uint16_t RDID = 0;
    uint16_t RMDI = 0;
    // Above 16 MiB: how the chip is addressed, its 4-byte commands (0 = none) and the mode switch.
    int32_t AddressMode = amThreeByte;
    uint16_t READ4 = 0;
    uint16_t FASTREAD4 = 0;
    uint16_t PP4 = 0;
    uint16_t SE4 = 0;
    uint16_t BE4 = 0;
    uint16_t EN4B = 0;
    uint16_t EX4B = 0;
    // 25 EEPROM: address bytes after the opcode (1 to 3); a 512-byte part with one carries address bit 8
    // in bit 3 of the opcode. Its page size is SectorSize.
    int32_t AddressBytes = 0;
    // 93 EEPROM: the word sizes the part has (Organization bit 0 = 8-bit, bit 1 = 16-bit; both = the
    // ORG pin chooses) and the address bits of each.
    int32_t Organization = 0;
    int32_t AddressBits8 = 0;
    int32_t AddressBits16 = 0;
    // "3.3V", "1.8V", "wide"; empty when the database does not say.
    std::string Voltage;
    // How the status registers guard the memory: see TStatusLayout.
    int32_t StatusLayout = 0;

    // WP value meaning "no status value to write": WRSR then goes out alone.
    static constexpr uint16_t NoStatusValue = 0x00FF;

    // The driver's EEPROM model number of this row (ChipType 1 is model 0).
    [[nodiscard]] uint32_t EepromModel() const { return static_cast<uint32_t>((ChipType & 0xFF) - 1) & 0xFF; }
    [[nodiscard]] bool HasStatusValue() const { return WP != NoStatusValue; }
    // Whether frames carry four address bytes: only a chip larger than 16 MiB that has a way to reach
    // them, so every smaller chip keeps its 3-byte frames.
    [[nodiscard]] bool UsesFourByteAddresses() const {
        return Size > ThreeByteAddressLimit && AddressMode != amThreeByte;
    }
    // Whether the 4-byte commands do the work (no mode state in the chip); else EN4B/EX4B frame it.
    [[nodiscard]] bool UsesFourByteCommands() const {
        return UsesFourByteAddresses() && READ4 != 0 && PP4 != 0;
    }
    // Whether EN4B/EX4B frame each operation (the chip switches modes and has no 4-byte commands).
    [[nodiscard]] bool UsesModeSwitch() const { return UsesFourByteAddresses() && !UsesFourByteCommands(); }
    // Whether the operations can reach every byte: a damaged or unknown row above 16 MiB without a
    // usable method would otherwise wrap at 16 MiB and overwrite the start of the chip.
    [[nodiscard]] bool ReachesWholeChip() const {
        if (Size <= ThreeByteAddressLimit)
            return true;
        if (UsesFourByteCommands())
            return true;
        return UsesFourByteAddresses() && EN4B != 0 && EX4B != 0;
    }
};
