/*
 * Builds the driver platform for these tests out of fake CH341As held in one process-wide list.
 * The transport and clock it hands out forward each call to the device at the transport's selected
 * index. This lets tests swap the whole list between runs with ReplaceDevices. The presence sink
 * last given to Watch is kept and passed to every replacement device, so hotplug reports keep
 * reaching the driver after a swap.
 */
#include "TestPlatform.h"

#include "DriverPlatform.h"

#include <memory>

namespace {

std::vector<std::unique_ptr<TFakeCh341>> devices = [] {
    std::vector<std::unique_ptr<TFakeCh341>> one;
    one.push_back(std::make_unique<TFakeCh341>());
    return one;
}();
TCh341Transport::TPresenceSink sink;
// Set by the forwarding transport's constructor; the one made last decides which device is chosen.
TCh341Transport* transport = nullptr;

// The device the library has chosen; device 0 when it chose one that is not there.
TFakeCh341& Chosen() {
    const uint32_t index = transport != nullptr ? transport->Selected() : 0;
    return index < devices.size() ? *devices[index] : *devices.front();
}

class TForwardingTransport final : public TCh341Transport {
public:
    TForwardingTransport() { transport = this; }
    TOpenResult Open() override {
        // Unlike Chosen, an index past the end is reported as NotFound instead of falling back to
        // device 0.
        if (Selected() >= devices.size())
            return {TOpenStatus::NotFound, {}};
        return devices[Selected()]->Open();
    }
    void Close() override { Chosen().Close(); }
    bool CanOpen() override { return Selected() < devices.size() && devices[Selected()]->CanOpen(); }
    std::vector<TPresentProgrammer> Programmers() override {
        std::vector<TPresentProgrammer> present;
        for (const auto& device : devices)
            for (TPresentProgrammer& programmer : device->Programmers())
                present.push_back(std::move(programmer));
        return present;
    }
    bool Exchange(std::span<TBulkTransfer> transfers, unsigned timeoutMs) override {
        return Chosen().Exchange(transfers, timeoutMs);
    }
    void Watch(TPresenceSink presence) override {
        sink = presence;
        for (const auto& device : devices)
            device->Watch(presence);
    }
};

class TForwardingClock final : public TDriverClock {
public:
    uint64_t NowUs() override { return Chosen().Clock().NowUs(); }
    void SleepUs(uint64_t us) override { Chosen().Clock().SleepUs(us); }
};

} // namespace

TFakeCh341& CurrentDevice() {
    return *devices.front();
}

TFakeCh341& DeviceAt(std::size_t index) {
    // at() throws std::out_of_range for an index past the end.
    return *devices.at(index);
}

void ReplaceDevice(const TFakeConfig& config) {
    ReplaceDevices({config});
}

// Move-assigning the new list destroys the old devices, so references taken earlier from
// CurrentDevice or DeviceAt must not be used after this.
void ReplaceDevices(const std::vector<TFakeConfig>& configs) {
    std::vector<std::unique_ptr<TFakeCh341>> fresh;
    for (const TFakeConfig& config : configs) {
        fresh.push_back(std::make_unique<TFakeCh341>(config));
        fresh.back()->Watch(sink);
    }
    devices = std::move(fresh);
}

TDriverPlatform MakeDriverPlatform() {
    using namespace std::chrono_literals;
    return {std::make_unique<TForwardingTransport>(), std::make_unique<TForwardingClock>(),
            TArrivalRetry{2000ms, 1ms}};
}
