#include "SimClock.h"

#include <algorithm>

TSimClock::TSimClock(TWallSource wall) : wall_(std::move(wall)) {}

void TSimClock::StartFollowingWall() {
    now_ = Now();
    anchorUs_ = now_;
    anchorWall_ = wall_();
    following_ = true;
}

uint64_t TSimClock::Now() {
    if (following_ && followWall_) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(wall_() - anchorWall_).count();
        if (elapsed > 0)
            now_ = std::max(now_, anchorUs_ + static_cast<uint64_t>(elapsed));
    }
    return now_;
}

std::chrono::steady_clock::time_point TSimClock::WallDeadline() const {
    if (!following_)
        return wall_();
    return anchorWall_ + std::chrono::microseconds(now_ - anchorUs_);
}

void TSimClock::Advance(uint64_t us) {
    now_ = Now() + us;
}
