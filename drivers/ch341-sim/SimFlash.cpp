#include "SimFlash.h"

#include "SimFlashOpcodes.h"
#include "SimIdentity.h"

#include <algorithm>
#include <cstring>

using namespace simflash;

TSimFlash::TSimFlash(const TSpiConfig& config)
    : config_(config), memory_(std::make_unique<TSimMemory>(config.size, config.image)),
      statusRegister_(static_cast<uint8_t>(config.status & WritableStatusBits())),
      statusRegister2_(config.status2), statusRegister3_(config.status3),
      addressing_(config.size, config.addr4) {}

void TSimFlash::UpdateSettings(const TSpiConfig& config) {
    config_.pageProgramUs = config.pageProgramUs;
    config_.byteProgramUs = config.byteProgramUs;
    config_.sectorEraseMs = config.sectorEraseMs;
    config_.block32EraseMs = config.block32EraseMs;
    config_.blockEraseMs = config.blockEraseMs;
    config_.chipEraseMs = config.chipEraseMs;
    config_.statusWriteMs = config.statusWriteMs;
    config_.stuckBusy = config.stuckBusy;
    config_.stuckBits = config.stuckBits;
    config_.stuckZeroBits = config.stuckZeroBits;
    config_.wpPin = config.wpPin;
}

void TSimFlash::PowerCycle(uint64_t nowUs) {
    if (pending_.active) {
        // The cells an interrupted program or erase reached by then stay as they are.
        const uint64_t span = pending_.endUs - pending_.startUs;
        const uint64_t ran = nowUs > pending_.startUs ? nowUs - pending_.startUs : 0;
        ApplyChange(ran >= span ? pending_.length
                                : static_cast<uint32_t>(uint64_t{pending_.length} * ran / span));
    }
    writeEnabled_ = false;
    statusWriteEnabled_ = false;
    clearWelWhenReady_ = false;
    busyUntil_ = 0;
    deepPowerDown_ = false;
    aaiActive_ = false;
    addressing_.PowerCycle();
}

void TSimFlash::Settle(uint64_t nowUs) {
    if (pending_.active && nowUs >= pending_.endUs)
        ApplyChange(pending_.length);
    if (clearWelWhenReady_ && !Busy(nowUs)) {
        clearWelWhenReady_ = false;
        writeEnabled_ = false;
    }
}

void TSimFlash::StartOperation(uint64_t nowUs, uint64_t durationUs, bool stickyBusy) {
    busyUntil_ = stickyBusy && config_.stuckBusy ? UINT64_MAX : nowUs + durationUs;
}

uint8_t TSimFlash::Status(uint64_t nowUs) {
    Settle(nowUs);
    uint8_t status = statusRegister_;
    if (Busy(nowUs))
        status |= StatusBusy;
    if (writeEnabled_)
        status |= StatusWriteEnabled;
    if (aaiActive_)
        status |= StatusAai;
    return status;
}

TSimFlash::TRange TSimFlash::BlockProtectRange() const {
    const uint32_t size = config_.size;
    if (config_.aai == 0 && config_.blockProtect == TBlockProtect::Bp3Tb) {
        // Level 1 guards the last (TB: the first) 64 KiB block, each level doubles it, 15 guards all.
        const unsigned level = (statusRegister_ >> 2) & 15;
        if (level == 0)
            return {0, 0};
        const uint64_t guarded =
            level == 15 ? size : std::min<uint64_t>(size, uint64_t{65536} << (level - 1));
        const auto length = static_cast<uint32_t>(guarded);
        return (statusRegister_ & 0x40) != 0 ? TRange{0, length} : TRange{size - length, size};
    }
    if (config_.aai == 0 && config_.blockProtect == TBlockProtect::Bp3) {
        // BP3-BP0: level 1 guards the top 1/128, each level doubles it, 8 and up guard everything.
        const unsigned level = (statusRegister_ >> 2) & 15;
        if (level == 0)
            return {0, 0};
        return level >= 8 ? TRange{0, size} : TRange{size - (size >> (8 - level)), size};
    }
    const unsigned level = (statusRegister_ >> 2) & 7;
    if (level == 0)
        return {0, 0};
    if (level == 7)
        return {0, size};
    // Levels 1 to 6 guard 1/64 up to 1/2 of the chip, at the top or, with bit 5 set, at the bottom;
    // with SEC (bit 6) they guard 4, 8, 16 or (levels 4 to 6) 32 KiB instead.
    uint32_t guarded = size >> (7 - level);
    if (config_.aai == 0 && (statusRegister_ & 0x40) != 0)
        guarded = std::min(size, 4096u << std::min(level - 1, 3u));
    const bool bottom = config_.aai == 0 && (statusRegister_ & 0x20) != 0;
    return bottom ? TRange{0, guarded} : TRange{size - guarded, size};
}

TSimFlash::TRange TSimFlash::ProtectedRange() const {
    const TRange named = BlockProtectRange();
    if (!config_.sr2 || (statusRegister2_ & 0x40) == 0)
        return named;
    // CMP guards what the block-protect bits leave free.
    if (named.begin == named.end)
        return {0, config_.size};
    if (named.begin == 0)
        return {named.end, config_.size};
    return {0, named.begin};
}

bool TSimFlash::Overlaps(uint32_t begin, uint32_t length) const {
    const TRange guarded = ProtectedRange();
    return begin < guarded.end && guarded.begin < begin + length;
}

void TSimFlash::AnswerStatus(uint8_t* buffer, std::size_t length, uint64_t selectUs, uint64_t byteNs) {
    ++statusReads_;
    buffer[0] = 0xFF;
    // The chip shifts out the status as it is while each byte is clocked, so a long read sees busy end.
    for (std::size_t i = 1; i < length; ++i)
        buffer[i] = Status(selectUs + i * byteNs / 1000);
}

void TSimFlash::Transfer(uint8_t* buffer, std::size_t length, uint64_t selectUs, uint64_t byteNs) {
    if (length == 0)
        return;
    // The chip judges a command once its opcode is in; what it starts begins when chip select rises.
    const uint64_t opcodeUs = selectUs + byteNs / 1000;
    const uint64_t nowUs = selectUs + length * byteNs / 1000;
    Settle(opcodeUs);
    const uint8_t opcode = buffer[0];
    const bool statusWriteEnabled = statusWriteEnabled_;
    statusWriteEnabled_ = false;
    if (opcode == ReadStatus && !deepPowerDown_) {
        AnswerStatus(buffer, length, selectUs, byteNs);
        return;
    }
    if (opcode == ReadStatus3 && config_.sr3 && !deepPowerDown_) {
        std::fill(buffer, buffer + length, StatusRegister3());
        buffer[0] = 0xFF;
        return;
    }
    if (opcode == ReadStatus2 && config_.sr2 && !deepPowerDown_) {
        std::fill(buffer, buffer + length, statusRegister2_);
        buffer[0] = 0xFF;
        return;
    }
    if (deepPowerDown_ && opcode != ReleasePowerDown) {
        std::fill(buffer, buffer + length, 0xFF);
        return;
    }
    if (Busy(opcodeUs) ||
        (aaiActive_ && opcode != WriteDisable && opcode != AaiByteProgram && opcode != AaiWordProgram)) {
        std::fill(buffer, buffer + length, 0xFF);
        return;
    }
    // EN4B/EX4B of a part above 16 MiB take hold, like other one-byte commands, at a lone opcode.
    if (addressing_.Switch(opcode, length)) {
        std::fill(buffer, buffer + length, 0xFF);
        return;
    }
    const TSimAddressMode::TCommand command = addressing_.Decode(opcode);
    switch (command.opcode) {
    case Read:
        ReadData(buffer, length, command.addressBytes, 0);
        return;
    case FastRead:
        ReadData(buffer, length, command.addressBytes, 1);
        return;
    case ReadJedecId:
    case ReadManufacturerDevice:
    case ReleasePowerDown:
    case ReadOldId:
    case ReadSfdp:
        AnswerIdentification(opcode, buffer, length);
        return;
    // One-byte commands take effect only when chip select rises right after their eighth bit.
    case WriteEnable:
        writeEnabled_ = writeEnabled_ || length == 1;
        break;
    case WriteDisable:
        if (length == 1) {
            writeEnabled_ = false;
            aaiActive_ = false;
        }
        break;
    case EnableWriteStatus:
        statusWriteEnabled_ = config_.ewsr && length == 1;
        break;
    case DeepPowerDown:
        deepPowerDown_ = deepPowerDown_ || length == 1;
        break;
    case WriteStatus:
    case WriteStatus2:
    case WriteStatus3:
        WriteStatusRegister(buffer, length, statusWriteEnabled, nowUs);
        break;
    case PageProgram:
        ProgramPage(buffer, length, command.addressBytes, nowUs);
        break;
    case SectorErase:
    case BlockErase32K:
    case BlockErase64K:
    case ChipEraseC7:
    case ChipErase60:
        EraseArea(command.opcode, buffer, length, command.addressBytes, nowUs);
        break;
    case AaiByteProgram:
    case AaiWordProgram:
        ProgramAai(buffer, length, nowUs);
        break;
    default:
        break;
    }
    std::fill(buffer, buffer + length, 0xFF);
}

void TSimFlash::ReadData(uint8_t* buffer, std::size_t length, uint32_t addressBytes, uint32_t dummyBytes) {
    if (length <= 1 + addressBytes) {
        std::fill(buffer, buffer + length, 0xFF);
        return;
    }
    const std::size_t dataStart = 1 + addressBytes + dummyBytes;
    const uint32_t reach = addressing_.Reach(addressBytes);
    uint32_t address = addressing_.Address(buffer + 1, addressBytes);
    std::fill(buffer, buffer + std::min(length, dataStart), 0xFF);
    // Reading runs on past the last byte it reaches (the chip's, or 16 MiB in 3-byte mode) to the first.
    for (std::size_t i = dataStart; i < length;) {
        const std::size_t run = std::min<std::size_t>(length - i, reach - address);
        std::memcpy(buffer + i, memory_->Data() + address, run);
        i += run;
        address = 0;
    }
}

void TSimFlash::AnswerIdentification(uint8_t opcode, uint8_t* buffer, std::size_t length) {
    if (opcode == ReleasePowerDown)
        deepPowerDown_ = false;
    AnswerSimIdentification(config_, opcode, buffer, length);
}

void TSimFlash::ReadContent(uint32_t address, uint32_t length, uint8_t* out) const {
    if (length > 0)
        std::memcpy(out, memory_->Data() + address, length);
}

void TSimFlash::WriteContent(uint32_t address, uint32_t length, const uint8_t* data) {
    // A change still running lands on top of what is written here.
    if (length > 0)
        std::memcpy(memory_->Data() + address, data, length);
    memory_->Commit(address, length);
}
