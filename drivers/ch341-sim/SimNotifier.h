#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

// Delivers device events to the registered routine from a thread of its own, as the notification of a
// real USB driver arrives. Posting never blocks on the routine, so it is safe with the device's lock held.
class TSimNotifier {
public:
    using TRoutine = void (*)(uint32_t event);

    TSimNotifier() = default;
    ~TSimNotifier();

    TSimNotifier(const TSimNotifier&) = delete;
    TSimNotifier& operator=(const TSimNotifier&) = delete;

    // A null routine cancels the notification. Once this returns, the previous routine is not running
    // and will not be called again (unless it is called from within the routine itself).
    void SetRoutine(TRoutine routine);
    void Post(uint32_t event);
    // Waits until every event posted so far has been delivered or dropped.
    void Flush();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<uint32_t> queue_;
    TRoutine routine_ = nullptr;
    bool delivering_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
