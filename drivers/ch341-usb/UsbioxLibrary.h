#pragma once

#include "Ch341Driver.h"
#include "DeviceNotifier.h"
#include "DriverAbi.h"
#include "DriverPlatform.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

// The state behind the library's entry points: the programmer in use (device index 0 unless the
// program opens another; one at a time), its driver and the device notification. Only the programmer
// in use is claimed, so other processes can use the others. Calls on the device are serialised; a failed open
// is explained once on stderr, since the entry points have no other way to say why.
class TUsbioxLibrary {
public:
    explicit TUsbioxLibrary(TDriverPlatform platform);
    ~TUsbioxLibrary();

    TUsbioxLibrary(const TUsbioxLibrary&) = delete;
    TUsbioxLibrary& operator=(const TUsbioxLibrary&) = delete;

    // The library's one instance, built from MakeDriverPlatform() on first use.
    [[nodiscard]] static TUsbioxLibrary& Instance();

    int32_t RegisterDeviceNotify(uint32_t index, TDeviceNotifier::TRoutine routine);
    int32_t OpenDevice(uint32_t index);
    void CloseDevice(uint32_t index);
    int32_t SetStreamMode(uint32_t index, uint32_t mode);
    int32_t SpiTransfer(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* buffer);
    int32_t SpiBatch(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* steps);
    int32_t ReadEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer);
    int32_t WriteEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length,
                        const uint8_t* buffer);
    int32_t WriteEepromPages(uint32_t index, uint32_t model, uint32_t address, uint32_t length,
                             const uint8_t* buffer);
    int32_t MicrowireTransfer(uint32_t index, uint32_t format, uint32_t opcode, uint32_t address,
                              uint8_t* word);
    int32_t MicrowireWaitReady(uint32_t index, uint32_t timeoutMs);
    int32_t MicrowireRead(uint32_t index, uint32_t format, uint32_t address, uint32_t length,
                          uint8_t* buffer);

    // The programmers present, as the ListDevices entry point answers.
    uint32_t ListDevices(DriverDeviceInfo* devices, uint32_t capacity);

    // Waits until every device event reported so far has reached the routine (for tests).
    void FlushNotifications() { notifier_.Flush(); }

private:
    void Report(const TOpenResult& result);

    TDriverPlatform platform_;
    std::mutex deviceMutex_;
    TCh341Driver driver_;
    std::mutex notifyMutex_;
    TDeviceNotifier notifier_;
    bool watching_ = false;
    std::optional<TOpenStatus> reported_;
    std::atomic<uint32_t> device_{0}; // the device index the calls are served for
};
