#pragma once

#include "SimDevice.h"
#include "SimNotifier.h"

#include <memory>
#include <mutex>
#include <string>

// The one emulated programmer of the loaded library, behind the driver's entry points and the control
// calls. Its configuration comes from the file named by CH341SIM_CONFIG, else ch341sim.ini beside the
// library, else the built-in defaults, unless a control call gave INI text of its own.
class TSimLibrary {
public:
    [[nodiscard]] static TSimLibrary& Instance();

    TSimLibrary(const TSimLibrary&) = delete;
    TSimLibrary& operator=(const TSimLibrary&) = delete;

    [[nodiscard]] TSimDevice& Device() { return *device_; }
    [[nodiscard]] TSimNotifier& Notifier() { return notifier_; }

    // Re-reads the configuration file before an open; false (with the reason on stderr) when it is faulty.
    [[nodiscard]] bool RefreshConfiguration();
    // A fresh emulation from INI text, or from the file again when text is null; throws on faulty input.
    void Configure(const char* text);

private:
    TSimLibrary();

    std::mutex configMutex_;
    bool ownText_ = false;
    TSimNotifier notifier_;
    std::unique_ptr<TSimDevice> device_;
};
