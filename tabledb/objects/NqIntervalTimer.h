#pragma once

// Calls a function every interval on a thread of its own until stopped. The function must do its own
// locking against the thread that owns the timer.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TNqIntervalTimer {
public:
    TNqIntervalTimer() = default;
    ~TNqIntervalTimer() { Stop(); }
    TNqIntervalTimer(const TNqIntervalTimer&) = delete;
    TNqIntervalTimer& operator=(const TNqIntervalTimer&) = delete;

    // (Re)starts the timer with a new period.
    void Start(std::chrono::milliseconds interval, std::function<void()> tick);
    // Waits for a running tick to finish.
    void Stop();
    [[nodiscard]] bool IsRunning() const { return FThread.joinable(); }

private:
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
};
