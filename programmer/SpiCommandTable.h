#pragma once

#include "SpiCommands.h"

#include <array>
#include <variant>

// The seventeen SPI command procedures through which the chip operations send every SPI command. The
// slot decides the frame; the opcode comes from the selected chip's command fields.
using TSpiOpcodeProc = int32_t (*)(const TDriverApi&, uint32_t Index, std::span<uint8_t> Buffer,
                                   uint8_t Opcode);
using TSpiWriteStatusProc = decltype(&SpiWriteStatus);
using TSpiAddressProc = decltype(&SpiAddressCommand);
using TSpiReadProc = decltype(&SpiRead);
using TSpiWaitReadyProc = decltype(&SpiWaitReady);
using TSpiProgramProc = decltype(&SpiProgram);

using TSpiProcedure = std::variant<TSpiOpcodeProc, TSpiWriteStatusProc, TSpiAddressProc, TSpiReadProc,
                                   TSpiWaitReadyProc, TSpiProgramProc>;

// Slot numbers and what the operations pass to them.
enum TSpiSlot : int {
    spiWriteStatusAlone =
        0,                  // SpiSendCommand: WRSR sent alone when the chip has no status value (WP = 0x00FF)
    spiWriteEnable = 1,     // SpiSendCommand: WREN
    spiWriteDisable = 2,    // SpiSendCommand: WRDI
    spiReadStatus = 3,      // SpiReadStatus
    spiSpareCommand4 = 4,   // SpiSendCommand
    spiWriteStatus = 5,     // SpiWriteStatus: WRSR with WP as the value
    spiWaitReady = 6,       // SpiWaitReady: RDSR
    spiProgram = 7,         // SpiProgram: PP, with AAI as the group size
    spiAddressCommand8 = 8, // SpiAddressCommand
    spiAddressCommand9 = 9, // SpiAddressCommand
    spiChipErase = 10,      // SpiSendCommand: CE
    spiRead = 11,           // SpiRead: READ
    spiFastRead = 12,       // SpiFastRead: FASTREAD
    spiReadId = 13,         // SpiReadId: RDID
    spiReadManufacturerDevice = 14, // SpiReadManufacturerDevice: RMDI
    spiSpareCommand15 = 15,         // SpiSendCommand
    spiSpareCommand16 = 16,         // SpiSendCommand
};

class TSpiCommandTable {
public:
    static constexpr int SlotCount = 17;

    constexpr TSpiCommandTable(std::array<TSpiProcedure, SlotCount> Slots) : Slots(Slots) {}

    [[nodiscard]] const TSpiProcedure& operator[](int Slot) const {
        return Slots.at(static_cast<size_t>(Slot));
    }

    // The procedure of a slot as the caller expects it; a slot holding another kind of procedure is a
    // programming error and throws std::bad_variant_access.
    [[nodiscard]] TSpiOpcodeProc Opcode(int Slot) const { return std::get<TSpiOpcodeProc>((*this)[Slot]); }
    [[nodiscard]] TSpiWriteStatusProc WriteStatus(int Slot) const {
        return std::get<TSpiWriteStatusProc>((*this)[Slot]);
    }
    [[nodiscard]] TSpiAddressProc Address(int Slot) const { return std::get<TSpiAddressProc>((*this)[Slot]); }
    [[nodiscard]] TSpiReadProc Read(int Slot) const { return std::get<TSpiReadProc>((*this)[Slot]); }
    [[nodiscard]] TSpiWaitReadyProc WaitReady(int Slot) const {
        return std::get<TSpiWaitReadyProc>((*this)[Slot]);
    }
    [[nodiscard]] TSpiProgramProc Program(int Slot) const { return std::get<TSpiProgramProc>((*this)[Slot]); }

private:
    std::array<TSpiProcedure, SlotCount> Slots;
};

// Filled once, before anything runs, and never changed.
extern const TSpiCommandTable SpiCommandTable;
