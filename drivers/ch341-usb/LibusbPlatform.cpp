#include "DriverPlatform.h"
#include "LibusbTransport.h"

TDriverPlatform MakeDriverPlatform() {
    return {std::make_unique<TLibusbTransport>(), std::make_unique<TSteadyDriverClock>(), TArrivalRetry{}};
}
