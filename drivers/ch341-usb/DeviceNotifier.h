#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// How long an arrival waits for the device to become usable (udev applies its access rules a moment
// after the device shows up) and how often it looks.
struct TArrivalRetry {
    std::chrono::milliseconds window{2000};
    std::chrono::milliseconds step{100};
};

// Delivers arrivals (event 3) and departures (event 0) to the program's notification routine on a
// thread of its own. An arrival is held back until the probe says the device can be opened, or the
// retry window has passed, so the program's open right after the event does not fail for want of
// access; a departure that comes meanwhile cancels it.
class TDeviceNotifier {
public:
    using TRoutine = void (*)(uint32_t event);
    using TProbe = std::function<bool()>;

    TDeviceNotifier(TProbe probe, TArrivalRetry retry);
    ~TDeviceNotifier();

    TDeviceNotifier(const TDeviceNotifier&) = delete;
    TDeviceNotifier& operator=(const TDeviceNotifier&) = delete;

    // A null routine cancels the notification: when this returns, the previous routine is not running
    // and will not be called again, and the delivery thread has ended (unless this is called from
    // within the routine, whose thread ends as soon as the routine returns).
    void SetRoutine(TRoutine routine);
    // Never blocks on the routine: safe from a USB event callback.
    void Post(bool arrived);
    // Waits until every event posted so far has been delivered or dropped.
    void Flush();

private:
    void Run();
    // Waits until the probe succeeds; false when the arrival is to be dropped.
    bool AwaitUsable(std::unique_lock<std::mutex>& lock);
    void StopThread(std::unique_lock<std::mutex>& lock);

    TProbe probe_;
    TArrivalRetry retry_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<bool> queue_;
    TRoutine routine_ = nullptr;
    bool delivering_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
