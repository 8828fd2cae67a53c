#include "SimNotifier.h"

TSimNotifier::~TSimNotifier() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TSimNotifier::SetRoutine(TRoutine routine) {
    std::unique_lock lock(mutex_);
    routine_ = routine;
    if (!thread_.joinable() && routine != nullptr)
        thread_ = std::thread([this] { Run(); });
    if (std::this_thread::get_id() != thread_.get_id())
        idle_.wait(lock, [this] { return !delivering_; });
}

void TSimNotifier::Post(uint32_t event) {
    {
        std::lock_guard lock(mutex_);
        if (routine_ == nullptr)
            return; // nobody listens: the event is lost, as with a real driver
        queue_.push_back(event);
    }
    wake_.notify_one();
}

void TSimNotifier::Flush() {
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() == thread_.get_id())
        return;
    idle_.wait(lock, [this] { return queue_.empty() && !delivering_; });
}

void TSimNotifier::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        const uint32_t event = queue_.front();
        queue_.pop_front();
        const TRoutine routine = routine_;
        if (routine != nullptr) {
            delivering_ = true;
            lock.unlock();
            routine(event);
            lock.lock();
            delivering_ = false;
        }
        idle_.notify_all();
    }
}
