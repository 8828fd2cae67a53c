#include "UsbioxLibrary.h"

#include <cstdio>
#include <string>

namespace {

constexpr int32_t OpenHandle = 1;
constexpr int32_t NoHandle = -1;

std::string Explanation(const TOpenResult& result) {
    std::string text;
    switch (result.status) {
    case TOpenStatus::Opened:
        return {};
    case TOpenStatus::NotFound:
        text = "no CH341A programmer (USB 1a86:5512) found";
        break;
    case TOpenStatus::UartMode:
        text = "the CH341A programmer is in UART mode (USB 1a86:5523): move its mode jumper to the I2C/SPI "
               "position and plug it in again";
        break;
    case TOpenStatus::NoPermission:
        text = "no permission to open the CH341A programmer (USB 1a86:5512): install the udev rule "
               "70-vellcrest-ch341a.rules, reload the udev rules and plug the programmer in again";
        break;
    case TOpenStatus::Busy:
        text = "the CH341A programmer is in use by another program";
        break;
    case TOpenStatus::Failed:
        text = "the CH341A programmer could not be opened";
        break;
    }
    if (!result.detail.empty())
        text += " (" + result.detail + ")";
    return text;
}

} // namespace

TUsbioxLibrary::TUsbioxLibrary(TDriverPlatform platform)
    : platform_(std::move(platform)), driver_(*platform_.transport, *platform_.clock),
      notifier_(
          [this] {
              std::lock_guard lock(deviceMutex_);
              return platform_.transport->CanOpen();
          },
          platform_.arrivalRetry) {}

TUsbioxLibrary::~TUsbioxLibrary() {
    (void)RegisterDeviceNotify(device_, nullptr);
    std::lock_guard lock(deviceMutex_);
    driver_.Close();
}

TUsbioxLibrary& TUsbioxLibrary::Instance() {
    static TUsbioxLibrary library(MakeDriverPlatform());
    return library;
}

void TUsbioxLibrary::Report(const TOpenResult& result) {
    // Each reason once in a row: the program opens again on every arrival.
    if (reported_ == result.status)
        return;
    reported_ = result.status;
    if (result.status != TOpenStatus::Opened)
        std::fprintf(stderr, "libusbiox: %s\n", Explanation(result).c_str());
}

int32_t TUsbioxLibrary::RegisterDeviceNotify(uint32_t index, TDeviceNotifier::TRoutine routine) {
    if (index != device_)
        return 0;
    std::lock_guard lock(notifyMutex_);
    if (routine == nullptr) {
        // Stop the reports first, so nothing is queued behind the cancellation.
        if (watching_)
            platform_.transport->Watch({});
        watching_ = false;
        notifier_.SetRoutine(nullptr);
        return 1;
    }
    notifier_.SetRoutine(routine);
    if (!watching_)
        platform_.transport->Watch([this](bool arrived) { notifier_.Post(arrived); });
    watching_ = true;
    return 1;
}

int32_t TUsbioxLibrary::OpenDevice(uint32_t index) {
    if (index >= DRIVER_MAX_DEVICES)
        return NoHandle;
    std::lock_guard lock(deviceMutex_);
    if (index != device_) {
        // One programmer at a time per process: the one opened before is let go first.
        driver_.Close();
        platform_.transport->Select(index);
        device_ = index;
    }
    const TOpenResult result = driver_.Open();
    Report(result);
    return result.status == TOpenStatus::Opened ? OpenHandle : NoHandle;
}

void TUsbioxLibrary::CloseDevice(uint32_t index) {
    if (index != device_)
        return;
    std::lock_guard lock(deviceMutex_);
    driver_.Close();
}

int32_t TUsbioxLibrary::SetStreamMode(uint32_t index, uint32_t mode) {
    std::lock_guard lock(deviceMutex_);
    return index == device_ && driver_.SetStreamMode(mode);
}

int32_t TUsbioxLibrary::SpiTransfer(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* buffer) {
    std::lock_guard lock(deviceMutex_);
    return index == device_ && driver_.SpiTransfer(chipSelect, length, buffer);
}

int32_t TUsbioxLibrary::SpiBatch(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* steps) {
    std::lock_guard lock(deviceMutex_);
    return index == device_ && driver_.SpiBatch(chipSelect, length, steps);
}

int32_t TUsbioxLibrary::ReadEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length,
                                   uint8_t* buffer) {
    std::lock_guard lock(deviceMutex_);
    return index == device_ && driver_.ReadEeprom(model, address, length, buffer);
}

int32_t TUsbioxLibrary::WriteEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length,
                                    const uint8_t* buffer) {
    std::lock_guard lock(deviceMutex_);
    return index == device_ && driver_.WriteEeprom(model, address, length, buffer);
}

int32_t TUsbioxLibrary::WriteEepromPages(uint32_t index, uint32_t model, uint32_t address, uint32_t length,
                                         const uint8_t* buffer) {
    std::lock_guard lock(deviceMutex_);
    return index == device_ && driver_.WriteEepromPages(model, address, length, buffer);
}

int32_t TUsbioxLibrary::MicrowireTransfer(uint32_t index, uint32_t format, uint32_t opcode, uint32_t address,
                                          uint8_t* word) {
    std::lock_guard lock(deviceMutex_);
    return index == device_ && driver_.MicrowireTransfer(format, opcode, address, word);
}

int32_t TUsbioxLibrary::MicrowireWaitReady(uint32_t index, uint32_t timeoutMs) {
    std::lock_guard lock(deviceMutex_);
    return index == device_ && driver_.MicrowireWaitReady(timeoutMs);
}

int32_t TUsbioxLibrary::MicrowireRead(uint32_t index, uint32_t format, uint32_t address, uint32_t length,
                                      uint8_t* buffer) {
    std::lock_guard lock(deviceMutex_);
    return index == device_ && driver_.MicrowireRead(format, address, length, buffer);
}

uint32_t TUsbioxLibrary::ListDevices(DriverDeviceInfo* devices, uint32_t capacity) {
    std::vector<TPresentProgrammer> present;
    {
        std::lock_guard lock(deviceMutex_);
        present = platform_.transport->Programmers();
    }
    for (uint32_t index = 0; index < present.size() && index < capacity && devices != nullptr; ++index) {
        DriverDeviceInfo& info = devices[index];
        info = DriverDeviceInfo{};
        info.index = index;
        std::snprintf(info.path, sizeof info.path, "%s", present[index].path.c_str());
        std::snprintf(info.serial, sizeof info.serial, "%s", present[index].serial.c_str());
    }
    return static_cast<uint32_t>(present.size());
}
