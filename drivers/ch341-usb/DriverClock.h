#pragma once

#include <cstdint>

// The time the driver measures its own time-outs on (ACK polling). The library uses the steady clock;
// tests give it the emulated programmer's virtual clock, so waits cost no real time.
class TDriverClock {
public:
    virtual ~TDriverClock() = default;
    [[nodiscard]] virtual uint64_t NowUs() = 0;
    virtual void SleepUs(uint64_t us) = 0;
};

class TSteadyDriverClock final : public TDriverClock {
public:
    [[nodiscard]] uint64_t NowUs() override;
    void SleepUs(uint64_t us) override;
};
