#include "OperationTiming.h"

#include <cstdio>

uint32_t MulThenDiv(uint32_t A, uint32_t B, uint32_t C) {
    if (C == 0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(A) * B / C);
}

std::string ElapsedText(uint32_t Milliseconds) {
    const uint32_t hours = Milliseconds / 3600000 % 24;
    const uint32_t minutes = Milliseconds / 60000 % 60;
    const uint32_t seconds = Milliseconds / 1000 % 60;
    const uint32_t millis = Milliseconds % 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%03u", hours, minutes, seconds, millis);
    return text;
}

int32_t SpeedOf(uint32_t Bytes, uint32_t Milliseconds) {
    return static_cast<int32_t>(MulThenDiv(Bytes, 1000, Milliseconds));
}
