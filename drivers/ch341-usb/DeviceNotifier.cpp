#include "DeviceNotifier.h"

#include "DriverAbi.h"

#include <algorithm>

TDeviceNotifier::TDeviceNotifier(TProbe probe, TArrivalRetry retry)
    : probe_(std::move(probe)), retry_(retry) {}

TDeviceNotifier::~TDeviceNotifier() {
    std::unique_lock lock(mutex_);
    routine_ = nullptr;
    StopThread(lock);
}

void TDeviceNotifier::StopThread(std::unique_lock<std::mutex>& lock) {
    if (!thread_.joinable())
        return;
    stopping_ = true;
    wake_.notify_all();
    if (thread_.get_id() == std::this_thread::get_id())
        return; // called from the routine: the thread ends when it returns
    std::thread thread = std::move(thread_);
    lock.unlock();
    thread.join();
    lock.lock();
    queue_.clear();
    stopping_ = false;
    idle_.notify_all();
}

void TDeviceNotifier::SetRoutine(TRoutine routine) {
    std::unique_lock lock(mutex_);
    routine_ = routine;
    if (routine == nullptr) {
        StopThread(lock);
        return;
    }
    if (thread_.joinable() && stopping_) {
        // A thread told to stop from within its own routine: let it finish first.
        std::thread thread = std::move(thread_);
        lock.unlock();
        thread.join();
        lock.lock();
        stopping_ = false;
    }
    if (!thread_.joinable()) {
        queue_.clear();
        thread_ = std::thread([this] { Run(); });
    }
}

void TDeviceNotifier::Post(bool arrived) {
    std::lock_guard lock(mutex_);
    if (routine_ == nullptr)
        return;
    queue_.push_back(arrived);
    wake_.notify_all();
}

void TDeviceNotifier::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return (queue_.empty() && !delivering_) || stopping_ || !thread_.joinable(); });
}

bool TDeviceNotifier::AwaitUsable(std::unique_lock<std::mutex>& lock) {
    const auto deadline = std::chrono::steady_clock::now() + retry_.window;
    auto departed = [this] {
        return stopping_ || std::find(queue_.begin(), queue_.end(), false) != queue_.end();
    };
    for (;;) {
        lock.unlock();
        const bool usable = probe_();
        lock.lock();
        if (departed())
            return false;
        if (usable)
            return true;
        const auto now = std::chrono::steady_clock::now();
        // Past the window the arrival is reported anyway; the open then says what is wrong.
        if (now >= deadline)
            return true;
        if (wake_.wait_until(lock, std::min(now + retry_.step, deadline), departed))
            return false;
    }
}

void TDeviceNotifier::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            break;
        const bool arrived = queue_.front();
        queue_.pop_front();
        delivering_ = true;
        if (!arrived || AwaitUsable(lock)) {
            const TRoutine routine = routine_;
            if (routine != nullptr && !stopping_) {
                lock.unlock();
                routine(arrived ? DRIVER_EVENT_ARRIVED : DRIVER_EVENT_REMOVED);
                lock.lock();
            }
        }
        delivering_ = false;
        idle_.notify_all();
    }
    delivering_ = false;
    idle_.notify_all();
}
