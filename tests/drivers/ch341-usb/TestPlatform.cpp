#include "TestPlatform.h"

#include "DriverPlatform.h"

#include <memory>

namespace {

std::unique_ptr<TFakeCh341> device = std::make_unique<TFakeCh341>();
TCh341Transport::TPresenceSink sink;

class TForwardingTransport final : public TCh341Transport {
public:
    TOpenResult Open() override { return device->Open(); }
    void Close() override { device->Close(); }
    bool CanOpen() override { return device->CanOpen(); }
    bool Exchange(std::span<TBulkTransfer> transfers, unsigned timeoutMs) override {
        return device->Exchange(transfers, timeoutMs);
    }
    void Watch(TPresenceSink presence) override {
        sink = presence;
        device->Watch(std::move(presence));
    }
};

class TForwardingClock final : public TDriverClock {
public:
    uint64_t NowUs() override { return device->Clock().NowUs(); }
    void SleepUs(uint64_t us) override { device->Clock().SleepUs(us); }
};

} // namespace

TFakeCh341& CurrentDevice() {
    return *device;
}

void ReplaceDevice(const TFakeConfig& config) {
    device = std::make_unique<TFakeCh341>(config);
    device->Watch(sink);
}

TDriverPlatform MakeDriverPlatform() {
    using namespace std::chrono_literals;
    return {std::make_unique<TForwardingTransport>(), std::make_unique<TForwardingClock>(),
            TArrivalRetry{2000ms, 1ms}};
}
