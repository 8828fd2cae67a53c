#include "StatusRegisters.h"

#include "Family.h"
#include "SpiCommands.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

constexpr uint32_t DeviceIndex = 0;
constexpr uint8_t ReadBlockProtection = 0x72;
constexpr uint8_t GlobalBlockUnlock = 0x98;
// The block-protection register has a bit per 64 KiB block and two per 8 KiB sector at either end.
constexpr uint32_t ExtraProtectionBits = 16;

uint8_t Low(uint16_t Field) {
    return static_cast<uint8_t>(Field & 0xFF);
}

// A row without the opcode (every 25-series EEPROM row) uses the command all these parts share.
uint8_t Opcode(uint16_t Field, uint8_t Common) {
    return Low(Field) != 0 ? Low(Field) : Common;
}

} // namespace

const TStatusLayout& StatusLayoutOf(const TChipInfo& Chip) {
    return TStatusLayout::Of(FamilyOfChipType(Chip.ChipType) == fmSpiEeprom25 ? slSpiEeprom
                                                                              : Chip.StatusLayout);
}

TStatusRegisterAccess::TStatusRegisterAccess(const TDriverApi& Api, const TChipInfo& Chip)
    : Api(Api), Chip(Chip), StatusLayout(StatusLayoutOf(Chip)) {}

void TStatusRegisterAccess::Send(std::initializer_list<uint8_t> Frame) const {
    std::vector<uint8_t> bytes(Frame);
    Api.SpiTransfer(DeviceIndex, SpiChipSelect, static_cast<uint32_t>(bytes.size()), bytes.data());
}

uint8_t TStatusRegisterAccess::ReadRegister(uint8_t Opcode) const {
    std::array<uint8_t, 4> buffer{};
    SpiReadStatus(Api, DeviceIndex, buffer, Opcode);
    return buffer[0];
}

bool TStatusRegisterAccess::WaitReady() const {
    return SpiWaitReady(Api, DeviceIndex, Opcode(Chip.RDSR, 0x05));
}

void TStatusRegisterAccess::CountBlockProtection(TStatusValues& Values) const {
    const uint32_t bits = static_cast<uint32_t>(std::max(Chip.Size, 0)) / 65536 + ExtraProtectionBits;
    std::vector<uint8_t> frame(1 + (bits + 7) / 8, 0xFF);
    frame[0] = ReadBlockProtection;
    Api.SpiTransfer(DeviceIndex, SpiChipSelect, static_cast<uint32_t>(frame.size()), frame.data());
    Values.Blocks = bits;
    Values.LockedBlocks = 0;
    for (size_t i = 1; i < frame.size(); ++i)
        Values.LockedBlocks += static_cast<uint32_t>(std::popcount(frame[i]));
    Values.LockedBlocks = std::min(Values.LockedBlocks, bits);
}

TStatusValues TStatusRegisterAccess::Read() const {
    TStatusValues values;
    const auto& registers = StatusLayout.Registers;
    for (size_t i = 0; i < registers.size() && i < values.Registers.size(); ++i) {
        values.Registers[i] =
            ReadRegister(i == 0 && Low(Chip.RDSR) != 0 ? Low(Chip.RDSR) : registers[i].ReadOpcode);
        if (i > 0 && values.Registers[i] == 0xFF) {
            values.Registers[i] = 0x00;
            values.Answered = static_cast<uint8_t>(values.Answered & ~(1u << i));
        }
    }
    if (StatusLayout.BlockProtectionRegister)
        CountBlockProtection(values);
    return values;
}

bool TStatusRegisterAccess::Write(const TStatusValues& Values) const {
    const auto& registers = StatusLayout.Registers;
    const uint8_t enable =
        StatusLayout.Ewsr && Low(Chip.EWSR) != 0 ? Low(Chip.EWSR) : Opcode(Chip.WREN, 0x06);
    const uint8_t wrsr = Opcode(Chip.WRSR, 0x01);
    bool ready = true;
    if (registers.front().WriteOpcode != 0) {
        Send({enable});
        if (StatusLayout.TwoByteWrite && (Values.Answered & 0x02) != 0)
            Send({wrsr, Values.Registers[0], Values.Registers[1]});
        else
            Send({wrsr, Values.Registers[0]});
        Send({Opcode(Chip.WRDI, 0x04)});
        ready = WaitReady();
    }
    // Registers after the second have a write command of their own (SR3 with 0x11).
    for (size_t i = 2; i < registers.size(); ++i) {
        if (registers[i].WriteOpcode == 0 || (Values.Answered & (1u << i)) == 0)
            continue;
        Send({Opcode(Chip.WREN, 0x06)});
        Send({registers[i].WriteOpcode, Values.Registers[i]});
        Send({Opcode(Chip.WRDI, 0x04)});
        ready = WaitReady() && ready;
    }
    return ready;
}

bool TStatusRegisterAccess::GlobalUnlock() const {
    Send({Opcode(Chip.WREN, 0x06)});
    Send({GlobalBlockUnlock});
    Send({Opcode(Chip.WRDI, 0x04)});
    return WaitReady();
}

bool TStatusRegisterAccess::RemoveProtection(const TStatusValues& Current) const {
    if (StatusLayout.BlockProtectionRegister)
        return GlobalUnlock();
    return Write(StatusLayout.Unprotected(Current));
}
