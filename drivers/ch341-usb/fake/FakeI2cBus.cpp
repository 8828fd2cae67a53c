#include "FakeI2cBus.h"

#include <algorithm>

namespace {

constexpr uint8_t DeviceTypeMask = 0xF0;
constexpr uint8_t DeviceType = 0xA0;
constexpr uint8_t ReadBit = 0x01;

uint32_t BlockBitsOfModel(uint32_t model) {
    // 24C04/08/16 and 24C1024/2048/4096 carry one to three address bits in the device byte.
    static constexpr uint32_t bits[13] = {0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 1, 2, 3};
    return model < 13 ? bits[model] : 0;
}

} // namespace

TFakeI2cBus::TFakeI2cBus(const TEepromConfig& config, bool present)
    : config_(config), present_(present), chip_(config), size_(TSimEeprom::SizeOfModel(config.model)),
      page_(TSimEeprom::PageOfModel(config.model)), addressBytes_(config.model <= 4 ? 1 : 2),
      blockBits_(BlockBitsOfModel(config.model)) {}

void TFakeI2cBus::ClearLog() {
    transactions_.clear();
    pageWrites_.clear();
    busyRefusals_ = 0;
}

void TFakeI2cBus::Start() {
    // A repeated start abandons a write that has not been stopped: the chip stores nothing.
    pageBuffer_.clear();
    writeCount_ = 0;
    phase_ = TPhase::DeviceByte;
}

bool TFakeI2cBus::AcceptDevice(uint8_t byte, uint64_t nowUs) {
    transactions_.push_back({byte, false, {}, 0});
    const uint32_t pinAndBlock = (byte >> 1) & 7;
    const uint32_t pins = pinAndBlock >> blockBits_; // address pins A2-A0 are tied low
    if (!present_ || (byte & DeviceTypeMask) != DeviceType || pins != 0)
        return false;
    if (nowUs < busyUntilUs_) {
        ++busyRefusals_;
        return false;
    }
    transactions_.back().acknowledged = true;
    const uint32_t block = pinAndBlock & ((1u << blockBits_) - 1);
    if ((byte & ReadBit) != 0) {
        phase_ = TPhase::ReadData;
    } else {
        pointer_ = block << (8 * addressBytes_);
        addressLeft_ = addressBytes_;
        phase_ = TPhase::WordAddress;
    }
    return true;
}

bool TFakeI2cBus::Write(uint8_t byte, uint64_t nowUs) {
    switch (phase_) {
    case TPhase::DeviceByte:
        if (AcceptDevice(byte, nowUs))
            return true;
        phase_ = TPhase::Ignored;
        return false;
    case TPhase::WordAddress:
        transactions_.back().written.push_back(byte);
        pointer_ |= uint32_t{byte} << (8 * --addressLeft_);
        if (addressLeft_ == 0) {
            pointer_ %= size_;
            phase_ = TPhase::WriteData;
        }
        return true;
    case TPhase::WriteData:
        transactions_.back().written.push_back(byte);
        if (writeCount_ == 0) {
            writeStart_ = pointer_;
            pageBuffer_.clear();
        }
        // The page buffer keeps the low address bits only: a write past the page end wraps around.
        pageBuffer_.push_back(byte);
        ++writeCount_;
        return true;
    case TPhase::ReadData:
    case TPhase::Idle:
    case TPhase::Ignored:
        return false;
    }
    return false;
}

uint8_t TFakeI2cBus::Read() {
    if (phase_ != TPhase::ReadData)
        return 0xFF;
    uint8_t value = 0;
    chip_.ReadContent(pointer_, 1, &value);
    pointer_ = (pointer_ + 1) % size_;
    ++transactions_.back().read;
    return value;
}

void TFakeI2cBus::Stop(uint64_t nowUs) {
    if (phase_ == TPhase::WriteData && writeCount_ > 0) {
        const uint32_t pageStart = writeStart_ - writeStart_ % page_;
        const uint32_t count = std::min<uint32_t>(writeCount_, page_);
        pageWrites_.push_back({writeStart_, writeCount_});
        if (!config_.writeProtect) {
            // Of more than a page, the last page's worth of bytes is what stays.
            for (uint32_t i = writeCount_ - count; i < writeCount_; ++i) {
                const uint32_t at = pageStart + (writeStart_ - pageStart + i) % page_;
                chip_.WriteContent(at, 1, &pageBuffer_[i]);
            }
            busyUntilUs_ = nowUs + uint64_t{config_.writeCycleMs} * 1000;
        }
        pointer_ = pageStart + (writeStart_ - pageStart + writeCount_) % page_;
    }
    pageBuffer_.clear();
    writeCount_ = 0;
    phase_ = TPhase::Idle;
}
