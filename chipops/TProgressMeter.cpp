#include "TProgressMeter.h"

#include "OperationTiming.h"

#include <algorithm>
#include <cstdio>

std::string TLiveProgress::Text() const {
    std::string text;
    if (Step > 0)
        text = "[" + std::to_string(Step) + "/" + std::to_string(Steps) + "]";
    if (BytesPerSecond > 0) {
        char speed[32];
        std::snprintf(speed, sizeof speed, "%.1f KB/s", BytesPerSecond / 1024.0);
        text += (text.empty() ? "" : " ") + std::string(speed);
    }
    if (RemainingMs) {
        const uint32_t seconds = (*RemainingMs + 999) / 1000;
        char left[32];
        std::snprintf(left, sizeof left, "-%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
        text += (text.empty() ? "" : " ") + std::string(left);
    }
    return text;
}

void TProgressMeter::Start(uint32_t NowMs, uint64_t TotalBytes) {
    Total = TotalBytes;
    Points.clear();
    Points.push_back({NowMs, 0});
}

void TProgressMeter::Update(uint32_t NowMs, uint64_t DoneBytes) {
    if (!Points.empty() && Points.back().Ms == NowMs) {
        Points.back().Done = DoneBytes;
    } else {
        Points.push_back({NowMs, DoneBytes});
    }
    // Keep one point at or before the window's start, so the window is always covered.
    while (Points.size() > 2 && NowMs - Points[1].Ms >= WindowMs)
        Points.pop_front();
}

uint32_t TProgressMeter::BytesPerSecond() const {
    if (Points.size() < 2)
        return 0;
    const TPoint& first = Points.front();
    const TPoint& last = Points.back();
    const uint32_t span = last.Ms - first.Ms;
    if (span == 0 || last.Done < first.Done)
        return 0;
    const uint64_t bytes = last.Done - first.Done;
    return MulThenDiv(static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)), 1000, span);
}

std::optional<uint32_t> TProgressMeter::RemainingMs() const {
    const uint32_t speed = BytesPerSecond();
    if (speed == 0 || Points.empty())
        return std::nullopt;
    const uint64_t left = Total > Points.back().Done ? Total - Points.back().Done : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(left * 1000 / speed, UINT32_MAX));
}

int TProgressMeter::TimedPercent(uint32_t ElapsedMs, uint32_t ExpectedMs) {
    if (ExpectedMs == 0)
        return 99;
    return static_cast<int>(std::min<uint32_t>(MulThenDiv(ElapsedMs, 100, ExpectedMs), 99));
}
