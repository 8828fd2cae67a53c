#include "SimSpiEeprom.h"

#include "SpiEepromOpcodes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t WipBit = 0x01;
constexpr uint8_t WelBit = 0x02;
constexpr uint8_t StatusBits = 0x8C; // WPEN, BP1, BP0
constexpr uint8_t WpenBit = 0x80;

} // namespace

TSimSpiEeprom::TSimSpiEeprom(const TSpiEepromConfig& config)
    : config_(config), memory_(std::make_unique<TSimMemory>(config.size, config.image)),
      status_(static_cast<uint8_t>(config.status & StatusBits)) {}

void TSimSpiEeprom::UpdateSettings(const TSpiEepromConfig& config) {
    config_.writeCycleMs = config.writeCycleMs;
    config_.wpLow = config.wpLow;
    config_.stuckBusy = config.stuckBusy;
    config_.stuckBits = config.stuckBits;
}

void TSimSpiEeprom::Settle(uint64_t nowUs) {
    if (nowUs < busyUntil_ || (pending_.empty() && pendingStatus_ < 0))
        return;
    uint32_t low = config_.size, high = 0;
    for (const auto& [address, value] : pending_) {
        memory_->Data()[address] = value;
        low = std::min(low, address);
        high = std::max(high, address + 1);
    }
    if (high > low)
        memory_->Commit(low, high - low);
    pending_.clear();
    if (pendingStatus_ >= 0)
        status_ = static_cast<uint8_t>(pendingStatus_);
    pendingStatus_ = -1;
    writeEnabled_ = false;
}

uint8_t TSimSpiEeprom::Status(uint64_t nowUs) {
    Settle(nowUs);
    const bool busy = nowUs < busyUntil_;
    return static_cast<uint8_t>(status_ | (writeEnabled_ ? WelBit : 0) | (busy ? WipBit | WelBit : 0));
}

bool TSimSpiEeprom::Protected(uint32_t address) const {
    const uint32_t blocks = (status_ >> 2) & 3; // 1: upper quarter, 2: upper half, 3: all
    if (blocks == 0)
        return false;
    const uint32_t guarded = blocks == 3 ? config_.size : config_.size / (blocks == 1 ? 4 : 2);
    return address >= config_.size - guarded;
}

uint8_t TSimSpiEeprom::BaseOpcode(uint8_t opcode) const {
    const bool bitInOpcode = config_.addressBytes == 1 && config_.size > 256;
    return bitInOpcode ? static_cast<uint8_t>(opcode & ~0x08) : opcode;
}

uint32_t TSimSpiEeprom::FrameAddress(const uint8_t* frame) const {
    uint32_t address = 0;
    for (uint32_t i = 0; i < config_.addressBytes; ++i)
        address = address << 8 | frame[1 + i];
    if (config_.addressBytes == 1 && config_.size > 256)
        address |= uint32_t{(frame[0] >> 3) & 1u} << 8;
    return address % config_.size; // address bits above the part's are don't-care
}

void TSimSpiEeprom::Transfer(uint8_t* buffer, std::size_t length, uint64_t selectUs, uint64_t byteNs) {
    Settle(selectUs);
    if (length == 0)
        return;
    const std::vector<uint8_t> in(buffer, buffer + length);
    std::fill(buffer, buffer + length, 0xFF);
    const uint64_t endUs = selectUs + (byteNs * length + 999) / 1000;
    const uint8_t opcode = BaseOpcode(in[0]);
    if (opcode == SpiEepromOpcode::ReadStatus) {
        ++statusReads_;
        for (std::size_t i = 1; i < length; ++i)
            buffer[i] = Status(selectUs + (byteNs * i) / 1000);
        return;
    }
    if (selectUs < busyUntil_)
        return; // a write cycle runs: the part answers nothing else
    const std::size_t header = 1 + config_.addressBytes;
    switch (opcode) {
    case SpiEepromOpcode::WriteEnable:
        if (length == 1)
            writeEnabled_ = true;
        break;
    case SpiEepromOpcode::WriteDisable:
        if (length == 1)
            writeEnabled_ = false;
        break;
    case SpiEepromOpcode::Read:
        if (length > header) {
            const uint32_t start = FrameAddress(in.data());
            for (std::size_t i = header; i < length; ++i)
                buffer[i] = memory_->Data()[(start + (i - header)) % config_.size];
        }
        break;
    case SpiEepromOpcode::Write:
        Write(in.data(), length, endUs);
        break;
    case SpiEepromOpcode::WriteStatus:
        WriteStatusRegister(in.data(), length, endUs);
        break;
    default:
        break;
    }
}

void TSimSpiEeprom::Write(const uint8_t* frame, std::size_t length, uint64_t endUs) {
    const std::size_t header = 1 + config_.addressBytes;
    if (!writeEnabled_ || length <= header)
        return;
    const uint32_t address = FrameAddress(frame);
    const uint32_t pageStart = address / config_.page * config_.page;
    if (Protected(pageStart) || Protected(pageStart + config_.page - 1)) {
        writeEnabled_ = false;
        return;
    }
    // The page buffer: bytes past the page's end wrap to its start, later ones overwriting earlier.
    std::vector<int> page(config_.page, -1);
    for (std::size_t i = header; i < length; ++i)
        page[(address - pageStart + (i - header)) % config_.page] = frame[i];
    for (uint32_t i = 0; i < config_.page; ++i) {
        if (page[i] < 0)
            continue;
        const auto stuck = config_.stuckBits.find(pageStart + i);
        const uint8_t ones = stuck == config_.stuckBits.end() ? 0 : stuck->second;
        pending_.emplace_back(pageStart + i, static_cast<uint8_t>(page[i] | ones));
    }
    busyUntil_ = config_.stuckBusy ? UINT64_MAX : endUs + uint64_t{config_.writeCycleMs} * 1000;
}

void TSimSpiEeprom::WriteStatusRegister(const uint8_t* frame, std::size_t length, uint64_t endUs) {
    if (!writeEnabled_ || length != 2)
        return;
    if ((status_ & WpenBit) != 0 && config_.wpLow) {
        writeEnabled_ = false;
        return;
    }
    pendingStatus_ = frame[1] & StatusBits;
    busyUntil_ = endUs + uint64_t{config_.writeCycleMs} * 1000;
}

void TSimSpiEeprom::ReadContent(uint32_t address, uint32_t length, uint8_t* out) const {
    std::memcpy(out, memory_->Data() + address, length);
}

void TSimSpiEeprom::WriteContent(uint32_t address, uint32_t length, const uint8_t* data) {
    std::memcpy(memory_->Data() + address, data, length);
    memory_->Commit(address, length);
}
