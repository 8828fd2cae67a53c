#include "FakeI2cBus.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t DeviceTypeMask = 0xF0;
constexpr uint8_t DeviceType = 0xA0;
constexpr uint8_t ReadBit = 0x01;

// What the chip makes of device-byte bits 3, 2 and 1, as its datasheet draws the byte ("1010 A2 A1 P0"):
// an address pin, compared with the pin's level (all tied low here), or an address bit above the word
// address (0 = the lowest of them). Kept apart from the driver's table so that a wrong mapping shows.
constexpr int8_t Pin = -1;
using TDeviceBits = std::array<int8_t, 3>;

TDeviceBits DeviceBitsOf(uint32_t model, TEepromAddressing addressing) {
    static constexpr TDeviceBits byModel[13] = {
        {Pin, Pin, Pin}, {Pin, Pin, Pin}, // 24C01/02: 1010 A2 A1 A0
        {Pin, Pin, 0},                    // 24C04: 1010 A2 A1 A8
        {Pin, 1, 0},                      // 24C08: 1010 A2 A9 A8
        {2, 1, 0},                        // 24C16: 1010 A10 A9 A8
        {Pin, Pin, Pin}, {Pin, Pin, Pin}, {Pin, Pin, Pin}, {Pin, Pin, Pin}, {Pin, Pin, Pin}, // 24C32-512
        {Pin, Pin, 0}, // 24C1024: 1010 A2 A1 P0
        {Pin, 1, 0},   // 24C2048: 1010 A2 P1 P0
        {2, 1, 0},     // 24C4096: 1010 P2 P1 P0
    };
    if (model == 10 && addressing == TEepromAddressing::Block1025)
        return {0, Pin, Pin}; // 24xx1025: 1010 B0 A1 A0
    if (model == 10 && addressing == TEepromAddressing::Block1026)
        return {Pin, Pin, 0}; // 24xx1026: 1010 A2 A1 A16
    return model < 13 ? byModel[model] : TDeviceBits{Pin, Pin, Pin};
}

} // namespace

TFakeI2cBus::TFakeI2cBus(const TEepromConfig& config, bool present, TEepromAddressing addressing)
    : config_(config), present_(present), chip_(config), size_(TSimEeprom::SizeOfModel(config.model)),
      page_(config.page != 0 ? config.page : TSimEeprom::PageOfModel(config.model)),
      addressBytes_(config.model <= 4 ? 1 : 2), deviceBits_(DeviceBitsOf(config.model, addressing)) {}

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
    uint32_t block = 0;
    bool pinsMatch = true;
    for (int k = 0; k < 3; ++k) {
        const uint32_t bit = (byte >> (3 - k)) & 1u;
        if (deviceBits_[k] == Pin)
            pinsMatch = pinsMatch && bit == 0;
        else
            block |= bit << deviceBits_[k];
    }
    if (!present_ || (byte & DeviceTypeMask) != DeviceType || !pinsMatch)
        return false;
    if (nowUs < busyUntilUs_) {
        ++busyRefusals_;
        return false;
    }
    transactions_.back().acknowledged = true;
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
