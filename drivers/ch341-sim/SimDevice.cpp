#include "SimDevice.h"

#include "SimUsbCost.h"

#include <algorithm>
#include <thread>

namespace {

constexpr uint32_t MaxSpiTransfer = 3937;
constexpr uint32_t SpiSegmentBytes = 31; // data bytes in one 32-byte segment after its command byte
constexpr uint32_t ChipSelect0 = 0x80;
constexpr uint32_t ModeMsbFirst = 0x80;
constexpr uint32_t ModeDualSpi = 0x04;
constexpr int32_t DeviceHandle = 1;

uint8_t ReverseBits(uint8_t value) {
    value = static_cast<uint8_t>((value & 0xF0) >> 4 | (value & 0x0F) << 4);
    value = static_cast<uint8_t>((value & 0xCC) >> 2 | (value & 0x33) << 2);
    return static_cast<uint8_t>((value & 0xAA) >> 1 | (value & 0x55) << 1);
}

void ReverseAll(uint8_t* buffer, uint32_t length) {
    std::transform(buffer, buffer + length, buffer, ReverseBits);
}

uint64_t I2cHz(uint32_t mode) {
    static constexpr uint64_t speeds[4] = {20000, 100000, 400000, 750000};
    return speeds[mode & 3];
}

uint64_t CeilDiv(uint64_t value, uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace

TSimDevice::TSimDevice(const TSimConfig& config, TEventSink sink, TSimClock::TWallSource wall)
    : sink_(std::move(sink)),
      clock_(wall ? std::move(wall)
                  : TSimClock::TWallSource{[] { return std::chrono::steady_clock::now(); }}),
      config_(config), flash_(config.spi.present ? std::make_unique<TSimFlash>(config.spi) : nullptr),
      spiEeprom_(config.spiEeprom.present ? std::make_unique<TSimSpiEeprom>(config.spiEeprom) : nullptr),
      eeprom_(std::make_unique<TSimEeprom>(config.eeprom)),
      microwire_(config.microwire.present ? std::make_unique<TSimMicrowire>(config.microwire) : nullptr),
      plugged_(config.programmer.present) {}

void TSimDevice::Reconfigure(const TSimConfig& config) {
    auto flash = config.spi.present ? std::make_unique<TSimFlash>(config.spi) : nullptr;
    auto eeprom = std::make_unique<TSimEeprom>(config.eeprom);
    auto spiEeprom = config.spiEeprom.present ? std::make_unique<TSimSpiEeprom>(config.spiEeprom) : nullptr;
    auto microwire = config.microwire.present ? std::make_unique<TSimMicrowire>(config.microwire) : nullptr;
    std::lock_guard lock(mutex_);
    // Release the old images before the new chips take them over.
    flash_ = std::move(flash);
    spiEeprom_ = std::move(spiEeprom);
    eeprom_ = std::move(eeprom);
    microwire_ = std::move(microwire);
    config_ = config;
    transfersSinceConfigure_ = 0;
    callsSinceConfigure_ = 0;
    statistics_ = {};
    statisticsStartUs_ = clock_.Now();
    if (config.programmer.present && !plugged_) {
        plugged_ = true;
        sink_(3);
    } else if (!config.programmer.present && plugged_) {
        RemoveLocked();
    }
}

void TSimDevice::Refresh(const TSimConfig& config) {
    std::lock_guard lock(mutex_);
    const bool newFlash = !config.spi.SameChip(config_.spi);
    const bool newEeprom = !config.eeprom.SameChip(config_.eeprom);
    // Build the new chips first, so a failure leaves the device as it was.
    auto flash = newFlash && config.spi.present ? std::make_unique<TSimFlash>(config.spi) : nullptr;
    auto eeprom = newEeprom ? std::make_unique<TSimEeprom>(config.eeprom) : nullptr;
    const bool newSpiEeprom = !config.spiEeprom.SameChip(config_.spiEeprom);
    auto spiEeprom = newSpiEeprom && config.spiEeprom.present
                         ? std::make_unique<TSimSpiEeprom>(config.spiEeprom)
                         : nullptr;
    if (newSpiEeprom)
        spiEeprom_ = std::move(spiEeprom);
    else if (spiEeprom_)
        spiEeprom_->UpdateSettings(config.spiEeprom);
    if (newFlash)
        flash_ = std::move(flash);
    else if (flash_)
        flash_->UpdateSettings(config.spi);
    if (newEeprom)
        eeprom_ = std::move(eeprom);
    else
        eeprom_->UpdateSettings(config.eeprom);
    RefreshMicrowire(config.microwire);
    config_ = config;
}

int32_t TSimDevice::Open() {
    std::unique_lock lock(mutex_);
    if (!plugged_)
        return -1;
    if (!open_) {
        // The programmer comes up shifting least significant bit first with the slowest I2C clock.
        streamMode_ = 0;
        batchExtraWaitUs_ = 0;
        eepromExtraWaitMs_ = 0;
        clock_.StartFollowingWall();
    }
    open_ = true;
    clock_.Advance(config_.programmer.usbRoundtripUs);
    KeepPace(lock);
    return DeviceHandle;
}

void TSimDevice::Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

bool TSimDevice::SetStreamMode(uint32_t mode) {
    std::unique_lock lock(mutex_);
    if (!Usable())
        return false;
    streamMode_ = mode;
    clock_.Advance(config_.programmer.usbRoundtripUs);
    KeepPace(lock);
    return true;
}

bool TSimDevice::SpiTransfer(uint32_t chipSelect, uint32_t length, uint8_t* buffer) {
    std::unique_lock lock(mutex_);
    if (!Usable() || length > MaxSpiTransfer || (buffer == nullptr && length > 0))
        return false;
    const TProgrammerConfig& programmer = config_.programmer;
    // One exchange: the chip-select segment, then a segment per 31 bytes, each clocked at the SPI rate.
    const uint64_t dataSegments = CeilDiv(length, SpiSegmentBytes);
    const uint64_t clockNs = CeilDiv(uint64_t{length} * 8 * 1000000000, programmer.spiHz);
    const uint64_t startUs = clock_.Now();
    const uint64_t selectUs = startUs + programmer.usbRoundtripUs / 2 + programmer.usbPacketUs;
    const uint64_t byteNs =
        length == 0 ? 0 : (clockNs + dataSegments * programmer.usbPacketUs * 1000) / length;
    const uint64_t costUs = UsbExchangeUs(programmer, 1 + dataSegments) + CeilDiv(clockNs, 1000);
    if (CutOffNow()) {
        // The programmer goes while the bytes are on their way: the chip never sees chip select rise.
        clock_.Advance(costUs / 2);
        std::fill(buffer, buffer + length, 0xFF);
        RemoveLocked();
        return false;
    }
    clock_.Advance(costUs);
    ClockFrame(chipSelect, buffer, length, selectUs, byteNs);
    CountTransfer(length);
    KeepPace(lock);
    return true;
}

void TSimDevice::ClockFrame(uint32_t chipSelect, uint8_t* buffer, uint32_t length, uint64_t selectUs,
                            uint64_t byteNs) {
    // Only chip select 0 has a chip behind it; a dual-lane stream makes no sense to a single-lane flash.
    const bool wired = chipSelect == ChipSelect0 && (streamMode_ & ModeDualSpi) == 0;
    auto drive = [&](auto& chip) {
        // Without the MSB-first flag the bytes reach the chip mirrored.
        const bool mirrored = (streamMode_ & ModeMsbFirst) == 0;
        if (mirrored)
            ReverseAll(buffer, length);
        const uint64_t pollsBefore = chip.StatusReads();
        chip.Transfer(buffer, length, selectUs, byteNs);
        statistics_.statusPolls += chip.StatusReads() - pollsBefore;
        if (mirrored)
            ReverseAll(buffer, length);
    };
    // A 25-series EEPROM sits in the flash's place.
    if (spiEeprom_ && wired)
        drive(*spiEeprom_);
    else if (flash_ && wired && !spiEeprom_)
        drive(*flash_);
    else
        std::fill(buffer, buffer + length, 0xFF);
}

bool TSimDevice::ReadEeprom(uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return EepromCall(length, buffer, [&](uint32_t, TI2cCost& cost) {
        return eeprom_->Read(model, address, length, buffer, cost);
    });
}

bool TSimDevice::WriteEeprom(uint32_t model, uint32_t address, uint32_t length, const uint8_t* buffer) {
    return EepromCall(length, buffer, [&](uint32_t part, TI2cCost& cost) {
        return eeprom_->Write(model, address, WholePieces(model, address, length, part), buffer, cost);
    });
}

uint32_t TSimDevice::WholePieces(uint32_t model, uint32_t address, uint32_t length, uint32_t part) {
    if (part >= length)
        return length;
    // Cut off half-way: the pieces sent before the programmer went are stored.
    const uint32_t piece = TSimEeprom::WritePieceOfModel(model);
    const uint32_t end = (address + part) / piece * piece;
    return end > address ? end - address : 0;
}

bool TSimDevice::EepromCall(uint32_t length, const uint8_t* buffer,
                            const std::function<bool(uint32_t part, TI2cCost&)>& call) {
    std::unique_lock lock(mutex_);
    if (!Usable() || (buffer == nullptr && length > 0))
        return false;
    TI2cCost cost;
    if (CutOffNow()) {
        (void)call(length / 2, cost);
        clock_.Advance(I2cUs(cost));
        RemoveLocked();
        return false;
    }
    // A chip that does not answer its device byte costs one short exchange.
    const bool answered = call(length, cost);
    clock_.Advance(I2cUs(answered ? cost : TI2cCost{1, 1, 1, 0, 0}));
    CountTransfer(answered ? length : 0);
    KeepPace(lock);
    return answered;
}

uint64_t TSimDevice::I2cUs(const TI2cCost& cost) const {
    const TProgrammerConfig& programmer = config_.programmer;
    const uint64_t hz = I2cHz(streamMode_);
    uint64_t us = CeilDiv(cost.busBytes * 9 * 1000000, hz) + cost.roundTrips * programmer.usbRoundtripUs +
                  cost.packets * programmer.usbPacketUs + cost.extraUs;
    if (cost.writeCycles > 0) {
        // The driver polls the device byte after each write until the chip acknowledges it again; each
        // poll is one exchange, and the one that is answered ends the wait.
        const uint64_t pollUs = UsbExchangeUs(programmer, 1) + CeilDiv(9 * 1000000, hz);
        us += cost.writeCycles *
              std::max<uint64_t>(1, CeilDiv(cost.writeCycleUs, std::max<uint64_t>(pollUs, 1))) * pollUs;
    }
    return us;
}

bool TSimDevice::CutOffNow() {
    return config_.unplugDuringTransfer != 0 && ++callsSinceConfigure_ == config_.unplugDuringTransfer;
}

void TSimDevice::CountTransfer(uint64_t bytes) {
    ++statistics_.transfers;
    statistics_.bytes += bytes;
    ++transfersSinceConfigure_;
    if (config_.unplugAfterTransfers != 0 && transfersSinceConfigure_ == config_.unplugAfterTransfers)
        RemoveLocked();
}

void TSimDevice::RemoveLocked() {
    plugged_ = false;
    open_ = false;
    if (flash_)
        flash_->PowerCycle(clock_.Now());
    sink_(0);
}

void TSimDevice::KeepPace(std::unique_lock<std::mutex>& lock) {
    if (!config_.programmer.realtime)
        return;
    const auto deadline = clock_.WallDeadline();
    lock.unlock();
    std::this_thread::sleep_until(deadline);
}

bool TSimDevice::Plug() {
    std::lock_guard lock(mutex_);
    if (plugged_)
        return false;
    plugged_ = true;
    sink_(3);
    return true;
}

bool TSimDevice::Unplug() {
    std::lock_guard lock(mutex_);
    if (!plugged_)
        return false;
    RemoveLocked();
    return true;
}

bool TSimDevice::Plugged() {
    std::lock_guard lock(mutex_);
    return plugged_;
}

TSimStatistics TSimDevice::Statistics() {
    std::lock_guard lock(mutex_);
    TSimStatistics statistics = statistics_;
    statistics.virtualUs = clock_.Now() - statisticsStartUs_;
    return statistics;
}

void TSimDevice::ResetStatistics() {
    std::lock_guard lock(mutex_);
    statistics_ = {};
    statisticsStartUs_ = clock_.Now();
}

uint64_t TSimDevice::NowUs() {
    std::lock_guard lock(mutex_);
    return clock_.Now();
}

void TSimDevice::SetFollowWall(bool follow) {
    std::lock_guard lock(mutex_);
    (void)clock_.Now();
    clock_.SetFollowWall(follow);
}
