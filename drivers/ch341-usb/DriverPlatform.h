#pragma once

#include "Ch341Transport.h"
#include "DeviceNotifier.h"
#include "DriverClock.h"

#include <memory>

// What the library's entry points run on. The shipped library builds it over libusb and the steady
// clock; a test build of the entry points supplies its own.
struct TDriverPlatform {
    std::unique_ptr<TCh341Transport> transport;
    std::unique_ptr<TDriverClock> clock;
    TArrivalRetry arrivalRetry;
};

// Defined once per build of the entry points.
[[nodiscard]] TDriverPlatform MakeDriverPlatform();
