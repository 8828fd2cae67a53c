#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// The emulated programmer's time in microseconds. Every transfer advances it by what the real hardware
// would take; besides, it never runs behind the wall time that has passed since the device was opened,
// so time passes while a program waits between calls just as it does for a real chip.
class TSimClock {
public:
    using TWallSource = std::function<std::chrono::steady_clock::time_point()>;

    // The wall source is injectable so tests can move wall time by hand.
    explicit TSimClock(TWallSource wall = [] { return std::chrono::steady_clock::now(); });

    // Called at each open: from now on the clock keeps up with the wall time.
    void StartFollowingWall();
    // Tests that count polls turn the wall coupling off to get exact numbers on a loaded machine.
    void SetFollowWall(bool follow) { followWall_ = follow; }

    // Catches up with the wall time and returns the current time.
    [[nodiscard]] uint64_t Now();
    // Catches up with the wall time, then moves on by the given time.
    void Advance(uint64_t us);

    // The wall time at which the clock's current time is due, for sleeping in realtime mode.
    [[nodiscard]] std::chrono::steady_clock::time_point WallDeadline() const;

private:
    TWallSource wall_;
    uint64_t now_ = 0;
    bool following_ = false;
    bool followWall_ = true;
    uint64_t anchorUs_ = 0;
    std::chrono::steady_clock::time_point anchorWall_{};
};
