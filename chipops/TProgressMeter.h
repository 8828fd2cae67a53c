#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// What the window shows while an operation runs, besides the bar.
struct TLiveProgress {
    uint32_t BytesPerSecond = 0;         // over the last few seconds; 0 until two points are apart
    std::optional<uint32_t> RemainingMs; // at that speed; none while the speed is unknown
    int Step = 0;                        // the step of the automatic sequence, 1-based; 0 outside it
    int Steps = 0;

    // "[2/4] 123.4 KB/s -00:01:23": numbers and units only, so it needs no translation.
    [[nodiscard]] std::string Text() const;
};

// Speed and time left of a running operation from the bytes done at given times. The clock is the
// caller's (milliseconds, only differences used), so the figures can be tested without waiting.
// The speed is taken over a sliding window, so a slow start or a pause does not drag it for the rest
// of the run.
class TProgressMeter {
public:
    explicit TProgressMeter(uint32_t WindowMs = 3000) : WindowMs(WindowMs) {}

    void Start(uint32_t NowMs, uint64_t TotalBytes);
    void Update(uint32_t NowMs, uint64_t DoneBytes);
    [[nodiscard]] uint32_t BytesPerSecond() const;
    [[nodiscard]] std::optional<uint32_t> RemainingMs() const;

    // The bar of an operation whose progress only time shows (a chip erase): the share of the expected
    // time that has passed, held at 99 until the chip says it is done.
    [[nodiscard]] static int TimedPercent(uint32_t ElapsedMs, uint32_t ExpectedMs);

private:
    struct TPoint {
        uint32_t Ms;
        uint64_t Done;
    };

    uint32_t WindowMs;
    uint64_t Total = 0;
    std::deque<TPoint> Points;
};
