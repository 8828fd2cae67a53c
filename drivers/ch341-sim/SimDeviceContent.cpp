// Access to the chips' content from outside the SPI and I2C buses, for tests and tools.
#include "SimDevice.h"

namespace {

bool InRange(uint32_t size, uint32_t address, uint32_t length, const void* data) {
    return address <= size && length <= size - address && (data != nullptr || length == 0);
}

} // namespace

// A 25-series EEPROM in the SPI socket answers for the flash it replaces.
uint32_t TSimDevice::FlashSize() {
    std::lock_guard lock(mutex_);
    if (spiEeprom_)
        return spiEeprom_->Size();
    return flash_ ? flash_->Size() : 0;
}

int TSimDevice::FlashStatus() {
    std::lock_guard lock(mutex_);
    if (spiEeprom_)
        return spiEeprom_->Status(clock_.Now());
    return flash_ ? flash_->Status(clock_.Now()) : -1;
}

int TSimDevice::FlashFourByteMode() {
    std::lock_guard lock(mutex_);
    return flash_ ? (flash_->FourByteMode() ? 1 : 0) : -1;
}

bool TSimDevice::ReadFlash(uint32_t address, uint32_t length, uint8_t* out) {
    std::lock_guard lock(mutex_);
    if (spiEeprom_) {
        if (!InRange(spiEeprom_->Size(), address, length, out))
            return false;
        spiEeprom_->CatchUp(clock_.Now());
        spiEeprom_->ReadContent(address, length, out);
        return true;
    }
    if (!flash_ || !InRange(flash_->Size(), address, length, out))
        return false;
    flash_->CatchUp(clock_.Now());
    flash_->ReadContent(address, length, out);
    return true;
}

bool TSimDevice::WriteFlash(uint32_t address, uint32_t length, const uint8_t* data) {
    std::lock_guard lock(mutex_);
    if (spiEeprom_) {
        if (!InRange(spiEeprom_->Size(), address, length, data))
            return false;
        spiEeprom_->CatchUp(clock_.Now());
        spiEeprom_->WriteContent(address, length, data);
        return true;
    }
    if (!flash_ || !InRange(flash_->Size(), address, length, data))
        return false;
    flash_->CatchUp(clock_.Now());
    flash_->WriteContent(address, length, data);
    return true;
}

uint32_t TSimDevice::EepromSize() {
    std::lock_guard lock(mutex_);
    return eeprom_->Size();
}

bool TSimDevice::ReadEepromContent(uint32_t address, uint32_t length, uint8_t* out) {
    std::lock_guard lock(mutex_);
    if (!InRange(eeprom_->Size(), address, length, out))
        return false;
    eeprom_->ReadContent(address, length, out);
    return true;
}

bool TSimDevice::WriteEepromContent(uint32_t address, uint32_t length, const uint8_t* data) {
    std::lock_guard lock(mutex_);
    if (!InRange(eeprom_->Size(), address, length, data))
        return false;
    eeprom_->WriteContent(address, length, data);
    return true;
}

uint32_t TSimDevice::MicrowireSize() {
    std::lock_guard lock(mutex_);
    return microwire_ ? microwire_->Size() : 0;
}

bool TSimDevice::ReadMicrowireContent(uint32_t address, uint32_t length, uint8_t* out) {
    std::lock_guard lock(mutex_);
    if (!microwire_ || !InRange(microwire_->Size(), address, length, out))
        return false;
    microwire_->ReadContent(address, length, out);
    return true;
}

bool TSimDevice::WriteMicrowireContent(uint32_t address, uint32_t length, const uint8_t* data) {
    std::lock_guard lock(mutex_);
    if (!microwire_ || !InRange(microwire_->Size(), address, length, data))
        return false;
    microwire_->WriteContent(address, length, data);
    return true;
}
