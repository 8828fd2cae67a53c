/*
 * Runs the tick on a thread of its own, waiting one interval between calls on a condition variable
 * that Stop wakes. An interval of 0 or less becomes 1 ms.
 */
#include "NqIntervalTimer.h"

void TNqIntervalTimer::Start(std::chrono::milliseconds interval, std::function<void()> tick) {
    Stop();
    FStop = false;
    if (interval.count() <= 0)
        interval = std::chrono::milliseconds(1);
    FThread = std::thread([this, interval, tick = std::move(tick)] {
        std::unique_lock lock(FMutex);
        while (!FWake.wait_for(lock, interval, [this] { return FStop; })) {
            // Unlocked while the tick runs, so that Stop can set FStop.
            lock.unlock();
            tick();
            lock.lock();
        }
    });
}

void TNqIntervalTimer::Stop() {
    if (!FThread.joinable())
        return;
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}
