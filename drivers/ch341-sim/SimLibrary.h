#pragma once

#include "SimConfig.h"
#include "SimDevice.h"
#include "SimNotifier.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>

// The emulated programmers of the loaded library, behind the driver's entry points and the control
// calls: device 0, and more when [programmer] devices asks for them. Their configuration comes from the
// file named by CH341SIM_CONFIG, else ch341sim.ini beside the library, else the built-in defaults,
// unless a control call gave INI text of its own.
//
// Device 0 is built as the library loads; another device only when it is first used, so a process
// that drives one programmer leaves the other devices' image files alone.
class TSimLibrary {
public:
    [[nodiscard]] static TSimLibrary& Instance();

    TSimLibrary(const TSimLibrary&) = delete;
    TSimLibrary& operator=(const TSimLibrary&) = delete;

    // Device 0, which the control calls address unless told otherwise (ControlDevice).
    [[nodiscard]] TSimDevice& Device() { return *slots_[0]->device; }
    [[nodiscard]] TSimNotifier& Notifier() { return slots_[0]->notifier; }
    // Device `index`, built on first use; null when the configuration offers no such device or it
    // cannot be built (the reason goes to stderr).
    [[nodiscard]] TSimDevice* DeviceAt(uint32_t index);
    [[nodiscard]] TSimNotifier* NotifierAt(uint32_t index);
    // The device the control calls address; false (nothing changed) for one that is not offered.
    [[nodiscard]] bool ControlDevice(uint32_t index);
    [[nodiscard]] TSimDevice& Controlled();
    // The device opened last, whose clock the program times itself on.
    [[nodiscard]] TSimDevice& Current();

    // Re-reads the configuration file before an open of device `index`; false (with the reason on
    // stderr) when it is faulty or offers no such device.
    [[nodiscard]] bool RefreshConfiguration(uint32_t index);
    // A fresh emulation from INI text, or from the file again when text is null; throws on faulty input.
    void Configure(const char* text);

    // The programmers present (plugged in), as ListDevices reports them.
    uint32_t ListDevices(DriverDeviceInfo* devices, uint32_t capacity);

private:
    struct TSlot {
        TSimNotifier notifier; // outlives the device, whose events it carries
        std::unique_ptr<TSimDevice> device;
    };

    TSimLibrary();
    // With mutex_ held.
    [[nodiscard]] TSimDevice* BuildLocked(uint32_t index);

    std::mutex configMutex_; // a configuration being applied
    std::mutex mutex_;       // the slots and the configurations
    bool ownText_ = false;
    std::vector<TSimConfig> configs_;
    std::array<std::unique_ptr<TSlot>, MaxSimDevices> slots_;
    uint32_t controlled_ = 0;
    uint32_t current_ = 0;
};
