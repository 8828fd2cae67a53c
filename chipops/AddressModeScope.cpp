#include "AddressModeScope.h"

#include "SpiCommands.h"
#include "StatusRegisters.h"
#include <array>

namespace {

constexpr uint32_t DeviceIndex = 0;
constexpr uint8_t WriteEnable = 0x06;
constexpr uint8_t WriteDisable = 0x04;

// The mode command between a write enable and a write disable: some parts take EN4B/EX4B only while
// write-enabled, the others ignore the enable. True when every transfer went through.
bool SendModeCommand(const TDriverCallCheck& Check, uint8_t Opcode) {
    const int before = Check.Failures();
    std::array<uint8_t, 1> frame{};
    for (const uint8_t command : {WriteEnable, Opcode, WriteDisable})
        SpiSendCommand(Check.Api(), DeviceIndex, frame, command);
    return Check.Failures() == before;
}

} // namespace

TAddressModeScope::TAddressModeScope(const TDriverCallCheck& Check, const TSelectedChip& Chip,
                                     uint8_t& PendingExit)
    : Check(Check), Chip(Chip), PendingExit(PendingExit) {
    LeavePendingMode(Check, Chip, PendingExit);
    const TChipInfo& info = Chip.ChipInfo;
    if (Chip.Family != ctSpiFlash25 || !info.UsesModeSwitch())
        return;
    ExitOpcode = static_cast<uint8_t>(info.EX4B & 0xFF);
    // Set before EN4B goes out: should the link break now, the chip may already be in 4-byte mode.
    PendingExit = ExitOpcode;
    if (!SendModeCommand(Check, static_cast<uint8_t>(info.EN4B & 0xFF)))
        return;
    // A part that ignored EN4B would take every 4-byte frame as a 3-byte one: writes would land at
    // wrong addresses. Where the family shows the mode in a register, look.
    const TStatusLayout& layout = TStatusLayout::Of(info.StatusLayout);
    for (const char* name : {"ADS", "4BYTE"}) {
        const auto bit = layout.FindBit(name);
        if (!bit)
            continue;
        const TStatusValues values = TStatusRegisterAccess(Check.Api(), info).Read();
        const auto index = static_cast<size_t>(bit->first);
        if ((values.Answered & (1u << index)) == 0)
            return; // a register that does not answer tells nothing
        ModeEntered = ((values.Registers[index] >> bit->second) & 1) != 0;
        ModeBitName = std::string(layout.Registers[index].Name) + "." + name;
        return;
    }
}

bool TAddressModeScope::Leave() {
    if (ExitOpcode != 0) {
        if (SendModeCommand(Check, ExitOpcode))
            PendingExit = 0;
        ExitOpcode = 0;
    }
    return PendingExit == 0 || Chip.Family != ctSpiFlash25;
}

// Owed to the SPI flash only: an EEPROM operation leaves it owed to the next SPI one.
bool TAddressModeScope::LeavePendingMode(const TDriverCallCheck& Check, const TSelectedChip& Chip,
                                         uint8_t& PendingExit) {
    if (PendingExit != 0 && Chip.Family == ctSpiFlash25 && SendModeCommand(Check, PendingExit))
        PendingExit = 0;
    return PendingExit == 0 || Chip.Family != ctSpiFlash25;
}
